#!/usr/bin/env python3
"""Prints, for each page of a PDF, what it inherits, as an independent reader sees it.

One line per page: object number, media box (left bottom right top), crop box, rotation and the
object number of its resources (0 when direct, -1 when none). A missing or malformed box is US
Letter; a missing crop box is the media box; a rotation that is not an integer is 0. Inherited
values are found by climbing /Parent from the page, so the check does not share the library's
walk from the root.
"""
import sys

import pikepdf

LETTER = [0.0, 0.0, 612.0, 792.0]


def inherited(page, key, want_dict=False):
    node, seen = page, set()
    while node is not None and node.objgen not in seen:
        if node.objgen != (0, 0):
            seen.add(node.objgen)
        if key in node:
            value = node[key]
            if not want_dict or isinstance(value, pikepdf.Dictionary):
                return value
        node = node.get('/Parent')
    return None


def box(value):
    if not isinstance(value, pikepdf.Array) or len(value) < 4:
        return None
    return [float(value[i]) for i in range(4)]


def main():
    with pikepdf.open(sys.argv[1]) as pdf:
        for page in pdf.pages:
            obj = page.obj
            media = box(inherited(obj, '/MediaBox')) or LETTER
            crop = box(inherited(obj, '/CropBox')) or media
            rotate = inherited(obj, '/Rotate')
            degrees = int(rotate) if isinstance(rotate, int) else 0
            resources = inherited(obj, '/Resources', want_dict=True)
            if resources is None:
                number = -1
            else:
                number = resources.objgen[0] if resources.is_indirect else 0
            fields = [obj.objgen[0]] + media + crop + [degrees, number]
            print(' '.join(repr(f) for f in fields))


if __name__ == '__main__':
    main()
