#!/usr/bin/python3
"""Writes single-pages-hashes.txt: every corpus file split into single pages by the given build's
bench_drive_single_pages, one line per fragment: corpus file, fragment, size, FNV-1a 64 hash.

The byte-for-byte test of the fragment writer compares against this table. Regenerate it only
when a change is meant to alter the bytes written (and say so in the commit).

usage: make-single-pages-hashes.py BUILD-DIR [CORPUS-DIR]
"""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
build = sys.argv[1]
corpus = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "..", "..", "..", "..",
                                                            "shared", "corpus")
driver = os.path.join(build, "bench", "bench_drive_single_pages")


def fnv1a64(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    return h


lines = []
for name in sorted(f for f in os.listdir(corpus) if f.endswith(".pdf")):
    with tempfile.TemporaryDirectory() as out:
        env = dict(os.environ, TMPDIR=out)
        os.mkdir(os.path.join(out, "f"))
        subprocess.run([driver, os.path.join(corpus, name), os.path.join(out, "f")], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for fragment in sorted(os.listdir(os.path.join(out, "f"))):
            with open(os.path.join(out, "f", fragment), "rb") as f:
                data = f.read()
            lines.append("%s %s %d %016x" % (name, fragment, len(data), fnv1a64(data)))
with open(os.path.join(here, "single-pages-hashes.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
print("%d fragments" % len(lines))
