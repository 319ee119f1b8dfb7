#!/usr/bin/python3
"""Writes a PDF whose page tree holds PAGES pages under /Pages nodes of FANOUT kids each (a
balanced tree, every /Count right), each page a small dictionary drawing one line of text "Page N"
with a shared font; a classic cross-reference table. For benchmarks of page lookups in large
trees.

usage: make_page_tree.py OUT.pdf PAGES [FANOUT=10]
"""
import sys


def main():
    if len(sys.argv) < 3 or sys.argv[1].startswith("-"):
        sys.exit(__doc__.strip().splitlines()[-1])
    out, pages = sys.argv[1], int(sys.argv[2])
    fanout = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    objects = {}  # number -> body bytes
    # 1 catalog, 2 root, 3 font; then pages with their contents, then the inner nodes.
    objects[3] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    number = 4
    level = []  # (number, count) of the nodes of the current level
    page_numbers = []
    for n in range(1, pages + 1):
        text = b"BT /F1 24 Tf 72 700 Td (Page %d) Tj ET" % n
        objects[number + 1] = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text)
        page_numbers.append(number)
        number += 2
    parents = {}
    level = [(p, 1) for p in page_numbers]
    while len(level) > fanout:
        upper = []
        for i in range(0, len(level), fanout):
            group = level[i:i + fanout]
            node = number
            number += 1
            for kid, _ in group:
                parents[kid] = node
            kids = b" ".join(b"%d 0 R" % kid for kid, _ in group)
            total = sum(count for _, count in group)
            objects[node] = (b"<< /Type /Pages /Kids [%s] /Count %d /Parent @ >>" % (kids, total))
            upper.append((node, total))
        level = upper
    for kid, _ in level:
        parents[kid] = 2
    kids = b" ".join(b"%d 0 R" % kid for kid, _ in level)
    objects[2] = b"<< /Type /Pages /Kids [%s] /Count %d /Resources << /Font << /F1 3 0 R >> >> " \
                 b"/MediaBox [0 0 612 792] >>" % (kids, pages)
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    for p in page_numbers:
        objects[p] = b"<< /Type /Page /Parent %d 0 R /Contents %d 0 R >>" % (parents[p], p + 1)
    for node, body in list(objects.items()):
        if b"/Parent @" in body:
            objects[node] = body.replace(b"/Parent @", b"/Parent %d 0 R" % parents.get(node, 2))
    size = number
    with open(out, "wb") as f:
        f.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = [0] * size
        for n in range(1, size):
            offsets[n] = f.tell()
            f.write(b"%d 0 obj\n%s\nendobj\n" % (n, objects[n]))
        xref = f.tell()
        f.write(b"xref\n0 %d\n0000000000 65535 f \n" % size)
        f.write(b"".join(b"%010d 00000 n \n" % offsets[n] for n in range(1, size)))
        f.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref))
    print("%s: %d pages, fan-out %d" % (out, pages, fanout))


if __name__ == "__main__":
    main()
