# The windowed program's split into single pages with its progress dialog shown (on the
# graphical back end, offscreen) beside the same split silent. No peer has this window: the
# figure is the ratio of the two, target at most 10% slower shown.
from benchlib import Task, Tool


def tasks(ctx):
    if not ctx.graphical("single pages, progress dialog shown vs silent"):
        return []
    out = []
    for pages, path in ctx.inputs:
        check = lambda outdir, n=pages: ctx.check_pdfs(outdir, count=n)
        out.append(Task(
            name="single pages, progress dialog shown vs silent", pages=pages,
            tools=[
                Tool("ours (dialog shown)",
                     [ctx.exe("bench_drive_gui_progress"), "{in}", "{out}", "shown"], check=check,
                     env={"QT_QPA_PLATFORM": "offscreen"}),
                Tool("ours (silent)",
                     [ctx.exe("bench_drive_gui_progress"), "{in}", "{out}", "silent"], check=check,
                     env={"QT_QPA_PLATFORM": "offscreen"}),
            ]))
    return out
