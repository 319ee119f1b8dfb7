"""Update mode (-ne) on a book with a named destination for every section, figure and item: the
big file make-big-pdf.py --names makes (2340 pages, 26,360 names, made here once beside the
large inputs), split into single pages and by its top-level bookmarks, and the 117-page corpus
file (1,318 names) into single pages; each beside the same split without -ne, in one run. The
targets: -k 1 -ne within 3x the time of -k 1 (and 1.5x its bytes), -m 1-1 -ne within 2x
-m 1-1. The bytes each tool left are said under the table."""

import os
import subprocess

from benchlib import Task, Tool

BIG_NAMES = "big-names-2340.pdf"
SOURCE_NAME = "geotopo-117-pages-outlines.pdf"


def tools_folder(ctx):
    folder = os.environ.get("QUORVEX_SHARED_TOOLS")
    if folder:
        return folder
    return os.path.join(os.path.dirname(os.path.abspath(ctx.corpus_dir or ".")), "tools")


def big_names(ctx):
    """The generated book's path, made (once) beside the large inputs; None when it cannot be."""
    path = os.path.join(ctx.build_dir, "inputs", BIG_NAMES)
    if ctx.plan_only or os.path.isfile(path):
        return path
    maker = os.path.join(tools_folder(ctx), "make-big-pdf.py")
    if not os.path.isfile(maker):
        ctx.say("update mode with names: %s is missing; skipped" % maker)
        return None
    os.makedirs(os.path.dirname(path), exist_ok=True)
    proc = subprocess.run(["/usr/bin/python3", maker, "--names", path + ".part", "20",
                           ctx.corpus(SOURCE_NAME)], stdout=subprocess.DEVNULL)
    if proc.returncode != 0:
        ctx.say("update mode with names: make-big-pdf.py --names failed; skipped")
        return None
    os.replace(path + ".part", path)
    return path


def folder_bytes(folder):
    total = 0
    for root, _, files in os.walk(folder):
        for name in files:
            if not name.endswith(".log"):
                total += os.path.getsize(os.path.join(root, name))
    return total


def paired(ctx, name, path, pages, switches, count):
    said = set()

    def checker(tool_name):
        def check(outdir):
            error = ctx.check_pdfs(outdir, count=count) if count else \
                ctx.check_pdfs(outdir, min_count=1)
            if error is None and tool_name not in said:
                said.add(tool_name)
                ctx.say("%s, %s: %.1f MB of fragments" % (name, tool_name,
                                                           folder_bytes(outdir) / 1e6))
            return error
        return check

    tools = []
    for label, extra in (("ours -ne", ["-ne"]), ("ours", [])):
        argv = [ctx.exe("quorvexcl"), "-h", "{out}/quorvexcl.log", "-i", "{in}", "-o",
                "{out}/"] + switches + extra
        tools.append(Tool(label, argv, check=checker(label)))
    return Task(name, pages, tools, input=path,
                note="quorvexcl %s with and without -ne, in one run" % " ".join(switches))


def tasks(ctx):
    out = []
    source = ctx.corpus(SOURCE_NAME)
    if os.path.isfile(source) or ctx.plan_only:
        out.append(paired(ctx, "update mode, 1,318 names, single pages", source, 117,
                          ["-k", "1"], 117))
    path = big_names(ctx)
    if path is not None:
        out.append(paired(ctx, "update mode, 26,360 names, single pages", path, 2340,
                          ["-k", "1"], 2340))
        out.append(paired(ctx, "update mode, 26,360 names, top-level bookmarks", path, 2340,
                          ["-m", "1-1"], None))
    return out
