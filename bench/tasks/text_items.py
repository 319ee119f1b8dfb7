"""Page parse into text items (ours) beside mutool's text extraction."""

from benchlib import Task, Tool

NOTE = ("ours parses every page into text items and counts them; it writes no text. mutool "
        "draw -F txt extracts the text into a file, the nearest peer; pdftotext is left out "
        "until our text extraction writes text too.")


def tasks(ctx):
    out = []
    for pages, path in ctx.inputs:
        out.append(Task("text items parse", pages, [
            Tool("ours", [ctx.exe("bench_drive_text_items"), "{in}", "{out}"],
                 check=lambda outdir: ctx.check_text(outdir)),
            # The same command as in the text extraction task, which times it up to 2340 pages.
            Tool("mutool", ["mutool", "draw", "-q", "-F", "txt", "-o", "{out}/text.txt", "{in}"],
                 check=lambda outdir: ctx.check_text(outdir, min_bytes=1000), slow_above=200),
        ], note=NOTE))
    return out
