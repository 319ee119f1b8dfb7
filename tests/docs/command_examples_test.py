#!/usr/bin/env python3
"""Every command example of quorvexcl's documents, run as written on a small book, does what its
text says.

  command_examples_test.py QUORVEXCL MANUAL_PAGE SOURCE_DIR CORPUS_DIR

The examples are read from the documents themselves: the actions of `quorvexcl --help` and of
the manual page, the rows of README's command-line table and of the user guide's, and every
command line of README and both guides (a code line, or a code span, that begins with the
program). Each distinct example runs once in a folder of its own, the example's files there:
every PDF it names is the book tests/fixtures/real-world/docs-examples-book.pdf (a title page and
three chapters, with running headers, bookmarks of two levels and three paper sizes), every
coordinate file the worked example's book.crd, every control file a list of two ranges, and a
path into the shared samples the sample itself. A watched folder is fed one book and then a
stop file. What each example must do is in EXPECTED below: an example in a document that has
no entry there fails, so a new example gets its check when it is written.
"""
import concurrent.futures
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pikepdf

EXE, MANUAL, SOURCE, CORPUS = (os.path.abspath(a) for a in sys.argv[1:5])
BOOK = os.path.join(SOURCE, "tests/fixtures/real-world/docs-examples-book.pdf")
CHAPTERS = {"Chapter 1 Gulls": 2, "Chapter 2 Terns": 3, "Chapter 3 Plovers": 2}
CRD = ("splitOnTextChange 38.000000 571.000000 250.000000 545.000000\n"
       "provideFilename 30.000000 580.000000 260.000000 537.000000\n")
CONTROL = "1-2\tfirst.pdf\n3,5-6\tsub/second.pdf\n"
PROGRAMS = ("quorvexcl", "build/apps/cli/quorvexcl")


# --- the examples, as the documents write them ------------------------------------------------

def help_examples():
    """The switches of --help's actions: the lines of its "Actions:" block that start with one."""
    text = subprocess.run([EXE, "--help"], capture_output=True, text=True, check=True).stdout
    block = text.split("\nActions:\n", 1)[1].split("\n\n", 1)[0]
    return [re.split(r" {2,}", line.strip())[0] for line in block.split("\n")
            if line.startswith("  -")]


def manual_examples():
    """The switches of the manual page's actions: the line after each .TP under .SS Actions."""
    lines = open(MANUAL, encoding="utf-8").read().split("\n")
    start = lines.index(".SS Actions")
    out = []
    for k in range(start + 1, len(lines)):
        if lines[k].startswith(".SS") or lines[k].startswith(".SH"):
            break
        if lines[k] == ".TP":
            plain = re.sub(r"\\f[BIR]", "", lines[k + 1]).replace("\\-", "-")
            out.append(plain.replace("\\e", "\\"))
    return out


def markdown_examples(path, table_from=None):
    """The command lines of a Markdown document: code lines and code spans that begin with the
    program, and the code spans in the first cell of each row of the switches tables (the
    tables whose head is "switches"; in README only those of its section table_from)."""
    text = open(path, encoding="utf-8").read()
    out = []
    for line in text.split("\n"):
        if line.startswith("    ") and line.strip().split(" ")[0] in PROGRAMS:
            out.append(line.strip())
    # Paragraphs joined, so that a span may run over a line's end.
    for span in re.findall(r"`([^`]+)`", re.sub(r"\n(?!\n)", " ", text)):
        if span.split(" ")[0] in PROGRAMS and " " in span:
            out.append(span)
    section = text
    if table_from is not None:
        section = text.split("\n## " + table_from + "\n", 1)[1].split("\n## ", 1)[0]
    in_table = False
    for line in section.split("\n"):
        if not line.startswith("|"):
            in_table = False
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if cells[0] == "switches":
            in_table = True
        elif in_table and not re.fullmatch(r"[-: ]+", cells[0]):
            out += re.findall(r"`([^`]+)`", cells[0])
    return out


# --- what the examples must do ---------------------------------------------------------------

def pages_of(path):
    with pikepdf.open(path) as pdf:
        return len(pdf.pages)


def files(folder, wanted):
    """The folder holds exactly these PDFs (name: pages; None for a folder) besides the files
    the example was given."""
    def check(run):
        where = os.path.join(run.dir, folder)
        if not os.path.isdir(where):
            return "no folder %s" % folder
        found = sorted(n for n in os.listdir(where) if folder != "." or n not in run.given)
        if found != sorted(wanted):
            return "%s holds %s, expected %s" % (folder, found, sorted(wanted))
        for name, count in wanted.items():
            if count is not None and pages_of(os.path.join(where, name)) != count:
                return "%s/%s has %d pages, expected %d" % (folder, name,
                                                            pages_of(os.path.join(where, name)),
                                                            count)
        return None
    return check


def single_pages(folder, stem):
    return files(folder, {"%s_%d.pdf" % (stem, k): 1 for k in range(1, 9)})


def text_file(name, *lines):
    """A UTF-16LE text file without a byte-order mark whose lines include these, in order."""
    def check(run):
        path = os.path.join(run.dir, name)
        if not os.path.isfile(path):
            return "no text file %s" % name
        data = open(path, "rb").read()
        if data.startswith(b"\xff\xfe"):
            return "%s begins with a byte-order mark" % name
        got = data.decode("utf-16-le").split("\r\n")
        at = 0
        for line in lines:
            match = [k for k in range(at, len(got)) if re.fullmatch(line, got[k])]
            if not match:
                return "%s lacks a line %r after line %d: %r" % (name, line, at, got[:12])
            at = match[0] + 1
        return None
    return check


def lacks_text_line(name, line):
    def check(run):
        got = open(os.path.join(run.dir, name), "rb").read().decode("utf-16-le").split("\r\n")
        return "%s has a line %r" % (name, line) if line in got else None
    return check


def holds(folder, name):
    def check(run):
        return None if os.path.isfile(os.path.join(run.dir, folder, name)) else \
            "no %s in %s" % (name, folder)
    return check


def says(text):
    def check(run):
        return None if text in run.stderr else "standard error lacks %r: %s" % (text, run.stderr)
    return check


def prints(text):
    def check(run):
        return None if text in run.stdout else "standard output lacks %r" % text
    return check


def made_nothing(run):
    made = [n for n in os.listdir(run.dir) if n not in run.given]
    return "made %s" % made if made else None


def with_outlines(folder, wanted):
    """Each of these PDFs carries bookmarks (wanted True) or none."""
    def check(run):
        for name in os.listdir(os.path.join(run.dir, folder)):
            with pikepdf.open(os.path.join(run.dir, folder, name)) as pdf:
                has = "/Outlines" in pdf.Root and "/First" in pdf.Root.Outlines
            if has != wanted:
                return "%s/%s %s bookmarks" % (folder, name, "lacks" if wanted else "has")
        return None
    return check


class Outcome:
    def __init__(self, status, *checks, watched=None):
        self.status = status
        self.checks = checks
        self.watched = watched  # (input folder, done folder) of a watched folder to feed


CHAPTER_FILES = {name + ".pdf": count for name, count in CHAPTERS.items()}
COORDINATE = dict(CHAPTER_FILES, **{"in.pdf": 1})
BOOKMARKS_1_2 = {"Chapter 1 Gulls.PDF": 1, "Gull colonies.PDF": 1, "Chapter 2 Terns.PDF": 1,
                 "Tern dives.PDF": 2, "Chapter 3 Plovers.PDF": 2, "untitled.pdf": 1}
WATCHED = ("input", "done")
PAGES_WATCHED = files("output/book", {"book%d.pdf" % k: 1 for k in range(1, 9)})
CRD_WATCHED = files("output/book", dict(CHAPTER_FILES, **{"book.pdf": 1}))
CRD_WATCHED_IN_OUT = files("out/book", dict(CHAPTER_FILES, **{"book.pdf": 1}))

# What the documents say each example does, by the example as written (placeholders A-B and N
# become 1-2 and 2 when it runs).
EXPECTED = {
    # Single pages, named after the input in the folder.
    "-i in.pdf -o out/ -k 1": Outcome(0, single_pages("out", "in")),
    'build/apps/cli/quorvexcl -i report.pdf -o out/ -k 1 -h ""':
        Outcome(0, single_pages("out", "report")),
    # One page range into one file.
    "-i in.pdf -o out.pdf -r A-B": Outcome(0, files(".", {"out.pdf": 2})),
    "-s in.pdf out.pdf A-B": Outcome(0, files(".", {"out.pdf": 2})),
    "-i in.pdf -o out.pdf -r 3-5": Outcome(0, files(".", {"out.pdf": 3})),
    "-s in.pdf out.pdf 3-5": Outcome(0, files(".", {"out.pdf": 3})),
    # A control file: its names, its folders made.
    "-i in.pdf -o out/ -c list.txt": Outcome(0, files("out", {"first.pdf": 2, "sub": None}),
                                             files("out/sub", {"second.pdf": 3})),
    "-i in.pdf -c control.txt -o out/": Outcome(0, files("out", {"first.pdf": 2, "sub": None}),
                                                files("out/sub", {"second.pdf": 3})),
    # Bookmarks of levels 1 to 2; the pages before the first go last into untitled.pdf.
    "-i in.pdf -o out/ -m A-B": Outcome(0, files("out", BOOKMARKS_1_2)),
    "-i in.pdf -o out/ -m 1-2": Outcome(0, files("out", BOOKMARKS_1_2)),
    "build/apps/cli/quorvexcl -i ../shared/corpus/geotopo-117-pages-outlines.pdf -o demo-out/ "
    "-m 1-1": Outcome(0, holds("demo-out", "1 Topologische Grundbegriffe.PDF")),
    # A coordinate file: one fragment per chapter, named after its header; the title page,
    # without a header, named after the source.
    "-i in.pdf -o out/ -x rules.crd": Outcome(0, files("out", COORDINATE)),
    "-t in.pdf rules.crd out/": Outcome(0, files("out", COORDINATE)),
    "quorvexcl -i invoices.pdf -o out/ -x invoices.crd":
        Outcome(0, files("out", dict(CHAPTER_FILES, **{"invoices.pdf": 1}))),
    "quorvexcl -i book.pdf -o out/ -x book.crd":
        Outcome(0, files("out", dict(CHAPTER_FILES, **{"book.pdf": 1}))),
    # Paper size: Letter, A4, landscape A4.
    "-xx in.pdf out/": Outcome(0, files("out", {"1_in_LetterP_1.pdf": 1, "2_in_A4P_1.pdf": 5,
                                                "3_in_A4LS_1.pdf": 2})),
    # Text.
    "-i in.pdf -o text.txt -ex": Outcome(0, text_file("text.txt", "Notes on Coastal Birds",
                                                       "A field book")),
    "-i in.pdf -o text.txt -pr A-B": Outcome(0, text_file(
        "text.txt", "Page 1", r"text [0-9.]+,[0-9.]+ \(Notes on Coastal Birds\)", "Page 2",
        r"text 48\.000000,555\.000000 \(Chapter 1 Gulls\)"), lacks_text_line("text.txt",
                                                                              "Page 3")),
    "-i in.pdf -o items.txt -pr 2-4": Outcome(0, text_file(
        "items.txt", "Page 2", r"text [0-9.]+,[0-9.]+ \(Chapter 1 Gulls\)", "", "Page 3", "",
        "Page 4", r"text [0-9.]+,[0-9.]+ \(Chapter 2 Terns\)", ""),
        lacks_text_line("items.txt", "Page 5")),
    "-i in.pdf -o text.txt -pa N": Outcome(0, text_file(
        "text.txt", r"[0-9]+ tokens:", r"text [0-9.]+,[0-9.]+ \(Chapter 1 Gulls\)")),
    "-i in.pdf -o items.txt -pa 3": Outcome(0, text_file(
        "items.txt", r"[0-9]+ tokens:", r"text [0-9.]+,[0-9.]+ \(Chapter 1 Gulls\)",
        r"text [0-9.]+,[0-9.]+ \(3\)")),
    # Watched folders: the book fed in, split into a subfolder named after it, then filed.
    "-w -k 1 -i input/ -o output/ -b busy/ -d done/ -e error/":
        Outcome(0, PAGES_WATCHED, watched=WATCHED),
    "-wc rules.crd input/ output/ busy/ done/ error/": Outcome(0, CRD_WATCHED, watched=WATCHED),
    "-w -k 1 -i in/ -o out/ -b busy/ -d done/ -e error/":
        Outcome(0, files("out/book", {"book%d.pdf" % k: 1 for k in range(1, 9)}),
                watched=("in", "done")),
    "-wc rules.crd in/ out/ busy/ done/ error/": Outcome(0, CRD_WATCHED_IN_OUT,
                                                         watched=("in", "done")),
    # A modifier after the last -wc group is ignored, one warning naming it; before, it acts.
    "quorvexcl -wc rules.crd in/ out/ busy/ done/ error/ -ne":
        Outcome(0, says("-ne after -wc is ignored"), CRD_WATCHED_IN_OUT,
                with_outlines("out/book", False), watched=("in", "done")),
    "quorvexcl -ne -wc rules.crd in/ out/ busy/ done/ error/":
        Outcome(0, CRD_WATCHED_IN_OUT, with_outlines("out/book", True), watched=("in", "done")),
    # Whole command lines take no switch but -h: the refusal names the form that takes it.
    "quorvexcl -ne -s in.pdf out.pdf 3-5":
        Outcome(105, says("write -ne -i in.pdf -o out.pdf -r 3-5"), made_nothing),
    "quorvexcl -de -t in.pdf rules.crd out/":
        Outcome(105, says("write -de -i in.pdf -o out/ -x rules.crd"), made_nothing),
    "quorvexcl --help": Outcome(0, prints("Actions:"), prints("Modifiers:")),
}

# Parts of command lines that the text names in passing; they are not whole commands.
PARTS = {"quorvexcl -h LOG", "quorvexcl -m 1-1"}


# --- running them ----------------------------------------------------------------------------

INPUTS = {"in.pdf", "report.pdf", "invoices.pdf", "book.pdf"}
CONTROL_FILES = {"list.txt", "control.txt"}
WAIT_SECONDS = 120  # a bound for a run that hangs, not a pace: every wait ends at its event


class Run:
    """One example run in a folder of its own: its status, its output and what it was given."""

    def __init__(self, root, example):
        self.root = root
        self.dir = os.path.join(root, "run")
        os.makedirs(self.dir)
        self.given = set()
        tokens = shlex.split(example)
        if tokens[0] in PROGRAMS:
            tokens = tokens[1:]
        self.tokens = [self.prepare(t) for t in tokens]
        self.status, self.stdout, self.stderr = None, "", ""

    def prepare(self, token):
        if token == "A-B":
            return "1-2"
        if token == "N":
            return "2"
        if token.startswith("../shared/corpus/"):
            return os.path.join(CORPUS, token[len("../shared/corpus/"):])
        path = os.path.join(self.dir, token)
        if token in INPUTS:
            shutil.copy(BOOK, path)
        elif token.endswith(".crd"):
            open(path, "w").write(CRD)
        elif token in CONTROL_FILES:
            open(path, "w").write(CONTROL)
        else:
            return token
        self.given.add(token)
        return token

    def env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env["QUORVEX_HOME"] = os.path.join(self.root, "home")
        env["TMPDIR"] = os.path.join(self.root, "tmp")
        os.makedirs(env["TMPDIR"])
        return env

    def run(self, watched):
        if watched is None:
            done = subprocess.run([EXE] + self.tokens, cwd=self.dir, env=self.env(),
                                  capture_output=True, text=True, timeout=WAIT_SECONDS)
            self.status, self.stdout, self.stderr = done.returncode, done.stdout, done.stderr
            return None
        inbox, done_folder = (os.path.join(self.dir, f) for f in watched)
        os.makedirs(inbox)
        self.given.add(watched[0])
        process = subprocess.Popen([EXE] + self.tokens, cwd=self.dir, env=self.env(),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            # Moved in whole, with an old modification time, as a file from elsewhere is.
            stage = os.path.join(self.root, "book.pdf")
            shutil.copy(BOOK, stage)
            os.utime(stage, (time.time() - 60, time.time() - 60))
            os.rename(stage, os.path.join(inbox, "book.pdf"))
            filed = os.path.join(done_folder, "book.pdf")
            deadline = time.monotonic() + WAIT_SECONDS
            while not os.path.exists(filed) and process.poll() is None:
                if time.monotonic() > deadline:
                    break
                time.sleep(0.1)
            fault = None if os.path.exists(filed) else "the fed book never reached done"
            open(os.path.join(inbox, "stop.die"), "w").close()
            self.stdout, self.stderr = process.communicate(timeout=WAIT_SECONDS)
            self.status = process.returncode
            return fault
        finally:
            if process.poll() is None:
                process.send_signal(signal.SIGKILL)
                process.wait()


def check(example):
    outcome = EXPECTED[example]
    root = tempfile.mkdtemp(prefix="quorvex-example-")
    try:
        run = Run(root, example)
        faults = [run.run(outcome.watched)]
        if run.status != outcome.status:
            faults.append("status %s, expected %d: %s" % (run.status, outcome.status,
                                                          run.stderr[-600:]))
        faults += [c(run) for c in outcome.checks]
        return [f for f in faults if f]
    except Exception as error:  # a check that cannot even look is a fault of the example
        return ["%s: %s" % (type(error).__name__, error)]
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    documents = [
        ("quorvexcl --help", help_examples()),
        ("the manual page", manual_examples()),
        ("README.md", markdown_examples(os.path.join(SOURCE, "README.md"), "Command line")),
        ("docs/guides/user-guide.md",
         markdown_examples(os.path.join(SOURCE, "docs/guides/user-guide.md"))),
        ("docs/guides/assistant-guide.md",
         markdown_examples(os.path.join(SOURCE, "docs/guides/assistant-guide.md"))),
    ]
    faults = []
    seen = {}
    for document, examples in documents:
        if not examples:
            faults.append("%s: no command example found (has its form changed?)" % document)
        for example in examples:
            example = " ".join(example.split())
            if example in PARTS:
                continue
            if example not in EXPECTED:
                faults.append("%s: %r has no expected outcome in %s" % (document, example,
                                                                        __file__))
                continue
            seen.setdefault(example, []).append(document)
    for example in EXPECTED:
        if example not in seen:
            faults.append("%r is in no document any more: take it out of EXPECTED" % example)
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = dict(zip(seen, pool.map(check, seen)))
    for example, found in results.items():
        for fault in found:
            faults.append("%r (%s): %s" % (example, ", ".join(seen[example]), fault))
    for fault in faults:
        print("FAIL: " + fault)
    print("%d command examples run, %d faults" % (len(seen), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
