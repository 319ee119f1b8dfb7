// The switch dispatcher against a recorder in place of the engine's start functions.
#include "apps/cli/cli_switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/cli/cli_starts.h"
#include "engine/job/split_job.h"
#include "engine/split/page_range.h"
#include "tests/pdflib/errors/status_log_capture.h"
#include "tests/support/fixtures.h"

namespace switches_test {

// Each recorder below appends one line per call, so a test compares the calls the dispatcher made
// in their order; the fixture clears it before each test and each case loop clears it again.
std::vector<std::string> gCalls;
// What the Watch recorder hands back. The fixture sets it to 0 and one test sets kErrUnsuccessful,
// to see that a failing -wc group ends the dispatch.
ErrorNumber gWatchResult = 0;

// A null path shows as "(null)" and an empty one as nothing, so the two stay apart: the -w case
// records "watch (null)" for its coordinate file, while -XX records "share=0  out" with an empty
// one between the two blanks.
std::string S(const char* text) { return text == nullptr ? "(null)" : text; }
// Taking int64_t lets one helper print every int32_t and uint32_t field, and the enum arguments,
// as plain decimal.
std::string N(int64_t value) { return std::to_string(value); }

// Bookmark levels are recorded as given: -m 1-3 shows as "1-3", unlike page numbers, which the
// dispatcher counts from zero.
ErrorNumber Bookmarks(UIModule, UIWindow, const char* in, const char* out, int32_t low,
                      int32_t high, int32_t reserved, uint32_t over, uint32_t update) {
  gCalls.push_back("bookmarks " + S(in) + " " + S(out) + " " + N(low) + "-" + N(high) + " " +
                   N(reserved) + " over=" + N(over) + " update=" + N(update));
  return 0;
}
// first and last are pages from zero: -pr 2-4 is recorded as "1-3".
ErrorNumber TextRange(UIModule, UIWindow, const char* in, uint32_t share, const char* out,
                      int32_t first, int32_t last) {
  gCalls.push_back("textrange " + S(in) + " share=" + N(share) + " " + S(out) + " " + N(first) +
                   "-" + N(last));
  return 0;
}
// share is 1 only when -sh was given, as in the -pr case with -sh.
ErrorNumber Text(UIModule, UIWindow, const char* in, uint32_t share, const char* out) {
  gCalls.push_back("text " + S(in) + " share=" + N(share) + " " + S(out));
  return 0;
}
// Every field is recorded, so the defaults show. -t gives digits=0 and first=0, -x with -n 3 -f 5
// gives digits=3 and first=5, and -XX gives an empty coordinate path and paper=1.
ErrorNumber Coordinate(UIModule, UIWindow, const char* in, uint32_t share, const char* crd,
                       const char* out, int32_t digits, int32_t first, uint32_t paper,
                       uint32_t append, uint32_t over, uint32_t update) {
  gCalls.push_back("coordinate " + S(in) + " share=" + N(share) + " " + S(crd) + " " + S(out) +
                   " digits=" + N(digits) + " first=" + N(first) + " paper=" + N(paper) +
                   " append=" + N(append) + " over=" + N(over) + " update=" + N(update));
  return 0;
}
// The output sits in brackets so an empty one is visible: a control file with no -o records "[]".
ErrorNumber Control(UIModule, UIWindow, const char* in, uint32_t share, const char* control,
                    const char* out, uint32_t del, uint32_t append, uint32_t update) {
  gCalls.push_back("control " + S(in) + " share=" + N(share) + " " + S(control) + " [" + S(out) +
                   "] del=" + N(del) + " append=" + N(append) + " update=" + N(update));
  return 0;
}
// Returns gWatchResult, so a test can make one watched folder group fail and see the dispatch stop
// there.
ErrorNumber Watch(UIModule, UIWindow, const char* crd, const char* busy, const char* in,
                  const char* out, const char* done, const char* error, WatchMode mode,
                  uint32_t noSub, uint32_t reserved, NamingType naming, uint32_t update) {
  gCalls.push_back("watch " + S(crd) + " busy=" + S(busy) + " in=" + S(in) + " out=" + S(out) +
                   " done=" + S(done) + " error=" + S(error) + " mode=" + N(mode) +
                   " nosub=" + N(noSub) + " " + N(reserved) + " naming=" + N(naming) +
                   " update=" + N(update));
  return gWatchResult;
}
// The range arrives as a first page from zero and a count: -r 2-5 becomes first=1 count=4, and -s
// with 3-5 becomes first=2 count=3. The input sits in brackets so a 259-byte path shows where it
// ends.
ErrorNumber Range(const char* in, uint32_t share, const char* out, int32_t first, int32_t count,
                  UIModule, UIWindow, uint32_t update) {
  gCalls.push_back("range [" + S(in) + "] share=" + N(share) + " " + S(out) + " first=" +
                   N(first) + " count=" + N(count) + " update=" + N(update));
  return 0;
}
// The page is counted from zero: -pa 7 is recorded as page=6.
ErrorNumber Parse(UIModule, UIWindow, const char* in, uint32_t share, const char* out,
                  int32_t page) {
  gCalls.push_back("parse " + S(in) + " share=" + N(share) + " " + S(out) + " page=" + N(page));
  return 0;
}
// prefix is the output folder with the input's name joined to it: "out/" with "a.pdf" arrives as
// "out/a_".
ErrorNumber Pages(UIModule, UIWindow, const char* prefix, const char* in, uint32_t share,
                  int32_t digits, int32_t first, uint32_t append, uint32_t over,
                  uint32_t update) {
  gCalls.push_back("pages " + S(prefix) + " " + S(in) + " share=" + N(share) + " digits=" +
                   N(digits) + " first=" + N(first) + " append=" + N(append) + " over=" +
                   N(over) + " update=" + N(update));
  return 0;
}
// Hands back the value asked for. Each dispatch in these tests that has at least one token records
// "batch 1" before anything else.
int32_t Batch(int32_t value) {
  gCalls.push_back("batch " + N(value));
  return value;
}

// Puts the recorders in place of the engine's start functions for the life of each test, silences
// the run and captures the status log, so a test reads both the calls and the log text.
class SwitchesTest : public ::testing::Test {
 protected:
  // CliSetStarts returns the table it replaces; old_ is declared first, so it holds that table
  // before the other members are built.
  SwitchesTest()
      : old_(CliSetStarts(CliStartTable{&Bookmarks, &TextRange, &Text, &Coordinate, &Control,
                                        &Watch, &Range, &Parse, &Pages, &Batch})) {
    gCalls.clear();
    gWatchResult = 0;
  }
  // Puts the engine's own table back, so a test outside this fixture never reaches a recorder.
  ~SwitchesTest() override { CliSetStarts(old_); }

  // Dispatches the tokens; the calls made, batch mode's first.
  ErrorNumber Dispatch(const std::vector<std::string>& tokens, std::string* input = nullptr) {
    // The c_str pointers stay valid because tokens outlives the call.
    std::vector<const char*> list;
    for (const auto& token : tokens) list.push_back(token.c_str());
    // One empty string past the count, which is passed without it, so reading one token beyond the
    // last finds an empty string.
    list.push_back("");
    return ParseCommandLineSwitches(list.data(), static_cast<int>(tokens.size()), nullptr,
                                    nullptr, input);
  }

  // The table the constructor replaced, restored by the destructor.
  CliStartTable old_;
  testsupport::SilentModeScope silent_{1};
  // Tests take its size before a dispatch and read only what comes after, so each case sees its
  // own text alone.
  StatusLogCapture log_;
};

// The tokens of one command line and the one action call they must start.
struct ActionCase {
  std::vector<std::string> tokens;
  std::string call;
};

TEST_F(SwitchesTest, PrecedenceChoosesOneActionWithPagesFromZero) {
  // A switch also picks defaults. Pages start at first=1 with no -f, and "-f x" leaves it there,
  // while -t starts coordinates at 0. "-Dex" reads as -de and gives over=1, and -n 4 gives
  // digits=4. In the fourth case -x wins over -c.
  const ActionCase cases[] = {
      // The bookmark split wins over everything after it.
      {{"-i", "a.pdf", "-o", "out/", "-m", "1-3", "-c", "ctl.txt", "-de", "-ne"},
       "bookmarks a.pdf out/ 1-3 1 over=1 update=1"},
      {{"-i", "a.pdf", "-o", "t.txt", "-pr", "2-4", "-ex", "-sh"},
       "textrange a.pdf share=1 t.txt 1-3"},
      {{"-ex", "-i", "a.pdf", "-o", "t.txt", "-x", "r.crd"}, "text a.pdf share=0 t.txt"},
      {{"-x", "r.crd", "-i", "a.pdf", "-o", "o", "-n", "3", "-f", "5", "-c", "ctl"},
       "coordinate a.pdf share=0 r.crd o digits=3 first=5 paper=0 append=1 over=0 update=0"},
      // The control file needs no output folder: its names are then full paths.
      {{"-c", "ctl.txt", "-i", "a.pdf", "-w"},
       "control a.pdf share=0 ctl.txt [] del=1 append=1 update=0"},
      {{"-w", "-k", "1", "-i", "in", "-o", "out", "-b", "b", "-d", "d", "-e", "e", "-ow", "-ns"},
       "watch (null) busy=b in=in out=out done=d error=e mode=301 nosub=1 1 naming=2 update=0"},
      // -m 0-0 starts no bookmark split.
      {{"-r", "2-5", "-m", "0-0", "-i", "a.pdf", "-o", "p.pdf"},
       "range [a.pdf] share=0 p.pdf first=1 count=4 update=0"},
      {{"-r", "2-5", "-k", "1", "-i", "a.pdf", "-o", "out/"},
       "pages out/a_ a.pdf share=0 digits=0 first=1 append=1 over=0 update=0"},
      {{"-pa", "7", "-i", "a.pdf", "-o", "p.txt"}, "parse a.pdf share=0 p.txt page=6"},
      {{"-s", "a.pdf", "b.pdf", "3-5"}, "range [a.pdf] share=0 b.pdf first=2 count=3 update=0"},
      {{"-t", "a.pdf", "r.crd", "out"},
       "coordinate a.pdf share=0 r.crd out digits=0 first=0 paper=0 append=1 over=0 update=0"},
      {{"-XX", "a.pdf", "out"},
       "coordinate a.pdf share=0  out digits=0 first=0 paper=1 append=1 over=0 update=0"},
      // Switch letters in either case, '/' for '-', further letters after two ignored.
      {{"/I", "a.pdf", "-O", "out/", "-K", "1", "/DE"},
       "pages out/a_ a.pdf share=0 digits=0 first=1 append=1 over=1 update=0"},
      {{"-i", "a.pdf", "-o", "out/", "-k", "1", "-Dex", "-f", "x", "-n", "4"},
       "pages out/a_ a.pdf share=0 digits=4 first=1 append=1 over=1 update=0"},
      // A path of 259 bytes, the most a job takes.
      {{"-s", std::string(259, 'a'), "b.pdf", "1-1"},
       "range [" + std::string(259, 'a') + "] share=0 b.pdf first=0 count=1 update=0"},
  };
  // Each line must start exactly two calls, batch mode's and the one action's, with nothing after.
  for (const ActionCase& c : cases) {
    gCalls.clear();
    EXPECT_EQ(Dispatch(c.tokens), 0u) << c.call;
    ASSERT_EQ(gCalls.size(), 2u) << c.call;
    EXPECT_EQ(gCalls[0], "batch 1");
    EXPECT_EQ(gCalls[1], c.call);
  }
}

// The input's name is joined only when the output ends in a separator or is "." or "..". A ".pdf"
// of any case is replaced by '_' (a.PDF gives a_), another name is kept whole (notes.txt), and any
// other output is left as it is.
TEST_F(SwitchesTest, OutputFolderGetsTheInputsName) {
  struct Case {
    const char* output;
    const char* input;
    const char* prefix;
  };
  const Case cases[] = {
      {"out/", "a.PDF", "out/a_"},
      {"out\\", "dir\\b.pdf", "out\\b_"},
      {"out/", "/home/x/c.pdf", "out/c_"},
      {"out/", "notes.txt", "out/notes.txt"},
      {"out/frag", "a.pdf", "out/frag"},
      {"", "a.pdf", ""},
      // "." and ".." are folders, never the start of a hidden name.
      {".", "dir/a.pdf", "./a_"},
      {"..", "a.pdf", "../a_"},
      {"out/.", "a.pdf", "out/./a_"},
      {"out\\..", "a.pdf", "out\\../a_"},
      {"out/.x", "a.pdf", "out/.x"},
      {"...", "a.pdf", "..."},
  };
  for (const Case& c : cases) {
    // Changed in place.
    std::string output = c.output;
    AppendInputNameToOutputFolder(&output, c.input);
    EXPECT_EQ(output, c.prefix) << c.output << " " << c.input;
  }
}

// Each -wc group starts as soon as its six values are read. The -ne read between the two groups
// gives the second update=1 and leaves the first at 0, and the -ow read before both reaches each
// group.
TEST_F(SwitchesTest, SeveralWatchedFoldersStartWhileReading) {
  EXPECT_EQ(Dispatch({"-ow", "-wc", "c1", "i1", "o1", "b1", "d1", "e1", "-ne", "-wc", "c2", "i2",
                      "o2", "b2", "d2", "e2"}),
            0u);
  ASSERT_EQ(gCalls.size(), 3u);
  EXPECT_EQ(gCalls[1], "watch c1 busy=b1 in=i1 out=o1 done=d1 error=e1 mode=303 nosub=0 1 "
                       "naming=2 update=0");
  EXPECT_EQ(gCalls[2], "watch c2 busy=b2 in=i2 out=o2 done=d2 error=e2 mode=303 nosub=0 1 "
                       "naming=2 update=1");
  // A failing group ends the dispatch with its result.
  gCalls.clear();
  // Now every watch fails, so the first group's result ends the dispatch.
  gWatchResult = kErrUnsuccessful;
  EXPECT_EQ(Dispatch({"-wc", "c1", "i1", "o1", "b1", "d1", "e1", "-wc", "c2", "i2", "o2", "b2",
                      "d2", "e2"}),
            kErrUnsuccessful);
  // batch and the first watch only: the second group never starts.
  EXPECT_EQ(gCalls.size(), 2u);
}

// A -wc group starts at once with the modifiers read before it; one read after the last group
// that nothing else takes is named in one warning line.
TEST_F(SwitchesTest, AModifierAfterTheLastWatchedFolderIsIgnoredWithAWarning) {
  // One -wc group; line puts the given tokens before and after it.
  const std::vector<std::string> group{"-wc", "c", "i", "o", "b", "d", "e"};
  auto line = [&](std::vector<std::string> before, std::vector<std::string> after) {
    before.insert(before.end(), group.begin(), group.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
  };
  struct Case {
    std::vector<std::string> tokens;
    std::vector<std::string> ignored;
  };
  // Only modifiers that no later -wc or -w takes are named, each on its own line, in the order
  // read.
  const Case cases[] = {
      {line({}, {"-ne", "-ow", "/NS"}), {"-ne", "-ow", "/NS"}},
      {line({"-ne", "-ow", "-ns"}, {}), {}},
      {line({}, line({"-ne"}, {})), {}},  // the second group takes it
      {line({}, {"-ne", "-w", "-k", "1", "-i", "in", "-o", "o", "-b", "b", "-d", "d", "-e", "e"}),
       {}},  // so does the -w watched folder
  };
  for (const Case& c : cases) {
    // The log's size before this case, so only its own warnings are compared.
    const size_t before = log_.Content().size();
    EXPECT_EQ(Dispatch(c.tokens), 0u);
    const std::string log = log_.Content().substr(before);
    std::string expected;
    // No warning gives an empty expected text, so any stray line fails the case.
    for (const std::string& token : c.ignored) {
      expected += "\r\nWarning: " + token +
                  " after -wc is ignored: a -wc watched folder takes only the modifiers given "
                  "before it\r\n";
    }
    EXPECT_EQ(log, expected) << c.tokens.size();
  }
}

// One refused command line and the text its report must hold.
struct ErrorCase {
  std::vector<std::string> tokens;
  std::string text;  // the report's text and detail as the log holds them
};

// Every refused line returns kErrBadCommandLine (the log shows 105), logs the report with its
// detail, and makes no start call but batch mode's.
TEST_F(SwitchesTest, CommandLineErrorsAreReportedAs105AndStartNothing) {
  // A job's fields hold paths of 259 bytes; the status log's path only has to fit its buffer.
  const std::string longPath(260, 'x');
  const std::string longValue(560, 'x');
  // A folder that exists, named without a trailing separator, is still refused as a page range's
  // output.
  const testsupport::TempDir folder;
  // The log puts two blanks between a report's text and its detail.
  const std::string folderText = std::string(kTextRangeNeedsFileName) + "  ";
  // In the -s advice with "it's.pdf", a name with a quote is quoted for the shell as
  // 'it'\''s.pdf'. In the -t case with "-rules.crd", a name starting with '-' is written as
  // "./-rules.crd", so it is not read as a switch.
  const ErrorCase cases[] = {
      {{"-q"}, "Unrecognized command line switch  -q"},
      {{"-hold.pdf", "x"}, "Unrecognized command line switch  -hold.pdf"},
      {{"-ey"}, "Unrecognized command line switch  -ey"},
      {{"-"}, "Unrecognized command line switch  -"},
      {{"a.pdf"}, "switch must start with - or /  a.pdf"},
      {{""}, "switch must start with - or /  "},
      {{"-m", "3-1"}, "bookmark levels are inverted (first number cannot be bigger than the "
                      "second).  3-1"},
      {{"-m", "x"}, "Bad bookmark level range  x"},
      {{"-r", "x"}, "Bad page range  x"},
      {{"-r", "5-2"}, "page range is inverted (first number cannot be bigger than the second)."
                      "  5-2"},
      {{"-pa", "x"}, "Bad page number to parse  x"},
      {{"-pr", "3"}, "Bad page numbers to debug parse  3"},
      {{"-s", "a", "b", "5-2"}, "Bad page range (second number must not be smaller than first "
                                "number).  5-2"},
      {{"-s", "a", "b", "x"}, "Bad page range  x"},
      {{"-s", "a", "b"}, "This outdated -s flag must be followed by input filename, output "
                         "filename, and page range"},
      // The form and its range are right: what follows them is named.
      // The advice names the user's own files and range.
      {{"-s", "book.pdf", "part.pdf", "12-20", "more.pdf", "-h", "log"},
       "The outdated -s flag takes nothing after its page range (for other switches use -i "
       "book.pdf -o part.pdf -r 12-20)  more.pdf"},
      {{"-t", "book.pdf", "r.crd", "out dir/", "/dev/x"},
       "The -t flag takes nothing after its destination folder (for other switches use -i "
       "book.pdf -o 'out dir/' -x r.crd)  /dev/x"},
      {{"-t", "a", "b"}, "-T flag is missing some parameters.  It expects -t sourcepath "
                         "coordinatefilepath destpath."},
      {{"-xx", "a"}, "-XX flag is missing some parameters.  It expects -XX sourcepath "
                     "destfolderpath."},
      {{"-xx", "a", "b", "c"}, "The -xx flag takes nothing after its destination folder  c"},
      // The whole-line forms take no switch but -h: one given before them or after their values
      // is named, with the -i/-o form that takes it.
      {{"-ne", "-s", "book.pdf", "part.pdf", "12-20"},
       "The outdated -s flag is a whole command line and takes no switch but -h: for -ne write "
       "-ne -i book.pdf -o part.pdf -r 12-20  -ne"},
      {{"-s", "book.pdf", "it's.pdf", "12-20", "-SH"},
       "for -sh write -sh -i book.pdf -o 'it'\\''s.pdf' -r 12-20  -SH"},
      // A range that does not read, and values not given, stay placeholders.
      {{"-s", "in.pdf", "out.pdf", "x", "-ne"}, "for -ne write -ne -i in.pdf -o out.pdf -r A-B"},
      {{"-de", "-s", "book.pdf", "part.pdf", "1-2"},
       "a page range replaces its file only in update mode: write -ne -i book.pdf -o part.pdf -r "
       "1-2  -de"},
      {{"-s", "in.pdf", "out.pdf", "1-2", "-n", "3"},
       "(-i in.pdf -o out.pdf -r 1-2 takes -ne and -sh)  -n"},
      {{"-de", "-t", "book.pdf", "r.crd", "out/"},
       "The -t flag is a whole command line and takes no switch but -h: for -de write -de -i "
       "book.pdf -o out/ -x r.crd  -de"},
      {{"-t", "in.pdf", "r.crd", "out/", "/de", "-h", "log"},
       "for -de write -de -i in.pdf -o out/ -x r.crd  /de"},
      {{"-h", "log", "-n", "3", "-t", "in.pdf", "-rules.crd", "out/"},
       "for -n write -n N -i in.pdf -o out/ -x ./-rules.crd  -n"},
      {{"-ow", "-t", "in.pdf", "r.crd"},
       "(-i in.pdf -o out/ -x r.crd takes -de, -ne, -sh, -n and -f)  -ow"},
      {{"-de", "-xx", "in.pdf", "out/"},
       "The -xx flag is a whole command line and takes no switch but -h: a paper-size split "
       "cannot replace files or run in update mode, and has no -i/-o form  -de"},
      {{"-ne", "-xx", "a"}, "a paper-size split cannot replace files or run in update mode"},
      {{"-xx", "a", "b", "-ne"}, "a paper-size split cannot replace files or run in update mode"},
      {{"-h", "log", "-t", "a", "b"}, "-T flag is missing some parameters."},
      {{"-s", "a", "b", "x", "-h", "log"}, "Bad page range  x"},
      {{"-xx", "a", "b", "-h", longValue},
       "command line value is too long (at most 559 bytes)  -h"},
      // A page range is one file: an output that names a folder is refused before anything is
      // made.
      {{"-s", "a.pdf", "nd/", "1-2"}, std::string(kTextRangeNeedsFileName) + "  nd/"},
      {{"-s", "a.pdf", "nd\\", "1-2"}, std::string(kTextRangeNeedsFileName) + "  nd\\"},
      {{"-r", "1-2", "-i", "a.pdf", "-o", "nd/"}, std::string(kTextRangeNeedsFileName) + "  nd/"},
      {{"-s", "a.pdf", "nd/.", "1-2"}, folderText + "nd/."},
      {{"-s", "a.pdf", "nd/./", "1-2"}, folderText + "nd/./"},
      {{"-r", "1-2", "-i", "a.pdf", "-o", "nd/.."}, folderText + "nd/.."},
      {{"-r", "1-2", "-i", "a.pdf", "-o", folder.path()}, folderText + folder.path()},
      {{"-wc", "a", "b", "c", "d", "e"}, "-wc flag must be followed by"},
      {{"-i", longPath, "-o", "out/", "-k", "1"},
       "command line path is too long (at most 259 bytes)  -i"},
      {{"-c", longPath, "-i", "a.pdf"}, "command line path is too long (at most 259 bytes)  -c"},
      {{"-e", longPath}, "command line path is too long (at most 259 bytes)  -e"},
      {{"-s", "a.pdf", longPath, "1-2"},
       "command line path is too long (at most 259 bytes)  " + longPath},
      {{"-wc", "r.crd", "in", "out", "busy", longPath, "error"},
       "command line path is too long (at most 259 bytes)  " + longPath},
      {{"-h", longValue, "-i", "a.pdf"}, "command line value is too long (at most 559 bytes)  -h"},
      {{"-m", "1-2"}, "Must specify -i flag"},
      {{"-m", "1-2", "-i", "a"}, "Must specify -o flag"},
      // A page range needs a file to read and a file to write, named or given empty.
      {{"-r", "2-5", "-o", "p.pdf"}, "Must specify -i flag"},
      {{"-r", "2-5", "-i", "", "-o", "p.pdf"}, "Must specify -i flag"},
      {{"-r", "2-5", "-i", "a.pdf"}, "Must specify -o flag"},
      {{"-r", "2-5", "-i", "a.pdf", "-o", ""}, "Must specify -o flag"},
      {{"-w", "-k", "1", "-i", "a", "-o", "b"}, "Must specify -b flag"},
      {{"-w", "-k", "1", "-i", "a", "-o", "b", "-b", "c"}, "Must specify -d flag"},
      {{"-w", "-k", "1", "-i", "a", "-o", "b", "-b", "c", "-d", "d"}, "Must specify -e flag"},
      {{"-w", "-i", "a", "-o", "b", "-b", "c", "-d", "d", "-e", "e", "-k", "2"},
       "-w watched folder flag only works with -k 1 flag"},
      {{"-w", "-i", "a", "-o", "b", "-b", "c", "-d", "d", "-e", "e"},
       "-w watched folder flag only works with -k 1 flag"},
      {{"-k", "2", "-i", "a", "-o", "b"}, "-k flag only supports chunk size of 1 (-k 1)"},
      {{"-k", "1", "-o", "b", "-i"}, "Must specify -i flag"},  // a value switch standing last
      {{"-ne"}, "no action switches were given"},
  };
  // Each case clears the calls and reads only its own part of the log.
  for (const ErrorCase& c : cases) {
    gCalls.clear();
    const size_t before = log_.Content().size();
    EXPECT_EQ(Dispatch(c.tokens), kErrBadCommandLine) << c.text;
    // batch mode still starts, but no action does.
    EXPECT_EQ(gCalls, std::vector<std::string>{"batch 1"}) << c.text;
    const std::string report = log_.Content().substr(before);
    // The report's heading and its number, then the case's own text.
    EXPECT_NE(report.find("Bad command line. (105)"), std::string::npos) << report;
    EXPECT_NE(report.find(c.text), std::string::npos) << "missing: " << c.text << "\n" << report;
  }
}

// -h before or after -s, -t or -xx: the form runs quietly, its status log opened first.
TEST_F(SwitchesTest, WholeLineFormsTakeTheStatusLogBeforeOrAfterThem) {
  // The captured log's own path, so a form that opens it writes its heading where log_ reads.
  const std::string logPath = log_.path();
  const std::string range = "range [a.pdf] share=0 b.pdf first=2 count=3 update=0";
  const std::string coordinate =
      "coordinate a.pdf share=0 r.crd out digits=0 first=0 paper=0 append=1 over=0 update=0";
  const std::string paper =
      "coordinate a.pdf share=0  out digits=0 first=0 paper=1 append=1 over=0 update=0";
  // The last case opens an empty -h first and then the real one, and the form still runs and
  // writes its heading to the captured log.
  const ActionCase cases[] = {
      {{"-h", logPath, "-xx", "a.pdf", "out"}, paper},
      {{"-xx", "a.pdf", "out", "-h", logPath}, paper},
      {{"-s", "a.pdf", "b.pdf", "3-5", "/H", logPath}, range},
      {{"-H", logPath, "-t", "a.pdf", "r.crd", "out"}, coordinate},
      {{"-h", "", "-t", "a.pdf", "r.crd", "out", "-h", logPath}, coordinate},
  };
  for (const ActionCase& c : cases) {
    gCalls.clear();
    const size_t before = log_.Content().size();
    EXPECT_EQ(Dispatch(c.tokens), 0u) << c.call;
    EXPECT_EQ(gCalls, (std::vector<std::string>{"batch 1", c.call}));
    // The status log's heading comes first, before anything the form reports.
    EXPECT_EQ(log_.Content().substr(before).rfind("VORN Quorvex status log\r\n", 0), 0u)
        << c.call;
  }
}

// The PDF that the started action reads, for the program's last line when the run fails; none
// for watched folders and command lines that start nothing.
TEST_F(SwitchesTest, TellsTheInputOfTheActionItStarted) {
  // The input the dispatcher hands back for the last line, or "(none)" when it never writes it.
  struct Case {
    std::vector<std::string> tokens;
    std::string input;
  };
  const Case cases[] = {
      {{"-i", "a.pdf", "-o", "out/", "-k", "1"}, "a.pdf"},
      {{"-i", "a.pdf", "-o", "out/", "-m", "1-2"}, "a.pdf"},
      {{"-c", "ctl.txt", "-i", "a.pdf"}, "a.pdf"},
      {{"-i", "a.pdf", "-o", "t.txt", "-ex"}, "a.pdf"},
      {{"-i", "a.pdf", "-o", "t.txt", "-pr", "1-2"}, "a.pdf"},
      {{"-i", "a.pdf", "-o", "t.txt", "-pa", "1"}, "a.pdf"},
      {{"-i", "a.pdf", "-o", "out/", "-x", "r.crd"}, "a.pdf"},
      {{"-r", "1-2", "-i", "a.pdf", "-o", "b.pdf"}, "a.pdf"},
      {{"-r", "1-2", "-o", "b.pdf"}, "(none)"},  // refused: no -i
      {{"-s", "s.pdf", "b.pdf", "1-2"}, "s.pdf"},
      {{"-t", "t.pdf", "r.crd", "out"}, "t.pdf"},
      {{"-xx", "x.pdf", "out"}, "x.pdf"},
      {{"-wc", "c", "i", "o", "b", "d", "e"}, "(none)"},
      {{"-w", "-k", "1", "-i", "in", "-o", "o", "-b", "b", "-d", "d", "-e", "e"}, "(none)"},
      {{"-i", "a.pdf", "-k", "1"}, "(none)"},  // refused: no -o
  };
  for (const Case& c : cases) {
    // Left at "(none)" when the dispatcher writes nothing, as for watched folders and refused
    // lines.
    std::string input = "(none)";
    Dispatch(c.tokens, &input);
    EXPECT_EQ(input, c.input) << c.tokens[0] << " " << c.tokens[1];
  }
}

// With no token not even batch mode starts, and the result is 0.
TEST_F(SwitchesTest, NoTokenDoesNothing) {
  EXPECT_EQ(Dispatch({}), 0u);
  EXPECT_TRUE(gCalls.empty());
}

// Returns how many numbers were read. A leading '+' or '-' and leading blanks are taken. A number
// past 32 bits stops the scan and leaves its field untouched: "1-4294967296" reads 1 and leaves
// second at 0. "1,5" stops at the comma whatever the locale.
TEST(CliScanTest, NumbersReadWithoutLocaleAndWithin32Bits) {
  struct Case {
    const char* text;
    int read;
    int32_t first, second;
  };
  const Case cases[] = {
      {"3-5", 2, 3, 5},          {" 7", 1, 7, 0},          {"3-x", 1, 3, 0},
      {"x", 0, 0, 0},            {"", 0, 0, 0},            {"-4--2", 2, -4, -2},
      {"2147483647", 1, 2147483647, 0}, {"-2147483648", 1, INT32_MIN, 0},
      {"2147483648", 0, 0, 0},   {"99999999999999999999", 0, 0, 0},
      {"1-4294967296", 1, 1, 0}, {"+6-7", 2, 6, 7},        {"1,5", 1, 1, 0},
  };
  for (const Case& c : cases) {
    // Both start at 0 so an unread field shows as 0.
    int32_t first = 0, second = 0;
    EXPECT_EQ(CliScanNumbers(c.text, &first, &second), c.read) << c.text;
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(second, c.second) << c.text;
  }
}

// "-h" at the start of a token counts even with more after it (-hold.pdf), but "/h" only as the
// whole token, so /home/x and /hx stay paths.
TEST(CliScanTest, QuietScanTakesDashHAnywhereButSlashHWhole) {
  struct Case {
    const char* token;
    int quiet;
  };
  const Case cases[] = {
      {"-h", 1},     {"-H", 1}, {"-hold.pdf", 1}, {"/h", 1},   {"/H", 1},
      {"/home/x", 0}, {"/hx", 0}, {"x-h", 0},      {"-xh", 0},  {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CliIsQuietToken(c.token), c.quiet) << c.token;
}

}  // namespace switches_test
