// Files as other programs write them, split into single pages as a new user would: every valid
// file splits into pages that an independent checker accepts and that show their source page's
// text; every file the library cannot read is refused with exactly one report and no output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/split/bookmarks.h"
#include "engine/split/split_pages.h"
#include "pdflib/xref/trailer.h"
#include "tests/engine/split/split_fixture.h"
#include "tests/support/pikepdf_script_parts.h"

namespace real_world_test {

using splittest::Count;
using splittest::FilesIn;
using splittest::Quoted;

using splittest::Fixture;

int QpdfCheck(const std::string& path) {
  return doctest::RunCommand("qpdf --check " + Quoted(path) + " >/dev/null");
}

class RealWorldSplit : public splittest::SplitTest {
 protected:
  void SetUp() override {
    splittest::SplitTest::SetUp();
    gFirstErrorCode.store(0);
  }
  // The single-page split of the whole file as a front end starts it; the job's result.
  ErrorNumber Split(const std::string& source, uint32_t updateMode = 0) {
    splittest::StartsWaitScope wait;
    return SplitIntoPagesStart(nullptr, nullptr, (Out() + "/p.pdf").c_str(), source.c_str(), 0,
                               3, 1, 1, 0, updateMode);
  }
  // The bookmark split at every level.
  ErrorNumber SplitByBookmarks(const std::string& source) {
    splittest::StartsWaitScope wait;
    return SplitByBookmarkStart(nullptr, nullptr, source.c_str(), Out().c_str(), 1, 9999, 1, 0,
                                0);
  }
  std::string Log() const { return reports_->Text(); }
  // An empty output folder for the next case of a table; where the status log stands.
  size_t NextCase() {
    std::filesystem::remove_all(Out());
    std::filesystem::create_directories(Out());
    return Log().size();
  }
};

struct ValidCase {
  const char* file;
  size_t pages;
  const char* warning;  // a text the status log must show once per page, or null
  // The pages' text when pdftotext reads the source otherwise than it is meant (it takes a
  // /Length that runs into the next object at its word); empty: pdftotext's text of the source.
  std::vector<std::string> texts = {};
};

TEST_F(RealWorldSplit, ValidFilesSplitIntoCheckedPages) {
  if (!doctest::HaveTool("qpdf") || !doctest::HaveTool("pdftotext")) {
    GTEST_SKIP() << "qpdf or pdftotext is missing";
  }
  const ValidCase cases[] = {
      {"no-resources.pdf", 4, nullptr},
      {"openaction-name.pdf", 2, nullptr},
      {"openaction-integer.pdf", 1, "Warning: The document's open action could not be copied"},
      {"xref-19-byte-entries.pdf", 2, nullptr},
      {"xref-padded-entries.pdf", 2, nullptr},
      {"unlisted-and-free-references.pdf", 1, nullptr},
      {"stream-lengths.pdf", 4, nullptr,
       {"No length\n", "Too long\n", "Too short\n", "Free length\n"}},
      {"combined-19-byte-no-length.pdf", 2, nullptr},
      {"combined-padded-no-resources.pdf", 2, nullptr},
      {"reference-across-lines.pdf", 3, nullptr},
      {"xref-irregular-entries.pdf", 2, nullptr},
      {"xref-entry-with-text.pdf", 2, nullptr},
      {"reference-comments.pdf", 2, nullptr},
      {"xref-size-too-small.pdf", 1, nullptr},
      {"xref-root-beyond-size.pdf", 1, nullptr},
      {"xref-size-updated-sections.pdf", 1, nullptr},
      {"content-delimiters.pdf", 6, nullptr},
      {"name-high-bytes.pdf", 1, nullptr},
      {"sparse-object-number.pdf", 1, nullptr},
      {"sparse-object-number-honest-size.pdf", 1, nullptr},
      {"one-entry-per-block.pdf", 1, nullptr},
      {"range-end-reals.pdf", 1, nullptr},
      {"type3-fine-font-matrix.pdf", 1, nullptr},
  };
  for (const ValidCase& c : cases) {
    SCOPED_TRACE(c.file);
    const size_t logBefore = NextCase();
    const std::string source = Fixture(c.file);
    const std::vector<std::string> texts =
        c.texts.empty() ? splittest::PageTexts(source) : c.texts;
    ASSERT_EQ(texts.size(), c.pages);
    ASSERT_EQ(Split(source), 0u);
    const std::string log = Log().substr(logBefore);
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    if (c.warning != nullptr) {
      EXPECT_EQ(Count(log, c.warning), c.pages) << log;  // once per fragment
    }
    const std::vector<std::string> files = FilesIn(Out());
    ASSERT_EQ(files.size(), c.pages);
    for (size_t k = 0; k < files.size(); ++k) {
      const std::string path = Out() + "/" + files[k];
      EXPECT_EQ(QpdfCheck(path), 0) << files[k];
      const std::vector<std::string> text = splittest::PageTexts(path);
      ASSERT_EQ(text.size(), 1u) << files[k];
      EXPECT_EQ(text[0], texts[k]) << files[k];
    }
  }
  EXPECT_EQ(GetFirstErrorCode(), 0u);
}

// A trailer /Size below the numbers the table lists: the objects beyond it (the page's font and
// contents) are in the fragment, not left out of it.
TEST_F(RealWorldSplit, ObjectsBeyondTheTrailerSizeAreInTheFragment) {
  ASSERT_EQ(Split(Fixture("xref-size-too-small.pdf")), 0u);
  const std::string fragment = testsupport::ReadFile(Out() + "/p001.pdf");
  EXPECT_NE(fragment.find("/BaseFont /Helvetica"), std::string::npos) << fragment;
  EXPECT_NE(fragment.find("(Beyond size) Tj"), std::string::npos) << fragment;
}

// A Type 3 font of 2048 units per em: its /FontMatrix of 1/2048 keeps its value in the
// fragment, also when update mode reads the fragment and saves it again (written with four
// decimals it was 0.0005: every glyph 2.4 % larger and the text after them moved).
TEST_F(RealWorldSplit, AFineFontMatrixKeepsItsValue) {
  const bool pikepdf = doctest::RunCommand("/usr/bin/python3 -c 'import pikepdf'") == 0;
  for (uint32_t update : {0u, 1u}) {
    SCOPED_TRACE(update);
    NextCase();
    ASSERT_EQ(Split(Fixture("type3-fine-font-matrix.pdf"), update), 0u);
    const std::string path = Out() + "/p001.pdf";
    EXPECT_NE(testsupport::ReadFile(path).find("/FontMatrix [ 0.00049 0 0 -0.00049 0 0 ]"),
              std::string::npos);
    if (!pikepdf) continue;
    // An independent reader's values lie within half a 16.16 unit of the source's.
    std::string output;
    EXPECT_EQ(doctest::RunCommand(
                  "/usr/bin/python3 -c \"import pikepdf, sys\n"
                  "pdf = pikepdf.open(sys.argv[1])\n"
                  "m = [float(v) for v in pdf.pages[0].Resources.Font.T3.FontMatrix]\n"
                  "want = [1 / 2048, 0, 0, -1 / 2048, 0, 0]\n"
                  "print(all(abs(a - b) < 0.5 / 65536 for a, b in zip(m, want)), m)\" " +
                      Quoted(path),
                  &output),
              0)
        << output;
    EXPECT_EQ(output.substr(0, 5), "True ") << output;
  }
  EXPECT_EQ(Log().find("Error: "), std::string::npos) << Log();
}

// A media box at both ends of the 16.16 range and beyond them: the values beyond are held at
// the ends, and the largest is written 32767.99998, inside the range for every reader
// (32768.0000 read back as it only through this library's saturation), also when update mode
// reads the fragment and saves it again.
TEST_F(RealWorldSplit, RealsAtTheEndsOfTheRangeStayInside) {
  for (uint32_t update : {0u, 1u}) {
    SCOPED_TRACE(update);
    NextCase();
    ASSERT_EQ(Split(Fixture("range-end-reals.pdf"), update), 0u);
    const std::string fragment = testsupport::ReadFile(Out() + "/p001.pdf");
    EXPECT_NE(fragment.find("/MediaBox [ -32768 -32767.99998 32767.99998 32767.99998 ]"),
              std::string::npos)
        << fragment;
    EXPECT_EQ(fragment.find("32768.0"), std::string::npos) << fragment;
  }
  EXPECT_EQ(Log().find("Error: "), std::string::npos) << Log();
}

// Names in a legacy double-byte encoding, written without # escapes: the font they name is
// copied, under the same name written with escapes, and the page's text stays readable.
TEST_F(RealWorldSplit, NamesWithBytesAbove127KeepTheirFont) {
  ASSERT_EQ(Split(Fixture("name-high-bytes.pdf")), 0u);
  const std::string fragment = testsupport::ReadFile(Out() + "/p001.pdf");
  EXPECT_NE(fragment.find("/F#CB#CE 7 0 R"), std::string::npos) << fragment;
  EXPECT_NE(fragment.find("/BaseFont /#CB#CE#CC#E5"), std::string::npos) << fragment;
  EXPECT_EQ(Log().find("Error: "), std::string::npos) << Log();
}

// Twenty forms, each listing the next one twice and the page's font: below the page's streams
// each form and the font are copied once into the fragment (copied anew below every stream,
// the forms passed the copy's limit at 2^19 copies and the file was refused as malformed).
TEST_F(RealWorldSplit, FormsThatListEachOtherAreCopiedOnce) {
  if (!doctest::HaveTool("qpdf") || !doctest::HaveTool("pdftotext")) {
    GTEST_SKIP() << "qpdf or pdftotext is missing";
  }
  const std::string source = Fixture("forms-sharing-resources.pdf");
  for (uint32_t update : {0u, 1u}) {
    SCOPED_TRACE(update);
    const size_t logBefore = NextCase();
    ASSERT_EQ(Split(source, update), 0u);
    EXPECT_EQ(Log().substr(logBefore).find("Error: "), std::string::npos);
    const std::vector<std::string> files = FilesIn(Out());
    ASSERT_EQ(files.size(), 1u);
    const std::string path = Out() + "/" + files[0];
    const std::string bytes = testsupport::ReadFile(path);
    EXPECT_EQ(Count(bytes, "/Subtype /Form"), 20u);
    EXPECT_EQ(Count(bytes, "/BaseFont /Helvetica"), 1u);
    EXPECT_EQ(QpdfCheck(path), 0);
    EXPECT_EQ(splittest::PageTexts(path), splittest::PageTexts(source));
  }
  EXPECT_EQ(GetFirstErrorCode(), 0u);
}

// Content whose Flate data is damaged is copied byte for byte: the fragment is as sound as its
// source, and the intact page is unharmed.
TEST_F(RealWorldSplit, BrokenFlateDataIsKeptAsItIs) {
  if (!doctest::HaveTool("qpdf") || !doctest::HaveTool("pdftotext")) {
    GTEST_SKIP() << "qpdf or pdftotext is missing";
  }
  const std::string source = Fixture("broken-flate.pdf");
  ASSERT_EQ(Split(source), 0u);
  ASSERT_EQ(FilesIn(Out()), (std::vector<std::string>{"p001.pdf", "p002.pdf"}));
  EXPECT_EQ(QpdfCheck(Out() + "/p001.pdf"), 0);
  EXPECT_EQ(splittest::PageTexts(Out() + "/p001.pdf").front(), splittest::PageTexts(source).front());
  // The damaged stream's bytes, between "stream" and "endstream", are the source's.
  auto streamData = [](const std::string& pdf) {
    const size_t filter = pdf.find("/FlateDecode");
    const size_t start = pdf.find("stream", filter);
    const size_t dataStart = pdf.find('\n', start) + 1;
    const size_t end = pdf.find("endstream", dataStart);
    std::string data = pdf.substr(dataStart, end - dataStart);
    while (!data.empty() && (data.back() == '\n' || data.back() == '\r')) data.pop_back();
    return data;
  };
  const std::string fragment = testsupport::ReadFile(Out() + "/p002.pdf");
  ASSERT_NE(fragment.find("/FlateDecode"), std::string::npos);
  EXPECT_EQ(streamData(fragment), streamData(testsupport::ReadFile(source)));
  EXPECT_EQ(QpdfCheck(Out() + "/p002.pdf"), QpdfCheck(source));
}

// Bookmark splits of files whose outline the library cannot take whole: a looping outline
// splits by the items before the loop, a hybrid file's outline kept where only its
// cross-reference stream lists it is not read. Either way one warning says so, no error.
TEST_F(RealWorldSplit, OutlinesTakenInPartSplitWithOneWarning) {
  if (!doctest::HaveTool("qpdf") || !doctest::HaveTool("pdftotext")) {
    GTEST_SKIP() << "qpdf or pdftotext is missing";
  }
  const struct {
    const char* file;
    std::vector<std::string> files;
    std::vector<size_t> pages;  // of each file, 1-based pages of the source
    const char* warning;
  } cases[] = {
      {"outline-loop.pdf", {"A.PDF", "A1.PDF"}, {1, 2}, "The outline leads back"},
      {"hybrid-xrefstm.pdf", {"untitled.pdf"}, {0}, "cross-reference stream (/XRefStm) are not read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const size_t logBefore = NextCase();
    const std::string source = Fixture(c.file);
    ASSERT_EQ(SplitByBookmarks(source), 0u);
    const std::string log = Log().substr(logBefore);
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    EXPECT_EQ(Count(log, c.warning), 1u) << log;
    ASSERT_EQ(FilesIn(Out()), c.files);
    const std::vector<std::string> texts = splittest::PageTexts(source);
    for (size_t k = 0; k < c.files.size(); ++k) {
      const std::string path = Out() + "/" + c.files[k];
      EXPECT_EQ(QpdfCheck(path), 0) << c.files[k];
      // 0: the whole source.
      const std::vector<std::string> expected =
          c.pages[k] == 0 ? texts : std::vector<std::string>{texts[c.pages[k] - 1]};
      EXPECT_EQ(splittest::PageTexts(path), expected) << c.files[k];
    }
  }
  EXPECT_EQ(GetFirstErrorCode(), 0u);
}

struct RefusedCase {
  const char* file;
  ErrorNumber number;
  const char* text;  // what the report says
};

TEST_F(RealWorldSplit, UnreadableFilesAreRefusedWithOneReport) {
  const RefusedCase cases[] = {
      {"refused-xref-stream.pdf", 103, kTextXRefStream},
      {"refused-xref-stream-encrypted.pdf", 103, kTextEncryptedXRefStream},
      {"refused-stray-bracket.pdf", 708, "Just read end of array"},
      {"refused-stray-dict-end.pdf", 707, "Just read end of stream from dictionary."},
      {"refused-key-without-value.pdf", 704, "Bad dictionary."},
      {"refused-wrong-object-header.pdf", 702, "Malformed object"},
      {"refused-stream-without-end.pdf", 308, "Stream is missing length in dict."},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.file);
    gFirstErrorCode.store(0);
    const size_t logBefore = NextCase();
    EXPECT_EQ(Split(Fixture(c.file)), c.number);
    const std::string log = Log().substr(logBefore);
    EXPECT_EQ(Count(log, "Error: "), 1u) << log;
    EXPECT_NE(log.find("(" + std::to_string(c.number) + ")  from source code"),
              std::string::npos)
        << log;
    // The advice's qpdf command names the file that was opened.
    std::string text = c.text;
    if (const size_t at = text.find(" in.pdf "); at != std::string::npos) {
      text.replace(at, 8, " " + Fixture(c.file) + " ");
    }
    EXPECT_NE(log.find(text), std::string::npos) << log;
    EXPECT_EQ(GetFirstErrorCode(), c.number);
    EXPECT_TRUE(FilesIn(Out()).empty());
  }
}

// A resource that cannot be read is left out of the page's copy, never silently: the split goes
// on and the status log holds the one report of the damage.
TEST_F(RealWorldSplit, ADamagedResourceIsReportedAndThePageStillSplits) {
  EXPECT_EQ(Split(Fixture("reported-damaged-font.pdf")), 0u);
  const std::string log = Log();
  EXPECT_EQ(Count(log, "Error: "), 1u) << log;
  EXPECT_NE(log.find("Dict key was not a name. (706)"), std::string::npos) << log;
  EXPECT_EQ(GetFirstErrorCode(), 706u);
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"p001.pdf"}));
  if (doctest::HaveTool("qpdf")) {
    EXPECT_EQ(QpdfCheck(Out() + "/p001.pdf"), 0);
  }
}

// Every jump of update-mode fragments (outline items and links, by array or by a name of the
// older /Dests dictionary or of the name tree) must name, relative to the fragment, the fragment
// holding its target page and the page's index there; each fragment must define the names of
// its own pages and no other. Arguments: the source, then path:first:count for each fragment.
const std::string kJumpCheck =
    std::string(testsupport::kPikepdfImports) + R"(def named(pdf, name):
    name = str(name)
    key = name[1:] if name.startswith('/') else name
    value = None
    if '/Names' in pdf.Root and '/Dests' in pdf.Root.Names:
        tree = NameTree(pdf.Root.Names.Dests)
        if key in tree:
            value = tree[key]
    if value is None and '/Dests' in pdf.Root and ('/' + key) in pdf.Root.Dests:
        value = pdf.Root.Dests['/' + key]
    if value is None:
        return None
    return value.D if isinstance(value, pikepdf.Dictionary) else value

def names(pdf):
    out = set()
    if '/Names' in pdf.Root and '/Dests' in pdf.Root.Names:
        out |= set(k for k, _ in NameTree(pdf.Root.Names.Dests).items())
    if '/Dests' in pdf.Root:
        out |= set(str(k)[1:] for k in pdf.Root.Dests.keys())
    return out

def outline(pdf):
    out = []
    seen = set()
    def walk(node):
        item = node.get('/First')
        while item is not None and item.objgen not in seen:
            seen.add(item.objgen)
            out.append(item)
            walk(item)
            item = item.get('/Next')
    if '/Outlines' in pdf.Root:
        walk(pdf.Root.Outlines)
    return out

)" +
    testsupport::kPikepdfSourceTargets + testsupport::kPikepdfFragments + R"(
problems = 0
checked = 0
def check(path, what, item, page):
    global problems, checked
    holder = [f for f in frags if f[1] <= page < f[1] + f[2]][0]
    want = os.path.relpath(holder[0], os.path.dirname(path))
    action = item.A
    file_entry = action.F
    f = str(file_entry.F) if isinstance(file_entry, pikepdf.Dictionary) else str(file_entry)
    dest = action.D
    if isinstance(dest, pikepdf.Array):
        got = int(dest[0])
    else:
        target = named(pikepdf.open(os.path.join(os.path.dirname(path), f)), dest)
        got = int(target[0]) if target is not None else -1
    checked += 1
    if action.S != '/GoToR' or f != want or got != page - holder[1]:
        print(path, what, 'expected', want, page - holder[1], 'got', action.S, f, got)
        problems += 1

def name_page(name):
    dest = named(source, name)
    if dest is None or len(dest) == 0 or not getattr(dest[0], 'is_indirect', False):
        return None
    return index.get(dest[0].objgen)

# Each fragment defines the names of its own pages, and no other.
source_pages = {name: name_page(name) for name in names(source)}
source_names = set(source_pages)
expected_outline = [source_target(item) for item in outline(source)]
for path, first, count in frags:
    pdf = pikepdf.open(path)
    want = set(n for n, p in source_pages.items() if p is not None and first <= p < first + count)
    if names(pdf) != want:
        print(path, 'names', sorted(names(pdf)), 'expected', sorted(want))
        problems += 1
    items = outline(pdf)
    if len(items) != len(expected_outline):
        print(path, 'has', len(items), 'outline items, the source', len(expected_outline))
        problems += 1
        continue
    for n, (page, item) in enumerate(zip(expected_outline, items)):
        if page is not None:
            check(path, 'outline item %d' % n, item, page)
    for k in range(count):
        src = source.pages[first + k].obj.get('/Annots') or []
        got = pdf.pages[k].obj.get('/Annots') or []
        for a, (s, g) in enumerate(zip(src, got)):
            if s.get('/Subtype') == '/Link':
                page = source_target(s)
                if page is not None:
                    check(path, 'page %d link %d' % (k, a), g, page)
print('checked', checked, 'jumps;', len(source_names), 'names')
sys.exit(1 if problems else 0)
)";

class RealWorldUpdateMode : public RealWorldSplit {
 protected:
  // Splits source into single pages in update mode and runs the jump check over them.
  void SplitAndCheck(const std::string& source, size_t pages, int minimumJumps) {
    if (!doctest::HaveTool("qpdf") ||
        doctest::RunCommand("/usr/bin/python3 -c 'import pikepdf'") != 0) {
      GTEST_SKIP() << "qpdf and python3-pikepdf are needed to check the fragments";
    }
    ASSERT_EQ(Split(source, 1), 0u);
    const std::vector<std::string> files = FilesIn(Out());
    ASSERT_EQ(files.size(), pages);
    std::string arguments;
    for (size_t k = 0; k < files.size(); ++k) {
      const std::string path = Out() + "/" + files[k];
      EXPECT_EQ(QpdfCheck(path), 0) << files[k];
      arguments += " " + Quoted(path + ":" + std::to_string(k) + ":1");
    }
    const std::string script = Work() + "/check.py";
    testsupport::WriteFile(script, kJumpCheck);
    std::string output;
    EXPECT_EQ(doctest::RunCommand("/usr/bin/python3 " + Quoted(script) + " " + Quoted(source) +
                                      arguments,
                                  &output),
              0)
        << output;
    const size_t checked = output.find("checked ");
    ASSERT_NE(checked, std::string::npos) << output;
    EXPECT_GE(std::stoi(output.substr(checked + 8)), minimumJumps) << output;
    EXPECT_EQ(Log().find("Error: "), std::string::npos) << Log();
  }
};

TEST_F(RealWorldUpdateMode, JumpsByNamesOfTheOlderDestsDictionaryReachTheirPages) {
  // Three outline items (by /Dest name, GoTo name, /Dest string) and one link, on 3 pages.
  SplitAndCheck(Fixture("old-dests.pdf"), 3, 3 * 3 + 1);
}

TEST_F(RealWorldUpdateMode, GoogleDocsNamesAreInTheFragments) {
  SplitAndCheck(testsupport::CorpusPath("google-doc.pdf"), 1, 0);
  EXPECT_NE(testsupport::ReadFile(Out() + "/p001.pdf").find("/Dests"), std::string::npos);
}

TEST_F(RealWorldUpdateMode, ALoopingOutlineIsCopiedUpToTheLoop) {
  if (doctest::RunCommand("/usr/bin/python3 -c 'import pikepdf'") != 0) {
    GTEST_SKIP() << "python3-pikepdf is needed to read the fragments";
  }
  const std::string source = Fixture("outline-loop.pdf");
  ASSERT_EQ(Split(source, 1), 0u);
  ASSERT_EQ(FilesIn(Out()), (std::vector<std::string>{"p001.pdf", "p002.pdf"}));
  const std::string log = Log();
  EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
  EXPECT_EQ(Count(log, "Warning: The outline leads back"), 2u) << log;  // one per fragment
  for (const char* name : {"p001.pdf", "p002.pdf"}) {
    std::string output;
    EXPECT_EQ(doctest::RunCommand(
                  "/usr/bin/python3 -c \"import pikepdf, sys\n"
                  "pdf = pikepdf.open(sys.argv[1])\n"
                  "def titles(node):\n"
                  "    out, item = [], node.get('/First')\n"
                  "    while item is not None:\n"
                  "        out.append(str(item.Title) + titles(item))\n"
                  "        item = item.get('/Next')\n"
                  "    return '(' + ' '.join(out) + ')' if out else ''\n"
                  "print(titles(pdf.Root.Outlines))\" " +
                      Quoted(Out() + "/" + name),
                  &output),
              0)
        << output;
    EXPECT_EQ(output, "(A(A1) B)\n") << name;
  }
}

}  // namespace real_world_test
