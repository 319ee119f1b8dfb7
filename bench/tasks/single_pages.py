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
            Tool("qpdf", ["qpdf", "--split-pages", "{in}", "{out}/p.pdf"], check=check),
        ]
        if ctx.slow_ok(pages):
            tools.append(Tool("pdfseparate", ["pdfseparate", "{in}", "{out}/p-%d.pdf"],
                              check=check))
        out.append(Task("single pages", pages, tools,
                        note="pdfseparate runs only below 200 pages unless --with-slow is given."))
    return out
