#!/usr/bin/env python3
"""Checks of the typeset user guides, read back from the PDFs with pdftotext (poppler).

  guides_test.py layout TYPESETTER SPLITTER WORK GUIDE.md GUIDE.pdf [GUIDE.md GUIDE.pdf ...]
      The built guides, and guides made to put every kind of content (pictures too) at every
      height of a page (typeset here into WORK), keep the layout rules: every keyword whole as
      one word, every table row, code block and heading on one page with what it must stay with
      (a picture included), no word beyond the margins; typesetting a built guide again reports
      nothing. A row taller than a page is reported and still typeset; a missing picture
      writes no guide. Every heading has a bookmark at its page and height, nested as the
      headings are; each chapter starts a page, and the command-line program (SPLITTER) splits
      each built guide by its top-level bookmarks into one file per chapter.
  guides_test.py example GUIDE.md OUT
      The worked example's run (docs/guides/worked-example, results in OUT) gives what the guide
      says: the coordinate file's commands in the guide's order and the guide's fragments.
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unicodedata
import zlib

MARGIN_PT = 20 / 25.4 * 72  # the typesetter's 2 cm margins


# --- the guide's Markdown, as far as the guides use it --------------------------------------

def words_of(text):
    """The words a reader sees of a line of Markdown: inline marks dropped, code spans as
    written."""
    text = re.sub(r"!\[[^\]]*\]\([^)]*\)", " ", text)
    pieces = text.split("`")
    for k in range(0, len(pieces), 2):
        piece = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", pieces[k])
        piece = piece.replace("**", "").replace("\\", "")
        pieces[k] = re.sub(r"(?<![\w*])\*(?=\S)|(?<=\S)\*(?![\w*])", "", piece)
    return [w for w in normal("".join(pieces)).split() if not ignored(w)]


def normal(text):
    """Ligatures undone, and words broken after their hyphens, where lines may break."""
    text = unicodedata.normalize("NFKC", text)
    return re.sub(r"(?<=\w)-(?=\w)", "- ", text)


def ignored(word):
    # List markers are drawn apart from their item's text.
    return word == "\u2022" or re.fullmatch(r"\d+\.", word) is not None


def units(markdown):
    """The guide's parts in reading order: (kind, words, extra). Kinds: heading, para (extra: it
    ends in a colon), row (extra: whether it is a head row, and the first cell's words when the
    table's head is "keyword"), code, image."""
    out = []
    lines = markdown.split("\n")
    i = 0
    keyword_table = False
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
        elif line.startswith("    "):
            code = []
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                if lines[i].strip():
                    code += words_of(lines[i][4:])
                i += 1
            out.append(("code", code, None))
        elif line.startswith("#"):
            out.append(("heading", words_of(line.lstrip("#")), None))
            i += 1
        elif line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if not re.fullmatch(r"[-|: ]+", line):
                head = i == 0 or not lines[i - 1].startswith("|")
                if head:
                    keyword_table = cells[0] == "keyword"
                keywords = words_of(cells[0]) if keyword_table and not head else []
                out.append(("row", sum((words_of(c) for c in cells), []),
                            {"head": head, "keywords": keywords}))
            i += 1
        elif line.startswith("!["):
            out.append(("image", [], None))
            i += 1
        else:
            # A paragraph or a list item: its lines up to a blank line or the next item.
            text = [re.sub(r"^(- |\d+\. )", "", line)]
            i += 1
            while i < len(lines) and lines[i].strip() and not lines[i].startswith(
                    ("- ", "#", "|", "![")) and not re.match(r"\d+\. ", lines[i]):
                text.append(lines[i])
                i += 1
            joined = " ".join(t.strip() for t in text)
            out.append(("para", words_of(joined), joined.rstrip().endswith(":")))
    return [u for u in out if u[1] or u[0] == "image"]


# --- the typeset PDF -------------------------------------------------------------------------

def pdf_words(pdf):
    """Every word in drawing order with its page (1-based); the page numbers at the feet are
    left out."""
    text = subprocess.run(["pdftotext", "-raw", pdf, "-"], check=True, capture_output=True,
                          text=True).stdout
    stream = []
    for number, page in enumerate(text.split("\f"), start=1):
        words = [w for w in normal(page).split() if not ignored(w)]
        if words and words[-1] == str(number):
            words.pop()
        stream += [(w, number) for w in words]
    return stream


def image_pages(pdf):
    """The page (1-based) of every picture drawn, in drawing order."""
    listing = subprocess.run(["pdfimages", "-list", pdf], check=True, capture_output=True,
                             text=True).stdout
    return [int(line.split()[0]) for line in listing.split("\n")[2:] if line.strip()]


def pages_without_text(markdown, stream):
    """Pages that show nothing but the head rows of tables (the layout's own blank pages)."""
    heads = set()
    for kind, words, extra in units(markdown):
        if kind == "row" and extra["head"]:
            heads.update(words)
    pages = {}
    for word, page in stream:
        pages.setdefault(page, set()).add(word)
    last = max(pages) if pages else 0
    return ["page %d holds no text" % p for p in range(1, last + 1)
            if not pages.get(p, set()) - heads]


def words_beyond_margins(pdf):
    html = subprocess.run(["pdftotext", "-bbox", pdf, "-"], check=True, capture_output=True,
                          text=True).stdout
    faults = []
    width = None
    for match in re.finditer(r'<page width="([\d.]+)"|<word xMin="([\d.]+)" yMin="[\d.]+" '
                             r'xMax="([\d.]+)"[^>]*>([^<]*)<', html):
        if match.group(1):
            width = float(match.group(1))
            continue
        left, right = float(match.group(2)), float(match.group(3))
        if left < MARGIN_PT - 1 or right > width - MARGIN_PT + 1:
            faults.append("word %r beyond the margins (%.0f to %.0f pt)"
                          % (match.group(4), left, right))
    return faults


def quote(words):
    return repr(" ".join(words[:8]) + (" ..." if len(words) > 8 else ""))


def find(stream, words, start):
    """Index of the first run of stream equal to words at or after start, else -1."""
    n = len(words)
    for i in range(start, len(stream) - n + 1):
        if stream[i][0] == words[0] and [w for w, _ in stream[i:i + n]] == words:
            return i
    return -1


def layout_faults(markdown, pdf):
    stream = pdf_words(pdf)
    parts = units(markdown)
    faults = []
    cursor = 0
    placed = []  # per part: (first page, last page), or None when not found whole
    # The pictures are drawn in reading order, one each; pdftotext sees none of them.
    pictures = image_pages(pdf)
    if len(pictures) != sum(1 for kind, _, _ in parts if kind == "image"):
        faults.append("%d pictures drawn for %d in the guide"
                      % (len(pictures), sum(1 for kind, _, _ in parts if kind == "image")))
        pictures = []
    pictures.reverse()
    for kind, words, extra in parts:
        if kind == "image":
            page = pictures.pop() if pictures else None
            placed.append((page, page) if page else None)
            continue
        at = find(stream, words, cursor)
        if at < 0:
            placed.append(None)
            what = {"row": "table row", "code": "code block", "heading": "heading"}.get(kind)
            if what:
                faults.append("%s %s is not whole in one run of text (split across pages?)"
                              % (what, quote(words)))
            if kind == "row":
                for keyword in extra["keywords"]:
                    if not any(w == keyword for w, _ in stream):
                        faults.append("keyword %r is not printed as one word" % keyword)
            continue
        cursor = at + len(words)
        pages = (stream[at][1], stream[cursor - 1][1])
        placed.append(pages)
        if kind in ("row", "code", "heading") and pages[0] != pages[1]:
            faults.append("%s %s runs from page %d onto page %d"
                          % (kind, quote(words), pages[0], pages[1]))
    for index, (kind, words, extra) in enumerate(parts):
        leads = kind == "heading" or (kind == "para" and extra)
        if not leads or placed[index] is None or index + 1 >= len(parts):
            continue
        following = placed[index + 1]
        if following is not None and following[0] != placed[index][1]:
            faults.append("%s ends page %d; what follows it starts page %d"
                          % (quote(words), placed[index][1], following[0]))
    return faults + pages_without_text(markdown, stream) + words_beyond_margins(pdf)


# --- the bookmarks ---------------------------------------------------------------------------

def headings(markdown):
    """(level, words, whether it follows another heading directly) of every heading, in
    order."""
    out = []
    before = ""
    for line in markdown.split("\n"):
        if line.startswith("#"):
            out.append((len(line) - len(line.lstrip("#")), words_of(line.lstrip("#")),
                        before.startswith("#")))
        if line.strip():
            before = line
    return out


def guide_depths(markdown):
    """The bookmark depths a guide's headings get: its title ("#") and its chapters ("##") are
    the top level, a section ("###") lies under its chapter."""
    return [max(1, level - 1) for level, _, _ in headings(markdown)]


def outline(pdf):
    """The outline as (depth, title, page, top of the destination in points) in reading order,
    read back by qpdf."""
    data = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=outlines", pdf],
                                     check=True, capture_output=True, text=True).stdout)
    out = []

    def walk(items, depth):
        for item in items:
            dest = item.get("dest") or [None, None, None, None]
            top = dest[3] if len(dest) > 3 and dest[1] == "/XYZ" else None
            out.append((depth, item["title"], item["destpageposfrom1"], top))
            walk(item["kids"], depth + 1)
    walk(data["outlines"], 1)
    return out


def word_boxes(pdf):
    """Per page (1-based), its words with their tops (points from the page's head)."""
    html = subprocess.run(["pdftotext", "-bbox", pdf, "-"], check=True, capture_output=True,
                          text=True).stdout
    pages = {}
    number = 0
    for match in re.finditer(r'<page width|<word xMin="[\d.]+" yMin="([\d.]+)"[^>]*>([^<]*)<',
                             html):
        if match.group(0).startswith("<page"):
            number += 1
            continue
        for word in normal(match.group(2)).split():
            pages.setdefault(number, []).append((word, float(match.group(1))))
    return pages


PAGE_HEIGHT_PT = 842


def outline_faults(markdown, pdf, depths=None):
    """Every heading has its bookmark, in order, at the depth given (else guide_depths), on the
    heading's page and at its height; each top-level bookmark but the first starts its page
    unless it follows another heading directly."""
    faults = []
    expected = headings(markdown)
    depths = depths or guide_depths(markdown)
    got = outline(pdf)
    if len(got) != len(expected):
        return ["%d bookmarks for %d headings: %s" % (len(got), len(expected),
                                                       [t for _, t, _, _ in got])]
    stream = pdf_words(pdf)
    boxes = word_boxes(pdf)
    cursor = 0
    for (_, words, after_heading), depth, (got_depth, title, page, top) in zip(expected, depths,
                                                                                 got):
        if words_of(title) != words:
            faults.append("bookmark %r for the heading %s" % (title, quote(words)))
            continue
        if got_depth != depth:
            faults.append("bookmark %r at depth %d, not %d" % (title, got_depth, depth))
        at = find(stream, words, cursor)
        if at < 0:
            continue  # told by the layout's checks
        cursor = at + len(words)
        if page != stream[at][1]:
            faults.append("bookmark %r points at page %d, the heading is on page %d"
                          % (title, page, stream[at][1]))
            continue
        # The heading's first word lies just below the height the bookmark shows.
        on_page = boxes.get(page, [])
        tops = [y for i, (_, y) in enumerate(on_page)
                if [w for w, _ in on_page[i:i + len(words)]] == words]
        if top is None or not any(-1 <= y - (PAGE_HEIGHT_PT - top) <= 12 for y in tops):
            faults.append("bookmark %r shows the height %s, the heading's top is at %s"
                          % (title, top, [round(PAGE_HEIGHT_PT - y, 1) for y in tops]))
        if depth == 1 and at > 0 and not after_heading and stream[at - 1][1] == page:
            faults.append("chapter %r does not start page %d" % (title, page))
    return faults


def split_faults(splitter, pdf, work):
    """The guide split by its top-level bookmarks: one file per top-level bookmark, each from
    its page to the next one's, nothing left over."""
    out = os.path.join(work, "split-" + os.path.basename(pdf))
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    home = tempfile.mkdtemp(prefix="quorvex-home-")
    try:
        run = subprocess.run([splitter, "-i", pdf, "-o", out + "/", "-m", "1-1"],
                             capture_output=True, text=True,
                             env=dict(os.environ, QUORVEX_HOME=home))
    finally:
        shutil.rmtree(home, ignore_errors=True)
    name = os.path.basename(pdf)
    if run.returncode != 0:
        return ["%s: split by -m 1-1 with status %d: %s" % (name, run.returncode,
                                                             run.stderr.strip())]
    pages = int(subprocess.run(["qpdf", "--show-npages", pdf], check=True, capture_output=True,
                               text=True).stdout)
    starts = [page for depth, _, page, _ in outline(pdf) if depth == 1]
    expected = sorted(end - start for start, end in zip(starts, starts[1:] + [pages + 1]))
    written = sorted(os.listdir(out))
    got = sorted(int(subprocess.run(["qpdf", "--show-npages", os.path.join(out, f)], check=True,
                                    capture_output=True, text=True).stdout) for f in written)
    if got != expected or "untitled.pdf" in written:
        return ["%s: -m 1-1 wrote %s with %s pages; one file per chapter of %s pages expected"
                % (name, written, got, expected)]
    return []


# --- a guide that puts every kind of content at every height of a page -----------------------

FILLER = ("The quick brown fox jumps over the lazy dog while the harbour wakes up slowly and "
          "the boats go out one by one. ")


def write_picture(path, width, height):
    """A grey PNG of width x height pixels (standard library only)."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + b"\x80" * width for _ in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0,
                                                                     0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def stress_guide(sections=14, pictures=False):
    """Chapters of seven sections each (chapters start pages, sections do not). With pictures,
    each section also has a heading followed by pictures/box0.png or box1.png (which the caller
    writes beside the guide)."""
    parts = ["# A guide of every height", ""]
    for i in range(sections):
        if i % 7 == 0:
            parts += ["## Chapter %d" % (i // 7), ""]
        # Fillers of 1 to 11 lines move what follows through every height of the page.
        parts += [FILLER * (1 + (i * 5) % 11) + "Filler %d." % i, ""]
        if pictures:
            parts += ["### Picture %d" % i, "", "![A box](pictures/box%d.png)" % (i % 2), ""]
            parts += [FILLER * (1 + (i * 3) % 7) + "After picture %d." % i, ""]
        parts += ["### Section %d of the long guide" % i, ""]
        parts += ["Part %d lists these keywords:" % i, ""]
        parts += ["| keyword | parameter | effect |", "|---|---|---|"]
        for r in range(4):
            parts.append("| `includeInASingleFragment%dx%dIfTextIsPresent` | text | %s row %d.%d |"
                         % (i, r, FILLER * (1 + r % 3), i, r))
        parts += ["", "And this code, introduced by a colon:", ""]
        parts += ["    code line %d.%d of a block that stays together" % (i, k) for k in range(5)]
        parts.append("")
    return "\n".join(parts) + "\n"


def typeset(typesetter, markdown, pdf):
    return subprocess.run([typesetter, "Test guide", markdown, pdf], capture_output=True,
                          text=True)


# Titles that need escapes or UTF-16, no lone title (two "#" headings, both top-level), and a
# level skipped; with the depths expected. (The stress guides have a chapter right after the
# title, which stays on its page.)
TITLES_GUIDE = """# Stra\u00dfe (one) \\ back

A first part without a title above it.

# Two

## Right after its chapter (a)

Text of the section.

#### Two levels down

Text of the deep section.

## \u00c4rger

Text of the last section.
"""
TITLES_DEPTHS = [1, 1, 2, 3, 2]


def layout(typesetter, splitter, work, guides):
    failures = []
    os.makedirs(work, exist_ok=True)

    # Every rule at every height of a page, with nothing left to report.
    stress_md, stress_pdf = os.path.join(work, "stress.md"), os.path.join(work, "stress.pdf")
    with open(stress_md, "w") as f:
        f.write(stress_guide())
    run = typeset(typesetter, stress_md, stress_pdf)
    if run.returncode != 0 or run.stderr.count("quorvex-guide-pdf:"):
        failures.append("stress guide: status %d, %s" % (run.returncode, run.stderr.strip()))
    else:
        failures += ["stress guide: " + f for f in layout_faults(open(stress_md).read(),
                                                                  stress_pdf)]
        failures += ["stress guide: " + f for f in outline_faults(open(stress_md).read(),
                                                                   stress_pdf)]

    # A heading followed by a picture at every height of a page: the heading goes with its
    # picture. The tall picture takes three fifths of a page's text, so that the two apart on two
    # pages may span more than a page: the mend must weigh their own heights.
    os.makedirs(os.path.join(work, "pictures"), exist_ok=True)
    write_picture(os.path.join(work, "pictures", "box0.png"), 450, 600)
    write_picture(os.path.join(work, "pictures", "box1.png"), 500, 120)
    pictured_md = os.path.join(work, "pictured.md")
    pictured_pdf = os.path.join(work, "pictured.pdf")
    with open(pictured_md, "w") as f:
        f.write(stress_guide(pictures=True))
    run = typeset(typesetter, pictured_md, pictured_pdf)
    if run.returncode != 0 or run.stderr.count("quorvex-guide-pdf:"):
        failures.append("pictured guide: status %d, %s" % (run.returncode, run.stderr.strip()))
    else:
        failures += ["pictured guide: " + f for f in layout_faults(open(pictured_md).read(),
                                                                    pictured_pdf)]
        failures += ["pictured guide: " + f for f in outline_faults(open(pictured_md).read(),
                                                                     pictured_pdf)]

    # Bookmark titles as PDF text strings, and nesting without a lone title.
    titles_md, titles_pdf = os.path.join(work, "titles.md"), os.path.join(work, "titles.pdf")
    with open(titles_md, "w", encoding="utf-8") as f:
        f.write(TITLES_GUIDE)
    run = typeset(typesetter, titles_md, titles_pdf)
    if run.returncode != 0 or run.stderr.count("quorvex-guide-pdf:"):
        failures.append("titles guide: status %d, %s" % (run.returncode, run.stderr.strip()))
    else:
        failures += ["titles guide: " + f for f in outline_faults(TITLES_GUIDE, titles_pdf,
                                                                   TITLES_DEPTHS)]
        titles = [t for _, t, _, _ in outline(titles_pdf)]
        if titles[0] != "Stra\u00dfe (one) \\ back" or titles[4] != "\u00c4rger":
            failures.append("titles guide: bookmark titles %r" % titles)

    # A row taller than a page cannot be kept on one: it is reported by name and typeset, and
    # what follows it is still laid out by the rules.
    tall_md, tall_pdf = os.path.join(work, "tall.md"), os.path.join(work, "tall.pdf")
    with open(tall_md, "w") as f:
        f.write("# Tall\n\n| keyword | text |\n|---|---|\n| `tallRow` | %s |\n\n%s"
                % (FILLER * 120, stress_guide(3)))
    run = typeset(typesetter, tall_md, tall_pdf)
    if run.returncode != 0 or "table row \"tallRow\" split across pages" not in run.stderr:
        failures.append("tall row: status %d, stderr %r" % (run.returncode, run.stderr))
    else:
        faults = layout_faults(open(tall_md).read(), tall_pdf)
        if [f for f in faults if "'tallRow" not in f]:
            failures.append("tall row: " + "; ".join(faults))

    # A missing picture: no guide at all rather than one with an empty frame.
    missing_md, missing_pdf = os.path.join(work, "missing.md"), os.path.join(work, "missing.pdf")
    with open(missing_md, "w") as f:
        f.write("# Missing\n\n![gone](pictures/gone.png)\n")
    run = typeset(typesetter, missing_md, missing_pdf)
    if run.returncode == 0 or os.path.exists(missing_pdf) or "gone.png" not in run.stderr:
        failures.append("missing picture: status %d, %r" % (run.returncode, run.stderr))

    # The guides as built; typeset again here, the typesetter has nothing left to report of them
    # (a rule it could not keep).
    for markdown, pdf in zip(guides[::2], guides[1::2]):
        name = os.path.basename(markdown)
        failures += [name + ": " + f for f in layout_faults(open(markdown).read(), pdf)]
        failures += [name + ": " + f for f in outline_faults(open(markdown).read(), pdf)]
        failures += split_faults(splitter, pdf, work)
        run = typeset(typesetter, markdown, os.path.join(work, name + ".pdf"))
        told = [l for l in run.stderr.split("\n") if l.startswith("quorvex-guide-pdf:")]
        if run.returncode != 0 or told:
            failures.append("%s: typeset with status %d: %s" % (name, run.returncode,
                                                                "; ".join(told)))
    return failures


# --- the worked example ----------------------------------------------------------------------

def example(guide, out):
    text = open(guide).read()
    section = text[text.index("## Worked example"):]
    code = [l[4:] for l in section.split("\n") if l.startswith("    ")]
    failures = []
    with open(os.path.join(out, "book.crd")) as f:
        saved = [line.split()[0] for line in f if line.strip()]
    shown = [l.split()[0] for l in code if re.fullmatch(r"\w+( -?[\d.]+){4}", l)]
    if saved != shown:
        failures.append("the saved file's commands %s, the guide's %s" % (saved, shown))
    written = open(os.path.join(out, "fragments.txt")).read().split("\n")[:-1]
    listed = [l for l in code if l.startswith("out/")]
    if written != listed:
        failures.append("the split wrote %s, the guide lists %s" % (written, listed))
    return failures


def main():
    if len(sys.argv) >= 5 and sys.argv[1] == "layout" and len(sys.argv) % 2 == 1:
        failures = layout(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    elif len(sys.argv) == 4 and sys.argv[1] == "example":
        failures = example(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
    for failure in failures:
        print("FAIL: " + failure)
    print("%s: %s" % (sys.argv[1], "failed" if failures else "every check holds"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
