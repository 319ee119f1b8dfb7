"""The viewer's text overlay: every page parsed through the viewer host and its plug-in, beside
the library's own parse and pdftotext."""

from benchlib import Task, Tool

NOTE = ("ours draws every page with Show Text on: the plug-in parses the page through the "
        "viewer's object layer with the library's interpreter. library parses the same pages "
        "through its own source (the goal: ours within 1.25x of it). pdftotext extracts the "
        "text; the drivers say the slowest page's time on stderr (one frame is 16 ms).")


def tasks(ctx):
    out = []
    for pages, path in ctx.inputs:
        out.append(Task("viewer overlay parse", pages, [
            Tool("ours", [ctx.exe("bench_drive_viewer_overlay"), "{in}", "{out}"],
                 check=lambda outdir: ctx.check_text(outdir)),
            Tool("library", [ctx.exe("bench_drive_viewer_overlay"), "{in}", "{out}", "--library"],
                 check=lambda outdir: ctx.check_text(outdir)),
            # 11 s per run at 2340 pages.
            Tool("pdftotext", ["pdftotext", "{in}", "{out}/text.txt"],
                 check=lambda outdir: ctx.check_text(outdir, min_bytes=1000), slow_above=200),
        ], note=NOTE))
    return out
