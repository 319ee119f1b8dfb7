# Split by file size at 200 KB, beside Sejda's split by size at 200 KB on the same file. Sejda
# keeps every file under the size; ours makes every file but the last reach it.
import os
import sys

from benchlib import Task, Tool

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sejda"))
from peer import sejda_command, sejda_version  # noqa: E402

LIMIT_KB = 200


def reach_limit(ctx, outdir):
    """Every fragment but the last (by number) holds at least the limit."""
    problem = ctx.check_pdfs(outdir, min_count=2)
    if problem is not None:
        return problem
    names = sorted((n for n in os.listdir(outdir) if n.startswith("part")),
                   key=lambda n: int(n[4:-4]))
    for name in names[:-1]:
        size = os.path.getsize(os.path.join(outdir, name))
        if size < LIMIT_KB * 1024:
            return "%s holds %d bytes, below the limit" % (name, size)
    return None


def tasks(ctx):
    out = []
    for pages, path in ctx.inputs:
        tools = [Tool("ours", [ctx.exe("bench_drive_file_size"), "{in}", "{out}", str(LIMIT_KB)],
                      check=lambda outdir: reach_limit(ctx, outdir))]
        sejda = sejda_command("size", LIMIT_KB, plan=ctx.plan_only)
        if sejda is not None:
            # Sejda takes 18 s per run on the 2340-page input.
            tools.append(Tool("sejda", sejda, slow_above=200,
                              version=sejda_version(ctx.plan_only),
                              check=lambda outdir: ctx.check_pdfs(outdir, min_count=2)))
        out.append(Task(name="file size %d KB" % LIMIT_KB, pages=pages, tools=tools))
    return out
