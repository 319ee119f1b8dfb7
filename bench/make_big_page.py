#!/usr/bin/python3
"""Writes a one-page PDF whose page is SIZE x SIZE points (14400, the largest a page may be, by
default) covered with text and lines: a grid of cells CELL points wide, each framed, crossed by
its two diagonals and holding its name and LINES lines of words in 10-point Helvetica; a grid of
hairlines every 72 points over all of it. The contents are deflated. For benchmarks of the
viewer's page shot at a high zoom. With HEIGHT, the page shows only the top HEIGHT points of
those contents (a strip: the same work for every drawing of a part, fewer rows), for measuring a
shot that would take hours whole.

usage: make_big_page.py OUT.pdf [SIZE=14400] [CELL=720] [LINES=4] [HEIGHT=SIZE]
"""
import sys
import zlib

WORDS = (b"the page shot draws each tile once and writes its rows into the picture as it goes; "
         b"a letter across a border is whole on both sides")


def contents(size, cell, lines):
    out = [b"0.2 w 0.6 0.6 0.6 RG"]
    for at in range(72, size, 72):
        out.append(b"%d 0 m %d %d l %d %d m 0 %d l S" % (at, at, size, size, at, at))
    out.append(b"1 w 0 0 0.5 RG")
    cells = size // cell
    for row in range(cells):
        for column in range(cells):
            x, y = column * cell, row * cell
            out.append(b"%d %d %d %d re %d %d m %d %d l %d %d m %d %d l S" % (
                x + 4, y + 4, cell - 8, cell - 8, x + 4, y + 4, x + cell - 4, y + cell - 4,
                x + 4, y + cell - 4, x + cell - 4, y + 4))
            out.append(b"BT /F1 10 Tf 12 TL %d %d Td" % (x + 10, y + cell - 20))
            out.append(b"(cell %d, %d) Tj" % (row, column))
            for line in range(lines):
                start = (row * 7 + column * 3 + line * 11) % 60
                out.append(b"T* (%s) Tj" % WORDS[start:start + 60])
            out.append(b"ET")
    return b"\n".join(out)


def main():
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip().splitlines()[-1])
    out = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 14400
    cell = int(sys.argv[3]) if len(sys.argv) > 3 else 720
    lines = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    height = int(sys.argv[5]) if len(sys.argv) > 5 else size
    data = zlib.compress(contents(size, cell, lines), 6)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 %d %d %d] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>" % (size - height, size, size),
        b"<< /Length %d /Filter /FlateDecode >>\nstream\n%s\nendstream" % (len(data), data),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    with open(out, "wb") as f:
        f.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for number, body in enumerate(objects, 1):
            offsets.append(f.tell())
            f.write(b"%d 0 obj\n%s\nendobj\n" % (number, body))
        xref = f.tell()
        f.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1))
        f.write(b"".join(b"%010d 00000 n \n" % o for o in offsets))
        f.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" %
                (len(objects) + 1, xref))
    print("%s: one page of %d x %d points, cells of %d with %d lines" % (out, size, height, cell,
                                                                      lines))


if __name__ == "__main__":
    main()
