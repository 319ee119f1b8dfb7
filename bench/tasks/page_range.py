"""Page range: the first half of the input's pages into one file."""

from benchlib import Task, Tool


def tasks(ctx):
    out = []
    for pages, path in ctx.inputs:
        last = max(1, ctx.pages(path) // 2)

        def check(outdir):
            return ctx.check_pdfs(outdir, count=1)

        span = "1-%d" % last
        out.append(Task("page range (first half)", pages, [
            Tool("ours", [ctx.exe("bench_drive_page_range"), "{in}", "{out}", "1", str(last)],
                 check=check),
            # 5 s per run at 4680 pages, and mutool is the faster peer anyway.
            Tool("qpdf", ["qpdf", "--empty", "--pages", "{in}", span, "--", "{out}/range.pdf"],
                 check=check, slow_above=2340),
            Tool("mutool", ["mutool", "merge", "-o", "{out}/range.pdf", "{in}", span],
                 check=check),
        ]))
    return out
