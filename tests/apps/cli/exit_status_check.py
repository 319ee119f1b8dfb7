#!/usr/bin/env python3
"""Runs the built quorvexcl over every given PDF in every mode, and checks that the exit status
tells the truth: 0 only when every output the mode promises is there (the files exist, qpdf
--check accepts each fragment, the page counts are right, a text file is not empty where the
page has text), and otherwise a last line of standard error "quorvexcl: error N: ..." whose
number the status is the low byte of and which names the file that failed.

Usage: exit_status_check.py QUORVEXCL COORDINATE_FILE PDF_OR_FOLDER...
Folders are searched for *.pdf. Without qpdf the test is skipped (status 77)."""
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
# Sources whose every output is written, but without something the source holds, damaged: the
# failure status is the truth.
DROPS_CONTENT = {
    "reported-damaged-font.pdf",  # its font dictionary cannot be read: left out of the copy
}
# Failure statuses known to be wrong and not mended yet, by source and mode: reported as KNOWN,
# not failed. A page tree whose /Count claims more pages than its readable kids hold: the modes
# that take every page write every page it holds, then end with 11001 for the pages it claims.
OVER_CLAIMED = ["count-beyond-tree.pdf", "count-node-beyond-32-bits.pdf",
                "count-node-beyond-kids.pdf", "count-plausible-large-size.pdf",
                "count-plausible-over.pdf", "count-plausible-padding-object.pdf"]
KNOWN_LIES = {(source, mode) for source in OVER_CLAIMED for mode in
              ("-k 1", "-k 1 -ne", "-xx")}
LAST_LINE = re.compile(r"^quorvexcl: error (\d+): .+ \((input|output|control file|coordinate file"
                       r"|status log): (.+?)\)(: .+)?$")


def qpdf_pages(path):
    """The pages of a fragment qpdf --check accepts, None when it does not accept it."""
    if not os.path.isfile(path):
        return None
    check = subprocess.run(["qpdf", "--check", "--show-npages", path], capture_output=True,
                           text=True)
    lines = check.stdout.split()
    # 3 is qpdf's warnings: a damaged stream of the source travels into its fragment as it is.
    if check.returncode not in (0, 3) or not lines or not lines[-1].isdigit():
        return None
    return int(lines[-1])


# Sources whose tree lists kids that hold no page (a dictionary without /Kids whose /Type names
# another kind of object, a number, a missing object, null): qpdf's walk takes the first three
# for pages, and cannot read the last; the root's /Count, pdftotext and mutool count none of
# them. Their pages, by name.
PAGES_BESIDE_A_KID_OF_NO_PAGE = {"kid-kind-%s.pdf" % kind: 10 for kind in (
    "other-type", "pages-without-kids", "integer", "missing-reference", "null")}


def source_pages(path):
    """The pages a source's tree holds as qpdf walks it (its /Count may lie), None when qpdf
    cannot read it."""
    if os.path.basename(path) in PAGES_BESIDE_A_KID_OF_NO_PAGE:
        return PAGES_BESIDE_A_KID_OF_NO_PAGE[os.path.basename(path)]
    done = subprocess.run(["qpdf", "--json", "--json-key=pages", path], capture_output=True,
                          text=True)
    try:
        return len(json.loads(done.stdout)["pages"]) if done.returncode in (0, 3) else None
    except (ValueError, KeyError):
        return None


def text_of(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-16-le", errors="replace")


class Mode:
    """One command line and how to check what it promises. A strict mode's promise is known
    whole (every page, or the pages of a range): a failure status with all of it there is a
    lie too."""

    def __init__(self, name, args, check, strict=True, refused=False):
        self.name, self.args, self.check, self.strict = name, args, check, strict
        self.refused = refused  # always refused: nothing may be written


def pdfs_in(folder):
    out = []
    for root, _, files in os.walk(folder):
        out += [os.path.join(root, f) for f in files if f.lower().endswith(".pdf")]
    return sorted(out)


def fragments_valid(folder, problems):
    pages = 0
    found = pdfs_in(folder)
    if not found:
        problems.append("no fragment in " + folder)
    for path in found:
        count = qpdf_pages(path)
        if count is None:
            problems.append("qpdf refuses " + os.path.relpath(path, folder))
        elif count < 1:
            problems.append(os.path.relpath(path, folder) + " has no page")
        else:
            pages += count
    return found, pages


def check_single_pages(run, source_pages, problems):
    found, pages = fragments_valid(run.out, problems)
    if source_pages is not None and (len(found) != source_pages or pages != source_pages):
        problems.append("%d files of %d pages for %d pages" % (len(found), pages, source_pages))


def check_range(run, source_pages, problems):
    count = qpdf_pages(run.out) if os.path.isfile(run.out) else None
    if count is None:
        problems.append("no fragment qpdf accepts at " + run.out)
    elif count != 2:
        problems.append("the range holds %d pages, not 2" % count)


def check_folder(run, source_pages, problems):
    _, pages = fragments_valid(run.out, problems)
    if source_pages is not None and pages > source_pages and run.mode.name.startswith("-xx"):
        problems.append("%d pages written of %d" % (pages, source_pages))


def check_paper_size(run, source_pages, problems):
    _, pages = fragments_valid(run.out, problems)
    if source_pages is not None and pages != source_pages:
        problems.append("%d pages written of %d" % (pages, source_pages))


def check_control(run, source_pages, problems):
    count = qpdf_pages(os.path.join(run.out, "first.pdf"))
    if count != 1:
        problems.append("first.pdf: %s pages, not 1" % count)


def check_listing(run, pages, problems, first, last):
    """The -pr listing of pages first to last: a header for each page the source holds."""
    want = max(0, min(last, pages) - first + 1) if pages is not None else None
    if want == 0:
        problems.append("pages %d-%d lie past the last (%d)" % (first, last, pages))
        return
    if not os.path.isfile(run.out) or os.path.getsize(run.out) == 0:
        problems.append("no text file, or an empty one")
        return
    headers = re.findall(r"^Page (\d+)\r$", text_of(run.out), re.M)
    if want is not None and len(headers) != want:
        problems.append("%d page headers, not %d" % (len(headers), want))


def check_page_range_text(run, pages, problems):
    check_listing(run, pages, problems, 1, 2)


def check_page_range_past(run, pages, problems):
    check_listing(run, pages, problems, pages + 1, pages + 2)


def check_parse(run, pages, problems):
    if not os.path.isfile(run.out) or os.path.getsize(run.out) == 0:
        problems.append("no text file, or an empty one")


def check_parse_past(run, pages, problems):
    problems.append("page %d lies past the last (%d)" % (pages + 1, pages))


def check_first_page(run, pages, problems):
    # The lines of a page end with an empty line even when it has no text.
    if not os.path.isfile(run.out) or os.path.getsize(run.out) == 0:
        problems.append("no text file, or an empty one")
    elif run.first_page_has_text and not text_of(run.out).strip():
        problems.append("an empty text file for a first page with text")


MODES = [
    Mode("-k 1", ["-k", "1"], check_single_pages),
    Mode("-r 1-2", ["-r", "1-2"], check_range),
    Mode("-m 1-9", ["-m", "1-9"], check_folder, strict=False),
    Mode("-x", ["-x", "{crd}"], check_folder, strict=False),
    Mode("-c", ["-c", "{control}"], check_control),
    Mode("-pr 1-2", ["-pr", "1-2"], check_page_range_text),
    Mode("-pr past", ["-pr", "{past}-{past2}"], check_page_range_past, refused=True),
    Mode("-pa 1", ["-pa", "1"], check_parse),
    Mode("-pa past", ["-pa", "{past}"], check_parse_past, refused=True),
    Mode("-ex", ["-ex"], check_first_page),
    Mode("-xx", [], check_paper_size),
]
UPDATE_MODES = ["-k 1", "-r 1-2", "-m 1-9", "-x", "-c"]
TEXT_MODES = ["-pr 1-2", "-pr past", "-pa 1", "-pa past", "-ex"]
# Modes that need the source's page count.
COUNTED_MODES = ["-pr past", "-pa past"]


class Run:
    def __init__(self, source, mode, update, work, crd, pages):
        self.source, self.mode, self.update = source, mode, update
        self.first_page_has_text = False
        self.dir = tempfile.mkdtemp(dir=work)
        self.control = os.path.join(self.dir, "list.txt")
        name = os.path.basename(source)
        text = mode.name in TEXT_MODES
        self.out = os.path.join(self.dir, "out.txt" if text else
                                "out.pdf" if mode.name.startswith("-r") else "out")
        if mode.name == "-xx":
            self.args = ["-h", "", "-xx", source, self.out]
        else:
            args = [a.format(crd=crd, control=self.control, past=pages + 1 if pages else 0,
                             past2=pages + 2 if pages else 0) for a in mode.args]
            self.args = ["-h", "", "-i", source, "-o", self.out + ("" if text or "." in
                         os.path.basename(self.out) else "/")] + args
            if update:
                self.args.insert(0, "-ne")
        self.label = "%s %s%s" % (name, mode.name, " -ne" if update else "")


def last_line_problems(run, status, stderr):
    lines = [line for line in stderr.splitlines() if line.strip()]
    if not lines:
        return ["status %d and nothing on standard error" % status]
    match = LAST_LINE.match(lines[-1])
    if not match:
        return ["status %d, last line '%s' names no error and file" % (status, lines[-1])]
    number = int(match.group(1))
    want = number & 255 or 255
    problems = []
    if want != status:
        problems.append("status %d for error %d in '%s'" % (status, number, lines[-1]))
    named = match.group(3)
    known = {run.source, run.out, run.out + "/", run.control, os.path.basename(run.source)}
    if named not in known and not named.startswith(run.dir):
        problems.append("last line names '%s'" % named)
    return problems


def execute(exe, run, source_pages):
    if run.mode.name == "-c":
        with open(run.control, "w") as f:
            f.write("1\tfirst.pdf\n")
    done = subprocess.run([exe] + run.args, capture_output=True, text=True, errors="replace",
                          cwd=run.dir, timeout=120)
    problems = []
    run.mode.check(run, source_pages, problems)
    if done.returncode != 0:
        whole = not problems
        problems = last_line_problems(run, done.returncode, done.stderr)
        if whole and run.mode.strict and os.path.basename(run.source) not in DROPS_CONTENT:
            problems.append("every output asked for is there, yet the status is %d: %s" %
                            (done.returncode, (done.stderr.strip().splitlines() or [""])[-1]))
        if run.mode.refused and os.path.exists(run.out):
            problems.append("refused, yet it wrote " + run.out)
    shutil.rmtree(run.dir, ignore_errors=True)
    return run.label, done.returncode, problems


def first_page_has_text(exe, source, work):
    """Whether the page listing of page 1 holds a text item: -ex must then write some."""
    folder = tempfile.mkdtemp(dir=work)
    out = os.path.join(folder, "p.txt")
    subprocess.run([exe, "-h", "", "-i", source, "-o", out, "-pr", "1-1"], capture_output=True,
                   cwd=folder, timeout=120)
    has = os.path.isfile(out) and re.search(r"^text .*\((.*\S.*)\)\r$", text_of(out), re.M)
    shutil.rmtree(folder, ignore_errors=True)
    return bool(has)


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    if shutil.which("qpdf") is None:
        print("qpdf is missing: skipped")
        return SKIP
    exe, crd = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    sources = []
    for arg in sys.argv[3:]:
        sources += sorted(os.path.join(arg, f) for f in os.listdir(arg)
                          if f.lower().endswith(".pdf")) if os.path.isdir(arg) else [arg]
    sources = [os.path.abspath(s) for s in sources]
    work = tempfile.mkdtemp(prefix="exit-status-")
    jobs = max(2, min(4, os.cpu_count() or 2))
    failures = []
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        pages = dict(zip(sources, pool.map(source_pages, sources)))
        has_text = dict(zip(sources, pool.map(lambda s: first_page_has_text(exe, s, work),
                                              sources)))
        runs = []
        for source in sources:
            for mode in MODES:
                if mode.name in COUNTED_MODES and pages[source] is None:
                    continue
                for update in ([False, True] if mode.name in UPDATE_MODES else [False]):
                    run = Run(source, mode, update, work, crd, pages[source])
                    run.first_page_has_text = has_text[source]
                    runs.append(pool.submit(execute, exe, run, pages[source]))
        known = 0
        for future in runs:
            label, status, problems = future.result()
            source, _, mode = label.partition(" ")
            for problem in problems:
                if (source, mode) in KNOWN_LIES and "yet the status is" in problem:
                    print("KNOWN %s (status %d): %s" % (label, status, problem))
                    known += 1
                else:
                    failures.append("%s (status %d): %s" % (label, status, problem))
    shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL " + failure)
    print("%d sources, %d runs, %d failures, %d known" %
          (len(sources), len(runs), len(failures), known))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
