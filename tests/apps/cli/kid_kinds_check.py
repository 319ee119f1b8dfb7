#!/usr/bin/env python3
"""Runs the built quorvexcl in every mode over page trees that list each kind of kid (a page
without /Type, a misspelt /Type key, /Type /Pages without /Kids, another /Type, null, an integer,
a missing object) at the root first and last, first and last in a node and deep in a node, and
over trees whose root or inner /Count claims too few pages, and checks with pdftotext that every
page lands where the mode puts it: a kid that is a page is taken, one that holds no page is
passed over with one warning, and a bookmark, link or range beyond a claim that is too small
finds its page. The page count is what qpdf, pdftotext and mutool report where the three agree
(mutool's column is left out without it).

The fixtures (make_fixtures.py) hold pages "PAGE01" .. in tree order.

Usage: kid_kinds_check.py QUORVEXCL FIXTURES_DIR
Without pdftotext the test is skipped (status 77)."""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
KID_WARNING = ("The page tree lists a kid that is neither a page nor a node: it holds no page and "
               "is passed over.")
TAKEN_WARNING = "; all are taken."
# Text no page holds: the coordinate file splits nothing, every page goes into one fragment.
RULES = 'splitiftextcontainedinbox 200 800 420 770 "NOWHERE"\n'

# kind: the pages the tree holds, the pages with a bookmark, the warnings of a kid of no page.
PAGE_KINDS = ["page-typed", "page-without-type", "page-misspelt-type-key"]
NO_PAGE_KINDS = ["pages-without-kids", "other-type", "null", "integer", "missing-reference"]
UNDER_CLAIMS = ["count-root-under-claim", "count-inner-under-claim"]


def labels(path):
    """The pages of a PDF as "01 02 ...", read by pdftotext."""
    text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True,
                          errors="replace").stdout
    return " ".join(re.findall(r"PAGE(\d+)", text))


def span(first, last):
    return " ".join("%02d" % k for k in range(first, last + 1))


def text_labels(path):
    """The pages of a UTF-16LE text output."""
    with open(path, "rb") as f:
        return " ".join(re.findall(r"PAGE(\d+)", f.read().decode("utf-16-le", errors="replace")))


class Case:
    """One run: its name, source, arguments (the output is out/, out.pdf or out.txt as they
    say) and what it must leave: {fragment: pages} for a folder, pages for one file. Besides:
    the warnings of a kid without page on standard error, the pages the source holds (checked
    against the other readers' count), the bookmarks of an update-mode bookmark split (each
    must lead to its own fragment), whether all pages are said to be taken, and where the
    bookmarks and links of named fragments lead."""

    def __init__(self, name, source, args, expected, warnings=None, pages=None, marks=None,
                 taken=False, leads=None):
        self.name, self.source, self.args, self.expected = name, source, args, expected
        self.warnings, self.pages, self.marks, self.taken = warnings, pages, marks, taken
        self.leads = leads or {}


def bookmark_fragments(last, marks):
    """Each bookmark's fragment from its page to the page before the next, untitled.pdf before."""
    out = {}
    for i, first in enumerate(marks):
        end = marks[i + 1] - 1 if i + 1 < len(marks) else last
        out["B%02d.PDF" % first] = span(first, end)
    if marks[0] > 1:
        out["untitled.pdf"] = span(1, marks[0] - 1)
    return out


def singles(stem, pages):
    return {"%s_%d.pdf" % (stem, k): "%02d" % k for k in range(1, pages + 1)}


def kid_kind_cases(fixtures, work):
    cases = []
    crd = os.path.join(work, "rules.crd")
    with open(crd, "w") as f:
        f.write(RULES)
    for kind in PAGE_KINDS + NO_PAGE_KINDS:
        stem = "kid-kind-" + kind
        source = os.path.join(fixtures, stem + ".pdf")
        n, marks = (15, [1, 3, 6, 10, 12, 13, 15]) if kind in PAGE_KINDS else \
            (10, [1, 2, 4, 6, 8, 10])
        control = os.path.join(work, stem + ".txt")
        with open(control, "w") as f:
            f.write("1-2\ta.pdf\n3-%d\tb.pdf\n" % n)
        ranges = {"a.pdf": span(1, 2), "b.pdf": span(3, n)}
        bookmarks = bookmark_fragments(n, marks)
        cases += [
            Case(stem + " -k", source, ["-o", "out/", "-k", "1"], singles(stem, n),
                 warnings=0 if kind in PAGE_KINDS else 1, pages=n),
            Case(stem + " -m", source, ["-o", "out/", "-m", "1-9"], bookmarks),
            Case(stem + " -m -ne", source, ["-o", "out/", "-m", "1-9", "-ne"], bookmarks,
                 marks=marks),
            Case(stem + " -x", source, ["-o", "out/", "-x", crd], {stem + ".pdf": span(1, n)}),
            Case(stem + " -xx", source, ["-xx"], {"1_%s_UnknownP_1.pdf" % stem: span(1, n)}),
            Case(stem + " -r", source, ["-o", "out.pdf", "-r", "4-%d" % n], span(4, n)),
            Case(stem + " -pr", source, ["-o", "out.txt", "-pr", "3-%d" % n], span(3, n)),
            Case(stem + " -ex", source, ["-o", "out.txt", "-ex"], "01"),
            Case(stem + " -c", source, ["-o", "out/", "-c", control], ranges),
            Case(stem + " -c -ne", source, ["-o", "out/", "-c", control, "-ne"], ranges),
        ]
    return cases


def under_claim_cases(fixtures, work):
    """Ten pages, bookmarks on pages 3 and 8, a link on page 1 to page 9, under a /Count that
    claims too few: every mode that finds a page by index finds those beyond the claim."""
    cases = []
    for stem in UNDER_CLAIMS:
        source = os.path.join(fixtures, stem + ".pdf")
        control = os.path.join(work, stem + ".txt")
        with open(control, "w") as f:
            f.write("1-7\ta.pdf\n8-10\tb.pdf\n")
        bookmarks = bookmark_fragments(10, [3, 8])
        cases += [
            Case(stem + " -m", source, ["-o", "out/", "-m", "1-1"], bookmarks, taken=True),
            Case(stem + " -m -ne", source, ["-o", "out/", "-m", "1-1", "-ne"], bookmarks,
                 leads={"untitled.pdf": "B03>B03.PDF@0 B08>B08.PDF@0 link>B08.PDF@1"}),
            Case(stem + " -k -ne", source, ["-o", "out/", "-k", "1", "-ne"], singles(stem, 10),
                 leads={"%s_1.pdf" % stem: "B03>%s_3.pdf@0 B08>%s_8.pdf@0 link>%s_9.pdf@0"
                        % (stem, stem, stem)}),
            Case(stem + " -r", source, ["-o", "out.pdf", "-r", "8-10"], span(8, 10)),
            Case(stem + " -pr", source, ["-o", "out.txt", "-pr", "8-9"], span(8, 9)),
            Case(stem + " -c", source, ["-o", "out/", "-c", control],
                 {"a.pdf": span(1, 7), "b.pdf": span(8, 10)}),
        ]
    return cases


def leads(path):
    """Where the bookmarks and links of a fragment written in update mode lead:
    "title>file@index" for each bookmark, then "link>file@index" for each link."""
    with open(path, "rb") as f:
        data = f.read()
    objects = dict(re.findall(rb"(\d+) 0 obj(.*?)endobj", data, re.S))

    def lead(action):
        go = objects[action]
        spec = re.search(rb"/F (\d+) 0 R", go).group(1)
        name = re.search(rb"/F \((.*?)\)", objects[spec]).group(1)
        page = re.search(rb"/D \[ (\d+)", go).group(1)
        return b"%s@%s" % (name, page)

    out = [b"%s>%s" % (title, lead(action))
           for title, action in re.findall(rb"/Title \((B\d\d)\).*?/A (\d+) 0 R", data)]
    out += [b"link>" + lead(action)
            for action in re.findall(rb"/Subtype /Link .*?/A (\d+) 0 R", data)]
    return b" ".join(out).decode()


def readers_count(path):
    """The page count qpdf, pdftotext and mutool give, when each is there and they agree."""
    counts = []
    done = subprocess.run(["qpdf", "--show-npages", path], capture_output=True, text=True)
    counts.append(done.stdout.strip())
    text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True,
                          errors="replace").stdout
    counts.append(str(text.count("\f")))
    if shutil.which("mutool"):
        info = subprocess.run(["mutool", "info", path], capture_output=True, text=True,
                              errors="replace").stdout
        found = re.search(r"^Pages: (\d+)", info, re.M)
        counts.append(found.group(1) if found else "")
    return int(counts[0]) if counts[0].isdigit() and len(set(counts)) == 1 else None


def run_case(exe, case, work):
    folder = tempfile.mkdtemp(dir=work)
    os.mkdir(os.path.join(folder, "out"))
    if case.args == ["-xx"]:
        args = ["-h", "", "-xx", case.source, "out/"]
    else:
        args = ["-h", "", "-i", case.source] + case.args
    done = subprocess.run([exe] + args, capture_output=True, text=True, errors="replace",
                          cwd=folder, timeout=120)
    problems = []
    if done.returncode != 0:
        problems.append("status %d (%s)" % (done.returncode, done.stderr.strip()[-300:]))
    out = os.path.join(folder, "out")
    if os.path.isfile(os.path.join(folder, "out.txt")):
        got = text_labels(os.path.join(folder, "out.txt"))
    elif os.path.isfile(os.path.join(folder, "out.pdf")):
        got = labels(os.path.join(folder, "out.pdf"))
    else:
        got = {name: labels(os.path.join(out, name)) for name in sorted(os.listdir(out))}
    if got != case.expected:
        problems.append("got %s, expected %s" % (got, case.expected))
    if case.warnings is not None and done.stderr.count(KID_WARNING) != case.warnings:
        problems.append("%d warnings of a kid without page, not %d" %
                        (done.stderr.count(KID_WARNING), case.warnings))
    if case.taken and TAKEN_WARNING not in done.stderr:
        problems.append("no warning that all pages are taken: " + done.stderr[:300])
    if case.marks is not None:
        want = " ".join("B%02d>B%02d.PDF@0" % (k, k) for k in case.marks)
        for name in sorted(os.listdir(out)):
            if name.startswith("B") and leads(os.path.join(out, name)) != want:
                problems.append("%s leads to '%s'" % (name, leads(os.path.join(out, name))))
    for name, want in case.leads.items():
        path = os.path.join(out, name)
        got_leads = leads(path) if os.path.isfile(path) else "no file"
        if got_leads != want:
            problems.append("%s leads to '%s', not '%s'" % (name, got_leads, want))
    if case.pages is not None and shutil.which("qpdf"):
        readers = readers_count(case.source)
        if readers is not None and readers != case.pages:
            problems.append("%d pages taken where qpdf, pdftotext and mutool count %d" %
                            (case.pages, readers))
    shutil.rmtree(folder, ignore_errors=True)
    return case.name, problems


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    if shutil.which("pdftotext") is None:
        print("pdftotext is missing: skipped")
        return SKIP
    exe, fixtures = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="kid-kinds-")
    # A private home and temporary folder, and no display, whatever the tests run on.
    os.environ.update(QUORVEX_HOME=os.path.join(work, "home"), TMPDIR=os.path.join(work, "tmp"))
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        os.environ.pop(name, None)
    os.makedirs(os.environ["TMPDIR"])
    cases = kid_kind_cases(fixtures, work) + under_claim_cases(fixtures, work)
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max(2, min(4, os.cpu_count() or 2))) as pool:
        for name, problems in pool.map(lambda case: run_case(exe, case, work), cases):
            failures += ["%s: %s" % (name, problem) for problem in problems]
    shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL " + failure)
    print("%d runs, %d failures" % (len(cases), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
