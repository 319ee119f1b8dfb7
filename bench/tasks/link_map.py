"""Page link map: all pages into one fragment with their links recorded, then the map closed.
No peer does this job; the figure shows that the time follows the page count."""

from benchlib import Task, Tool


def tasks(ctx):
    return [Task("link map (all pages, one fragment)", pages, [
        Tool("ours", [ctx.exe("bench_drive_link_map"), "{in}", "{out}"]),
    ], note="no peer does this job; the time should grow with the page count, not its square.")
        for pages, _ in ctx.inputs]
