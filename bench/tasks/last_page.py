"""The last page by its number, into one file: a lookup that passes over every node of the tree,
so it checks what each of them holds. On every input (one flat /Kids array of pages) and on a
200,000-page tree of /Pages nodes ten kids wide (made by bench/make_page_tree.py, once per run).
The command-line program beside qpdf, both started as child processes."""

import os
import subprocess
import sys

from benchlib import Task, Tool

TREE_PAGES = 200000
HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def tree_input(ctx):
    """The 200,000-page tree (made in the run's work folder), or None when it cannot be made."""
    if ctx.plan_only:
        return os.path.join("work", "tree-%d.pdf" % TREE_PAGES)
    path = os.path.join(ctx.work_dir, "tree-%d.pdf" % TREE_PAGES)
    if not os.path.isfile(path):
        proc = subprocess.run([sys.executable, os.path.join(HERE, "make_page_tree.py"), path,
                               str(TREE_PAGES)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True)
        if proc.returncode != 0:
            ctx.say("last page: the %d-page tree could not be made: %s" %
                    (TREE_PAGES, proc.stdout.strip()[-200:]))
            return None
    return path


def tasks(ctx):
    inputs = list(ctx.inputs)
    tree = tree_input(ctx)
    if tree is not None:
        inputs.append((TREE_PAGES, tree))
    out = []
    for pages, path in inputs:
        last = ctx.pages(path, expected=pages)

        def check(outdir):
            return ctx.check_pdfs(outdir, count=1)

        n = str(last)
        out.append(Task("last page (-r N-N)" + (", tree of nodes" if path == tree else ""),
                        pages, input=path, tools=[
            Tool("ours", [ctx.exe("quorvexcl"), "-h", "{out}/run.log", "-i", "{in}", "-o",
                          "{out}/last.pdf", "-r", "%s-%s" % (n, n)],
                 check=check),
            Tool("qpdf", ["qpdf", "--empty", "--pages", "{in}", n, "--", "{out}/last.pdf"],
                 check=check),
        ]))
    return out
