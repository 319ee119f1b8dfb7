/*
 * Holds the one copy of quorvexcl's switch texts: two tables of switch lines, the two groups that
 * name them with their guide headings and --help columns, and the description, path-limit and
 * exit-status sentences. CliSwitchGroups hands out the groups, actions first, as a span over a
 * static array, so the span stays valid for the program's life. Nothing is computed here. The
 * renderer wraps, escapes and tabulates these strings, so a change to any text reaches --help, the
 * manual page and the user guide at once.
 */
#include "apps/cli/manual/switch_text.h"

namespace {

// In the manual page, words starting with '-' and all-digit words are bold, and the rest are
// italic. So "-k" and "1" are bold, while "out/", "A-B" and "N" are italic, as what the user
// chooses.
constexpr CliSwitchLine kActions[] = {
    {"-i in.pdf -o out/ -k 1",
     "every page into its own file, named after the input: `in_1.pdf`, `in_2.pdf`, ..."},
    {"-i in.pdf -o out.pdf -r A-B",
     "pages A to B into the one file `out.pdf` (a file name, not a folder)"},
    {"-s in.pdf out.pdf A-B",
     "the same, as the whole command line, which takes no switch but `-h` (`-ne` and `-sh` go "
     "with `-r`)"},
    {"-i in.pdf -o out/ -c list.txt",
     "by a control file of page ranges and file names; without `-o` its names are full paths"},
    {"-i in.pdf -o out/ -m A-B", "by the bookmarks of levels A to B"},
    {"-i in.pdf -o out/ -x rules.crd", "by a coordinate file"},
    {"-t in.pdf rules.crd out/",
     "the same, as the whole command line, which takes no switch but `-h` (`-de`, `-ne`, `-sh`, "
     "`-n` and `-f` go with `-x`)"},
    {"-xx in.pdf out/",
     "by paper size, as the whole command line, which takes no switch but `-h`: a paper-size "
     "split cannot replace files or run in update mode"},
    {"-i in.pdf -o text.txt -ex",
     "the first page's text, as lines in reading order (UTF-16LE, no byte-order mark)"},
    {"-i in.pdf -o text.txt -pr A-B",
     "the text items of pages A to B, each with its position, under a `Page n` line per page "
     "(UTF-16LE)"},
    {"-i in.pdf -o text.txt -pa N", "the text items of page N under a count line (for developers)"},
    {"-w -k 1 -i input/ -o output/ -b busy/ -d done/ -e error/",
     "a watched folder splitting each PDF into single pages"},
    {"-wc rules.crd input/ output/ busy/ done/ error/",
     "a watched folder splitting each PDF by a coordinate file (may be repeated)"},
};

// Rows show in this order in all three forms. A text's backtick spans are never broken across
// --help lines.
constexpr CliSwitchLine kModifiers[] = {
    {"-n N", "numbers the files with at least N digits (`-k 1`, `-x`)"},
    {"-f N", "the first number; only with `-n`"},
    {"-de",
     "replaces files that were there before the run (`-k 1`, `-m`, `-x`); without it `_1`, `_2` "
     "... are added, and a name the run itself already wrote always gets the next one. A control "
     "file (`-c`) always replaces such files; a page range (`-r`) only in update mode (`-ne`), "
     "else an existing output file stops it with error 419"},
    {"-ne",
     "update mode: bookmarks, named destinations and links carried over and pointed at the right "
     "fragment"},
    {"-sh", "reads the source shared"},
    {"-ow", "watched folders replace fragments that are there"},
    {"-ns", "`-wc` writes the fragments straight into `output/`, no subfolder per input"},
    {"-h run.log",
     "quiet: no window and no dialog, for scripts; status log `run.log`. The whole command "
     "lines of `-s`, `-t` and `-xx` take it too, before or after them, and no other switch"},
    {"--help", "prints the switches and ends (also `-help`, `-?` and `/?`)"},
    {"--version", "prints the program's name and version and ends"},
};

// The columns decide where --help prints texts. For actions, "  -i in.pdf -o text.txt -pr A-B" is
// 31 characters, plus a 2-blank gap is 33, which is within 34, so its text stays beside it. "-wc
// rules.crd ..." is longer and goes on a line alone. For modifiers, "  -h run.log" is 12
// characters, and 12 + 2 = 14 fits column 14 exactly.
constexpr CliSwitchGroup kGroups[] = {
    {"Actions", "switches", "action", 34, kActions},
    {"Modifiers", "modifier", "effect", 14, kModifiers},
};

}  // namespace

// Filled from column 0 at the top of --help, and set as the manual page's DESCRIPTION section.
const char* const kCliDescription =
    "Splits a PDF as the switches say; without any it opens its window. A switch begins with "
    "`-` or `/`, in either case. Pages and bookmark levels count from 1. Modifiers go first: "
    "each `-wc` starts its watched folder as soon as it is read, with the modifiers given before "
    "it (one given after it is ignored, with a warning). Watched folders run until a file "
    "`stop.die` is put into an input folder: an idle watched folder looks for it every 3 "
    "seconds, and the program ends within 10 seconds after that.";

// In --help it starts the paragraph that ends with the exit status. In the manual page it is a
// paragraph of its own.
const char* const kCliPathLimit = "Paths have at most 259 bytes.";

// The sample error line is one backtick span, so Fill keeps it unbroken and moves it whole to a
// new line when it does not fit. The example 403 is 256 + 147, which is why its low 8 bits are
// 147.
const char* const kCliExitStatus =
    "0, or the first error number's low 8 bits (403 gives 147); a bad command line is 105. The "
    "whole number is in the status log and in the last line of standard error, which names the "
    "file that failed with the system's reason: the input, a control file (with the line), the "
    "coordinate file (with the line), the output, a coordinate split's text file or the status "
    "log, as in `quorvexcl: error 403: IO Error (output: out/in_7.pdf): No space left on "
    "device`; a watched folder's names its input in hand or its input folder; a text file cut "
    "short keeps its whole pages or lines. A text output that is a link writes its target and "
    "keeps the link; a FIFO, a device or `/dev/stdout` is written in place. An input, control or "
    "coordinate file that is a pipe is read whole (at most 1 GB). A stopped split is 104 when "
    "nothing failed before the stop (the first error decides, always): Ctrl+C or "
    "SIGTERM stops it cleanly, its finished fragments kept (with `-ne` a stop during the "
    "navigation update lets it finish when what is left of it ends within about a second at "
    "the split's own pace); a second publishes at once the fragments `-ne` still holds, without "
    "the jumps not yet updated; a third ends at once, leaves nothing half-written in the output "
    "folder, keeps the fragments still held as `kept-` files in the run's folder under "
    "`$TMPDIR` (jumps from the fragments published into them lead nowhere) and says where, its "
    "last line still the error line";

// kGroups has static storage, so the returned span never dangles.
std::span<const CliSwitchGroup> CliSwitchGroups() { return kGroups; }
