#include "apps/cli/cli_usage.h"


namespace {

constexpr const char* kUsage =
    "Usage: quorvexcl [SWITCH [VALUE]]...\n"
    "Splits a PDF as the switches say; without any it opens its window. A switch begins with\n"
    "- or /, in either case. Pages and bookmark levels count from 1.\n"
    "\n"
    "Actions:\n"
    "  -i IN.pdf -o OUT/ -k 1          every page into its own file: OUT/IN_1.pdf, ...\n"
    "  -i IN.pdf -o OUT.pdf -r A-B     pages A to B into one file\n"
    "  -s IN.pdf OUT.pdf A-B           the same, as the whole command line\n"
    "  -i IN.pdf -o OUT/ -c LIST.txt   by a control file (without -o its names are full paths)\n"
    "  -i IN.pdf -o OUT/ -m A-B        by the bookmarks of levels A to B\n"
    "  -i IN.pdf -o OUT/ -x RULES.crd  by a coordinate file\n"
    "  -t IN.pdf RULES.crd OUT/        the same, as the whole command line\n"
    "  -xx IN.pdf OUT/                 by paper size, as the whole command line\n"
    "  -i IN.pdf -o TEXT.txt -ex       the first page's text, as lines (UTF-16LE)\n"
    "  -i IN.pdf -o TEXT.txt -pr A-B   the text items of pages A to B with their positions\n"
    "  -i IN.pdf -o TEXT.txt -pa N     the text items of page N with their count (developers)\n"
    "  -w -k 1 -i IN/ -o OUT/ -b BUSY/ -d DONE/ -e ERROR/\n"
    "                                  watch IN/ and split each PDF into single pages\n"
    "  -wc RULES.crd IN/ OUT/ BUSY/ DONE/ ERROR/\n"
    "                                  watch IN/ and split by a coordinate file (repeatable)\n"
    "\n"
    "Modifiers:\n"
    "  -n N      number the files with at least N digits (-k 1, -x)\n"
    "  -f N      the first number (only with -n)\n"
    "  -de       replace files from before the run (-k 1, -m, -x, -t, -xx)\n"
    "  -ne       update mode: bookmarks, named destinations and links carried over\n"
    "  -sh       read the source shared\n"
    "  -ow       watched folders replace fragments that are there\n"
    "  -ns       -wc writes the fragments into OUT/, no subfolder per input\n"
    "  -h LOG    quiet: no window and no dialog (use it in scripts); status log LOG\n"
    "  --help    this text (also -help, -? and /?)\n"
    "  --version the program's name and version\n"
    "\n"
    "Paths have at most 259 bytes. Exit status: 0, or the first error number's low 8 bits\n"
    "(the whole number is on standard error and in the status log).\n";

}  // namespace

std::string CliUsageText(const std::string& guideLine) { return kUsage + guideLine; }
