"""The command-line program's start-up, what a script that loops over many small PDFs pays for
each: a 4-page file into single pages, whole process, against qpdf --split-pages; and --help,
which reads no file, against qpdf --version and /bin/true (what starting any process costs on
this machine). Short runs, so they get more rounds than the runner's default."""

import os

from benchlib import Task, Tool

SMALL, SMALL_PAGES = "pdflatex-4-pages-classic.pdf", 4
ROUNDS = 60


def tasks(ctx):
    path = ctx.corpus(SMALL)
    if not os.path.isfile(path):
        ctx.say("start-up: %s is not in the corpus folder; skipped" % SMALL)
        return []
    pages = ctx.pages(path, expected=SMALL_PAGES)

    def check(outdir, n=pages):
        return ctx.check_pdfs(outdir, count=n)

    quorvexcl = ctx.exe("quorvexcl")
    split = Task(
        "start-up: single pages of a small file", pages, input=path, rounds=ROUNDS,
        note="%d timed rounds; `quorvexcl -h LOG -i IN -o OUT/ -k 1`, the whole process from "
             "its start to its end, as a script runs it once per file" % ROUNDS,
        tools=[
            Tool("quorvexcl", [quorvexcl, "-h", "{out}/quorvexcl.log", "-i", "{in}",
                               "-o", "{out}/", "-k", "1"], check=check),
            Tool("qpdf", ["qpdf", "--split-pages", "{in}", "{out}/p.pdf"], check=check),
        ])
    usage = Task(
        "start-up: --help", 0, input=path, rounds=ROUNDS,
        note="%d timed rounds; no file is read: the time to start and end the program, "
             "beside a peer's --version and /bin/true, the floor of any process here" % ROUNDS,
        tools=[
            Tool("quorvexcl", [quorvexcl, "--help"]),
            Tool("qpdf", ["qpdf", "--version"]),
            Tool("/bin/true", ["/bin/true"]),
        ])
    return [split, usage]
