# The command-line program splitting into single pages, quiet with a status log, beside the
# engine's own single-page driver (the target: within 10% of it), qpdf --split-pages and
# pdfseparate. Every tool starts as a child process, so the program's start-up counts.
from benchlib import Task, Tool


def tasks(ctx):
    out = []
    for pages, path in ctx.inputs:
        def check(outdir, n=pages):
            return ctx.check_pdfs(outdir, count=n)

        tools = [
            Tool("quorvexcl", [ctx.exe("quorvexcl"), "-h", "{out}/quorvexcl.log", "-i", "{in}",
                               "-o", "{out}/", "-k", "1"], check=check),
            Tool("engine driver", [ctx.exe("bench_drive_single_pages"), "{in}", "{out}"],
                 check=check),
        ]
        # The same peers as the "single pages" task, which times them on every input already:
        # qpdf runs on the small one only, pdfseparate (25 s there) only when asked for.
        tools.append(Tool("qpdf", ["qpdf", "--split-pages", "{in}", "{out}/p.pdf"], check=check,
                          slow_above=200))
        tools.append(Tool("pdfseparate", ["pdfseparate", "{in}", "{out}/p-%d.pdf"], check=check,
                          slow_above=0))
        out.append(Task(name="quorvexcl single pages", pages=pages, tools=tools))
    return out
