"""The viewer at its largest zoom: one view of an A4 page at 1600 % (the window drawn into a PNG,
on the graphical back end, offscreen), and the same view followed by 20 scroll steps (arrow Down
on the page, each drawn before the next). A scroll step's cost is the difference of the two
divided by 20; the peak memory is the whole program's."""

import os

from benchlib import Task, Tool

SOURCE, PAGE = "geotopo-117-pages-outlines.pdf", 117
STEPS = 20
NOTE = ("`quorvexviewer --zoom 1600 --screenshot OUT.png` of the A4 page 1 of the 117-page file, "
        "the whole program from its start to its end; with %d scroll steps it also sends %d "
        "arrow Down keys to the page, each drawn before the next: a step costs the difference "
        "of the two rows' times divided by %d." % (STEPS, STEPS, STEPS))


def check_png(outdir):
    path = os.path.join(outdir, "view.png")
    if not os.path.isfile(path) or os.path.getsize(path) < 1000:
        return "no screenshot written"
    return None


def tasks(ctx):
    name = "viewer at 1600 %: one view, then 20 scroll steps"
    if not ctx.graphical(name):
        return []
    path = ctx.corpus(SOURCE)
    if not os.path.isfile(path):
        ctx.say("%s: %s is not in the corpus folder; skipped" % (name, SOURCE))
        return []
    viewer = ctx.exe("quorvexviewer")
    view = [viewer, "--zoom", "1600", "--screenshot", "{out}/view.png", "{in}"]
    steps = [viewer, "--zoom", "1600"] + ["--key", "page:Down"] * STEPS + \
        ["--screenshot", "{out}/view.png", "{in}"]
    env = {"QT_QPA_PLATFORM": "offscreen"}
    return [Task(name, PAGE, input=path, note=NOTE, tools=[
        Tool("ours", view, check=check_png, env=env),
        Tool("ours, %d scroll steps" % STEPS, steps, check=check_png, env=env),
    ])]
