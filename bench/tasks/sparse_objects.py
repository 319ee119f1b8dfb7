"""A hostile small file: one page whose font is object 8388606, in a cross-reference table that
lists only the six objects there are (the committed fixtures, with a trailer /Size of 5 and with
the honest 8388607). Splitting it should cost what those entries cost, not what the largest
number would: the figure to watch is the peak memory. Beside them, the same job on a one-page file
whose numbers are dense (its font is object 4), the floor of any such run here. Short runs, so
more rounds."""

import os

from benchlib import Task, Tool

FIXTURES = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(
    __file__)))), "tests", "fixtures", "real-world")
FILES = [("sparse object number, /Size 5", "sparse-object-number.pdf"),
         ("sparse object number, /Size 8388607", "sparse-object-number-honest-size.pdf"),
         ("sparse object number: a dense 1-page file beside", "xref-size-too-small.pdf")]
ROUNDS = 20


def tasks(ctx):
    out = []
    for name, file_name in FILES:
        path = os.path.join(FIXTURES, file_name)
        if not os.path.isfile(path):
            ctx.say("%s: %s is missing; skipped" % (name, path))
            continue

        def check(outdir):
            return ctx.check_pdfs(outdir, count=1)

        out.append(Task(name, 1, input=path, rounds=ROUNDS,
                        note="%d timed rounds; the 1-page fixture %s (%d bytes) into single "
                             "pages" % (ROUNDS, file_name, os.path.getsize(path)),
                        tools=[
                            Tool("ours", [ctx.exe("bench_drive_single_pages"), "{in}", "{out}"],
                                 check=check),
                            # It warns that /Size is not the highest number plus one.
                            Tool("qpdf", ["qpdf", "--warning-exit-0", "--split-pages", "{in}",
                                          "{out}/p.pdf"], check=check),
                        ]))
    return out
