"""Checks of the viewer's screenshots (standard library only: a small PNG reader)."""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and color in (2, 6) and interlace == 0, (depth, color, interlace)
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def pixel(img, x, y):
    width, height, channels, rows = img
    i = x * channels
    return rows[y][i], rows[y][i + 1], rows[y][i + 2]


def red_count(img):
    width, height = img[0], img[1]
    count = 0
    for y in range(height):
        for x in range(width):
            r, g, b = pixel(img, x, y)
            count += r > 200 and g < 80 and b < 80
    return count


def main():
    what, path = sys.argv[1], sys.argv[2]
    img = read_png(path)
    if what == "red-none":
        n = red_count(img)
        if n:
            sys.exit(f"{path}: {n} red pixels without an overlay")
    elif what == "red-some":
        if red_count(img) == 0:
            sys.exit(f"{path}: no red pixel with an overlay")
    elif what == "fits":
        # The window's shot is no larger than the screen.
        if img[0] > int(sys.argv[3]) or img[1] > int(sys.argv[4]):
            sys.exit(f"{path}: {img[0]}x{img[1]} on a {sys.argv[3]}x{sys.argv[4]} screen")
    elif what == "red-beyond-page":
        # Overlay text drawn right of the page (the page's rectangle is the display list's first
        # line).
        page = [l.split() for l in open(sys.argv[3]) if l.startswith("page ")][0]
        right = int(page[3])
        width, height = img[0], img[1]
        beyond = 0
        for y in range(height):
            for x in range(right, width):
                r, g, b = pixel(img, x, y)
                beyond += r > 200 and g < 80 and b < 80
        if beyond == 0:
            sys.exit(f"{path}: no overlay text right of the page's edge at {right}")
    elif what == "same-below":
        # Two shots of the window equal below row y (the toolbar above may differ), with the page
        # view's grey (Qt's gray, 160 160 164) at each further x,y.
        other, top = read_png(sys.argv[3]), int(sys.argv[4])
        if (img[0], img[1]) != (other[0], other[1]):
            sys.exit(f"{path}: {img[0]}x{img[1]}, {sys.argv[3]}: {other[0]}x{other[1]}")
        differ = sum(pixel(img, x, y) != pixel(other, x, y)
                     for y in range(top, img[1]) for x in range(img[0]))
        if differ:
            sys.exit(f"{path} and {sys.argv[3]}: {differ} pixels differ below row {top}")
        for point in sys.argv[5:]:
            x, y = (int(v) for v in point.split(","))
            if pixel(img, x, y) != (160, 160, 164):
                sys.exit(f"{path}: {pixel(img, x, y)} at {x},{y}, not the view's grey")
    elif what == "crosses":
        width, height = img[0], img[1]
        lines = [l.split() for l in open(sys.argv[3]) if l.startswith("line ")]
        centres = {((int(a) + int(c)) // 2, (int(b) + int(d)) // 2) for _, a, b, c, d in lines}
        near = 0
        for cx, cy in centres:
            found = False
            for y in range(max(0, cy - 4), min(height, cy + 5)):
                for x in range(max(0, cx - 4), min(width, cx + 5)):
                    r, g, b = pixel(img, x, y)
                    if (r * 299 + g * 587 + b * 114) // 1000 < 128:
                        found = True
                        break
                if found:
                    break
            near += found
        if not centres or near < 0.9 * len(centres):
            sys.exit(f"{path}: {near} of {len(centres)} crosses within 4 pixels of ink")
        print(f"{path}: {near} of {len(centres)} crosses on ink")


main()
