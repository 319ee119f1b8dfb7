# The coordinate-file split and its paper-size mode on copies of the 117-page corpus file.
#  - coordinate file: a fragment starts at each copy's title page (one fragment per copy),
#    beside qpdf cutting every 117 pages;
#  - paper size: every page has the same size, so one fragment of all pages, beside qpdf
#    copying all pages into one file.
import os

from benchlib import Task, Tool

COORDINATES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                           "coordinate_title_pages.crd")


# qpdf takes 8-10 s per run at 4680 pages in both jobs: there it is opt-in; beside the
# coordinate file already above 200 pages, where it does another job (it only copies pages).
def tasks(ctx):
    out = []
    for pages, path in ctx.inputs:
        copies = max(1, pages // 117)
        drive = ctx.exe("bench_drive_coordinate_file")
        out.append(Task(
            name="coordinate file (title pages)", pages=pages,
            tools=[
                Tool("ours", [drive, "{in}", "{out}", COORDINATES],
                     check=lambda outdir, n=copies: ctx.check_pdfs(outdir, count=n)),
                Tool("qpdf", ["qpdf", "--split-pages=117", "{in}", "{out}/part.pdf"],
                     check=lambda outdir, n=copies: ctx.check_pdfs(outdir, count=n),
                     slow_above=200),
            ], note="ours parses every page's content to read its rectangles; qpdf's "
                    "--split-pages=117 only copies pages."))
        out.append(Task(
            name="paper size (one fragment)", pages=pages,
            tools=[
                Tool("ours", [drive, "{in}", "{out}", "--paper-size"],
                     check=lambda outdir: ctx.check_pdfs(outdir, count=1)),
                Tool("qpdf", ["qpdf", "--empty", "--pages", "{in}", "1-z", "--", "{out}/all.pdf"],
                     check=lambda outdir: ctx.check_pdfs(outdir, count=1), slow_above=2340),
            ]))
    return out
