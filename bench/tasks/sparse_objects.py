"""A hostile small file: one page whose font is object 8388606, in a cross-reference table that
lists only the six objects there are (the committed fixtures, with a trailer /Size of 5 and with
the honest 8388607). Splitting it should cost what those entries cost, not what the largest
number would: the figure to watch is the peak memory. Beside them, the same job on a one-page file
whose numbers are dense (its font is object 4), the floor of any such run here. And a file of 1 MB whose table lists one entry in each of the 32,767
blocks of 256 numbers (one-entry subsections, /Size 8388607), made here by the fixture script's
generator: its table should cost what those 32,767 entries cost. And a file of 31 MB in the same
shape with one entry in every 8 numbers over the whole range (1,048,575 one-entry subsections):
its table should cost about 50 bytes for each entry listed, not a block of entries for each.
Short runs, so more rounds (fewer for the 31 MB file)."""

import importlib.util
import os

from benchlib import Task, Tool

FIXTURES = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(
    __file__)))), "tests", "fixtures", "real-world")
FILES = [("sparse object number, /Size 5", "sparse-object-number.pdf"),
         ("sparse object number, /Size 8388607", "sparse-object-number-honest-size.pdf"),
         ("sparse object number: a dense 1-page file beside", "xref-size-too-small.pdf")]
ROUNDS = 20
BLOCKS = 32767
BLOCKS_NAME = "one entry in each of 32,767 blocks, /Size 8388607"
BLOCKS_FILE = "one-entry-per-block-%d.pdf" % BLOCKS
EIGHTS_NAME = "one entry in every 8 numbers (1,048,575 entries, 31 MB), /Size 8388607"
EIGHTS_FILE = "one-entry-per-8-numbers.pdf"
EIGHTS_ROUNDS = 5


def one_entry_per_block(ctx, file_name=BLOCKS_FILE, block=None):
    """The generated file's path, made (once) beside the large inputs: one entry in each of the
    32,767 blocks of 256 numbers, or with block given one in each block of that many numbers
    over the whole range."""
    path = os.path.join(ctx.build_dir, "inputs", file_name)
    if ctx.plan_only or os.path.isfile(path):
        return path
    spec = importlib.util.spec_from_file_location(
        "make_fixtures", os.path.join(FIXTURES, "make_fixtures.py"))
    fixtures = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(fixtures)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".part", "wb") as f:
        if block is None:
            f.write(fixtures.one_entry_per_block_pdf(BLOCKS, fixtures.FAR_NUMBER + 1))
        else:
            f.write(fixtures.one_entry_per_block_pdf((fixtures.FAR_NUMBER + 1) // block,
                                                     fixtures.FAR_NUMBER + 1, block=block))
    os.replace(path + ".part", path)
    return path


def tasks(ctx):
    out = []
    files = [(name, os.path.join(FIXTURES, file_name)) for name, file_name in FILES]
    files.insert(2, (BLOCKS_NAME, one_entry_per_block(ctx)))
    files.insert(3, (EIGHTS_NAME, one_entry_per_block(ctx, EIGHTS_FILE, block=8)))
    for name, path in files:
        rounds = EIGHTS_ROUNDS if path.endswith(EIGHTS_FILE) else ROUNDS
        file_name = os.path.basename(path)
        if not os.path.isfile(path):
            ctx.say("%s: %s is missing; skipped" % (name, path))
            continue

        def check(outdir):
            return ctx.check_pdfs(outdir, count=1)

        out.append(Task(name, 1, input=path, rounds=rounds,
                        note="%d timed rounds; the 1-page file %s (%d bytes) into single "
                             "pages" % (rounds, file_name, os.path.getsize(path)),
                        tools=[
                            Tool("ours", [ctx.exe("bench_drive_single_pages"), "{in}", "{out}"],
                                 check=check),
                            # It warns that /Size is not the highest number plus one.
                            Tool("qpdf", ["qpdf", "--warning-exit-0", "--split-pages", "{in}",
                                          "{out}/p.pdf"], check=check),
                        ]))
    return out
