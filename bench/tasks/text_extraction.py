"""Text extraction of every page: ours (range form, through its start) beside pdftotext and
mutool's text device, on the same file."""
import re

from benchlib import Task, Tool

_HEADER = re.compile(r"^Page (\d+)\r$", re.M)


def _check_ours(outdir, pages):
    """Every page has its header, in order, in a UTF-16LE file without a byte-order mark."""
    try:
        with open(outdir + "/text.txt", "rb") as f:
            data = f.read()
    except OSError as e:
        return "no output: %s" % e
    if data[:2] in (b"\xff\xfe", b"\xfe\xff"):
        return "byte-order mark written"
    if len(data) % 2:
        return "odd byte count"
    numbers = [int(n) for n in _HEADER.findall(data.decode("utf-16-le", errors="surrogatepass"))]
    if numbers != list(range(1, pages + 1)):
        return "page headers %d, expected %d" % (len(numbers), pages)
    return None


def tasks(ctx):
    out = []
    for pages, path in ctx.inputs:
        text = lambda outdir: ctx.check_text(outdir + "/text.txt")
        out.append(Task(
            name="text extraction", pages=pages,
            tools=[
                Tool("ours", [ctx.exe("bench_drive_text_extraction"), "{in}", "{out}/text.txt",
                              "1", str(pages)],
                     check=lambda outdir, n=pages: _check_ours(outdir, n)),
                # pdftotext: 11 s per run at 2340 pages; mutool: 11 s at 4680.
                Tool("pdftotext", ["pdftotext", "-q", "-enc", "UTF-8", "{in}", "{out}/text.txt"],
                     check=text, slow_above=200),
                Tool("mutool", ["mutool", "draw", "-q", "-F", "txt", "-o", "{out}/text.txt",
                                "{in}"],
                     check=text, slow_above=2340),
            ]))
    return out
