"""The viewer's page shot (`quorvexviewer --zoom Z --page-shot OUT.png`) of a 14400 x 14400 point
page covered with text and lines (made by bench/make_big_page.py, once per run) at 400 % (57600
pixels square) and at 1600 % (230400), and of the A4 page 1 of the corpus's 117-page file at 1600
%: the whole program from its start to its end, offscreen. Beside it pdftoppm draws the large
page at 100 % into a PNG (a size it can hold whole). The shot at 400 % takes a minute: at most 3
timed rounds. The shot of the large page at 1600 % takes about a quarter of an hour: it runs only
with --with-slow, once, without a warm-up, whatever --rounds says."""

import os
import struct
import subprocess
import sys

from benchlib import Task, Tool

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZE = 14400
SOURCE = "geotopo-117-pages-outlines.pdf"
SHOT = ("`quorvexviewer --zoom Z --page-shot OUT.png` offscreen, the whole program; the check "
        "reads the picture's size from its header and its end.")
NOTE = ("%s The large page is bench/make_big_page.py's (%d points square, cells of 720 points "
        "each framed, crossed and holding 5 lines of 10-point text, hairlines every 72 points). "
        "pdftoppm: `pdftoppm -r 72 -png` (100 %%)." % (SHOT, SIZE))
A4_NOTE = "%s Page 1 (A4) of %s." % (SHOT, SOURCE)


def big_page(ctx):
    """The large page (made in the run's work folder), or None when it cannot be made."""
    if ctx.plan_only:
        return os.path.join("work", "page-%d.pdf" % SIZE)
    path = os.path.join(ctx.work_dir, "page-%d.pdf" % SIZE)
    if not os.path.isfile(path):
        proc = subprocess.run([sys.executable, os.path.join(HERE, "make_big_page.py"), path],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if proc.returncode != 0:
            ctx.say("viewer page shot: the %d-point page could not be made: %s" %
                    (SIZE, proc.stdout.strip()[-200:]))
            return None
    return path


def check_png(name, width, height):
    """A check that the PNG `name` is `width` x `height` and ends with its end chunk."""
    def check(outdir):
        path = os.path.join(outdir, name)
        if not os.path.isfile(path):
            return "no %s written" % name
        with open(path, "rb") as f:
            head = f.read(24)
            f.seek(-12, os.SEEK_END)
            tail = f.read(12)
        if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or tail[4:8] != b"IEND":
            return "%s is no whole PNG" % name
        if width is not None and struct.unpack(">II", head[16:24]) != (width, height):
            return "%s is %dx%d, not %dx%d" % ((name,) + struct.unpack(">II", head[16:24]) +
                                                (width, height))
        return None
    return check


def tasks(ctx):
    name = "viewer page shot"
    if not ctx.graphical(name):
        return []
    viewer = ctx.exe("quorvexviewer")
    env = {"QT_QPA_PLATFORM": "offscreen"}

    def shot(zoom, pixels, slow_above=None):
        return Tool("ours", [viewer, "--zoom", str(zoom), "--page-shot", "{out}/shot.png", "{in}"],
                    check=check_png("shot.png", pixels, pixels), env=env, timeout=3600,
                    slow_above=slow_above)

    out = []
    page = big_page(ctx)
    if page is not None:
        out.append(Task("%s, %d-point page at 400 %%" % (name, SIZE), 1, input=page, note=NOTE,
                        tools=[shot(400, SIZE * 4),
                               Tool("pdftoppm", ["pdftoppm", "-r", "72", "-png", "{in}",
                                                 "{out}/page"],
                                    check=check_png("page-1.png", SIZE, SIZE))],
                        most_rounds=3))
        out.append(Task("%s, %d-point page at 1600 %%" % (name, SIZE), 1, input=page, note=NOTE,
                        tools=[shot(1600, SIZE * 16, slow_above=0)], warm_up=False,
                        most_rounds=1))
    source = ctx.corpus(SOURCE)
    if os.path.isfile(source):
        out.append(Task("%s, A4 page at 1600 %%" % name, 117, input=source, note=A4_NOTE, tools=[
            Tool("ours", [viewer, "--zoom", "1600", "--page-shot", "{out}/shot.png", "{in}"],
                 check=check_png("shot.png", None, None), env=env)]))
    else:
        ctx.say("%s: %s is not in the corpus folder; the A4 page skipped" % (name, SOURCE))
    return out
