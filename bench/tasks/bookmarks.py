# Split by bookmarks at levels 1-1 and 2-2, beside Sejda's split by outline level (levels 1 and
# 2) on the same file. The big inputs carry one top-level bookmark per copy of the 117-page file
# and twelve second-level ones below each.
import os
import subprocess
import sys

from benchlib import Task, Tool

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sejda"))
from peer import sejda_command, sejda_version  # noqa: E402


def expected_files(pages, level):
    """The corpus file (117 pages) has pages before its first chapter, which go into
    untitled.pdf; each copy in the big inputs opens with its first chapter."""
    copies = pages // 117
    if pages == 117:
        return 12 if level == 1 else 24
    return copies if level == 1 else 12 * copies


def check_fragments(outdir, count):
    """count PDF files ("*.pdf" in any case: titles give ".PDF"), three of them accepted by
    qpdf; None when fine, else what is wrong."""
    names = [os.path.join(root, name) for root, _, files in os.walk(outdir) for name in files
             if name.lower().endswith(".pdf")]
    if len(names) != count:
        return "%d PDF files, %d expected" % (len(names), count)
    for name in sorted(names)[:3]:
        done = subprocess.run(["qpdf", "--check", name], capture_output=True)
        if done.returncode not in (0, 3):
            return "qpdf --check refuses %s" % name
    return None


def tasks(ctx):
    out = []
    for pages, path in ctx.inputs:
        for level in (1, 2):
            count = expected_files(pages, level)
            tools = [Tool("ours", [ctx.exe("bench_drive_bookmarks"), "{in}", "{out}", str(level),
                                   str(level)],
                          check=lambda outdir, n=count: check_fragments(outdir, n))]
            sejda = sejda_command("outline", level, plan=ctx.plan_only)
            if sejda is not None:
                # Sejda takes 7-45 s per run on the large inputs.
                tools.append(Tool("sejda", sejda, slow_above=200,
                                  version=sejda_version(ctx.plan_only),
                                  check=lambda outdir: ctx.check_pdfs(outdir, min_count=2)))
            out.append(Task(name="bookmarks %d-%d" % (level, level), pages=pages, tools=tools))
    return out
