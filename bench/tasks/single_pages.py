"""Split into single pages: every page of the input into a file of its own."""

from benchlib import Task, Tool



def tasks(ctx):
    out = []
    for pages, path in ctx.inputs:
        n = ctx.pages(path)

        def check(outdir, n=n):
            return ctx.check_pdfs(outdir, count=n)

        tools = [
            Tool("ours", [ctx.exe("bench_drive_single_pages"), "{in}", "{out}"], check=check),
            # qpdf takes 8 s at 2340 pages, 15 s at 4680: it stays at 2340, the comparison
            # this project is judged by.
            Tool("qpdf", ["qpdf", "--split-pages", "{in}", "{out}/p.pdf"], check=check,
                 slow_above=2340),
        ]
        # pdfseparate takes about 25 s on the 117-page file already.
        tools.append(Tool("pdfseparate", ["pdfseparate", "{in}", "{out}/p-%d.pdf"], check=check,
                          slow_above=0))
        out.append(Task("single pages", pages, tools))
    return out
