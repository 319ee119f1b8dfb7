// The bookmark split on built sources: which items start fragments, which pages each takes, the
// names titles give, outlines that loop, destinations that lead nowhere in the file, stop and
// pause through the progress dialog, the level dialog and the starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/split/bookmarks.h"
#include "tests/engine/split/bookmark_fixture.h"

namespace bookmarks_test {

namespace fs = std::filesystem;
using bookmarktest::Mark;
using bookmarktest::OutlinedPdf;
using bookmarktest::PageDest;
using bookmarktest::PageRef;
using splittest::FilesIn;

// "Page a\nPage a+1 ... Page b" as a fragment of those source pages shows it.
std::string PagesText(int a, int b) {
  // Returns an empty string when a > b, and no newline follows the last page: PagesText(3, 4)
  // gives "Page 3\nPage 4".
  std::string text;
  for (int k = a; k <= b; ++k) text += (text.empty() ? "" : "\n") + ("Page " + std::to_string(k));
  return text;
}

// Every item gets the title "t"; only its page and level matter to the selection.
SplitByBookmarkItem Item(int32_t page, int32_t level) { return {page, level, "t"}; }

// The selection as the passes choose it: each pass takes, among the items left in the range
// with a page above the last one taken, the smallest page, the first in outline order.
std::vector<int32_t> SelectByPasses(const std::vector<SplitByBookmarkItem>& items, int32_t lo,
                                    int32_t hi) {
  // Reference implementation that the sorting selection is compared against. lastPage starts at 0,
  // and pages here are 1-based, so an item with page 0 (no page) is never taken.
  std::vector<int32_t> chosen;
  std::vector<bool> taken(items.size(), false);
  int32_t lastPage = 0;
  for (;;) {
    int32_t best = -1;
    for (size_t i = 0; i < items.size(); ++i) {
      const auto& item = items[i];
      if (taken[i] || item.level < lo || item.level > hi || item.page <= lastPage) continue;
      // The strict < keeps the earliest index among items on the same page.
      if (best < 0 || item.page < items[best].page) best = static_cast<int32_t>(i);
    }
    if (best < 0) return chosen;
    taken[best] = true;
    lastPage = items[best].page;
    chosen.push_back(best);
  }
}

TEST(BookmarkSelectTest, ChoosesOneItemPerPageInPageOrder) {
  struct Case {
    const char* what;
    std::vector<SplitByBookmarkItem> items;
    int32_t lo, hi;
    std::vector<int32_t> chosen;
  };
  // For "out of page order", the pages are 9, 2, 5: pass one takes index 1 (page 2), pass two
  // index 2 (page 5) and pass three index 0 (page 9), giving {1, 2, 0}.
  const std::vector<Case> cases = {
      {"pages 3, 7, 10", {Item(3, 1), Item(7, 1), Item(10, 1)}, 1, 9999, {0, 1, 2}},
      {"same page: the first in outline order", {Item(4, 1), Item(4, 2), Item(9, 1)}, 1, 9, {0, 2}},
      {"out of page order", {Item(9, 1), Item(2, 1), Item(5, 1)}, 1, 9, {1, 2, 0}},
      {"level range", {Item(1, 1), Item(2, 2), Item(3, 3), Item(4, 2)}, 2, 2, {1, 3}},
      {"first level above the second", {Item(1, 1), Item(2, 2)}, 2, 1, {}},
      {"items without a page", {Item(0, 1), Item(6, 1), Item(0, 1)}, 1, 1, {1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitByBookmarkSelect(c.items, c.lo, c.hi), c.chosen) << c.what;
  }
  // Sorting chooses what the passes choose, on outlines of every shape.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<SplitByBookmarkItem> items;
    const int count = static_cast<int>(random() % 30);
    for (int i = 0; i < count; ++i) {
      items.push_back(Item(static_cast<int32_t>(random() % 12), 1 + static_cast<int32_t>(random() % 4)));
    }
    // lo runs from 1 to 3 and hi from lo to lo + 2, so every range is non-empty here. The empty
    // range has its own fixed case above.
    const int32_t lo = 1 + static_cast<int32_t>(random() % 3);
    const int32_t hi = lo + static_cast<int32_t>(random() % 3);
    EXPECT_EQ(SplitByBookmarkSelect(items, lo, hi), SelectByPasses(items, lo, hi)) << round;
  }
}

// Returns the bytes FE FF followed by each UTF-16 unit high byte first, so a surrogate pair in the
// u16string comes out as its two units.
std::string Utf16Title(const std::u16string& text) {
  std::string bytes = "\xFE\xFF";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xFF));
  }
  return bytes;
}

// Each case gives either the narrow or the wide expectation. The other one stays empty, and the
// test checks that the call fills it the same way.
TEST(BookmarkNameTest, TitlesGiveNames) {
  struct Case {
    std::string title;
    std::string narrow;  // expected when the title is not UTF-16
    std::u16string wide;  // expected for a UTF-16 title
  };
  const std::string longTitle(120, 'x');
  // 89 'y' followed by one emoji whose surrogate pair takes units 90 and 91. A cut after 90 units
  // would keep only the high half.
  const std::u16string pairAtCut = std::u16string(89, u'y') + u"\U0001F600";
  // Narrow titles already ending in .pdf, in any case, keep their name, while the UTF-16
  // "Report.pdf" still gains ".PDF". ':', '/', '?', '*' and control characters become '_', but
  // '|', '"', '<' and '>' stay.
  const std::vector<Case> cases = {
      {"Report.pdf", "Report.pdf", u""},
      {"Report.PdF", "Report.PdF", u""},
      {"Report", "Report.PDF", u""},
      {Utf16Title(u"Report.pdf"), "", u"Report.pdf.PDF"},
      {Utf16Title(u"Gr\u00FC\u00DFe/\u4E2D"), "", u"Gr\u00FC\u00DFe_\u4E2D.PDF"},
      {"A:B/C?*", "A_B_C__.PDF", u""},
      // Linux names take these: such titles give files.
      {"a|b\"<>", "a|b\"<>.PDF", u""},
      {longTitle, std::string(90, 'x') + ".PDF", u""},
      // PDFDocEncoding: bullet, euro, A umlaut; written as UTF-8.
      {"\x80 \xA0 \xC4", "\xE2\x80\xA2 \xE2\x82\xAC \xC3\x84.PDF", u""},
      // A byte without a character ends the name; a control character is a character.
      {"ab\x87 cd", "ab.PDF", u""},
      {"tab\tname", "tab_name.PDF", u""},
      {std::string("nul\0name", 8), "nul_name.PDF", u""},
      {"del\x7Fname", "del_name.PDF", u""},
      {Utf16Title(std::u16string(u"w\0n\x7F", 4)), "", u"w_n_.PDF"},
      // Zeros that end the title are a terminator, not part of the name.
      {std::string("end\0\0", 5), "end.PDF", u""},
      {Utf16Title(std::u16string(u"wend\0", 5)), "", u"wend.PDF"},
      // 90 characters, each two bytes in UTF-8: cut by characters, not bytes.
      {std::string(100, '\xE4'), [] {
         // 100 bytes of 0xE4 read as 100 two-byte UTF-8 characters. The name keeps 90 of them (180
         // bytes) and then ".PDF".
         std::string s;
         for (int i = 0; i < 90; ++i) s += "\xC3\xA4";
         return s + ".PDF";
       }(), u""},
      // The cut at 90 units would split a pair: the high half goes too.
      {Utf16Title(pairAtCut), "", std::u16string(89, u'y') + u".PDF"},
      // A leading dot becomes '_'; dots alone and names with a separator are left to the
      // writer, which names the first "untitled" and flattens the second before unhiding it.
      {".x", "_x.PDF", u""},
      {"..pdf", "..pdf", u""},
      {"..\\x", "..\\x.PDF", u""},
      {Utf16Title(u".w.pdf"), "", u"_w.pdf.PDF"},
      {Utf16Title(u".."), "", u"...PDF"},
  };
  for (const Case& c : cases) {
    std::string narrow;
    std::u16string wide;
    // Starts at -1, so a call that never sets the flag fails the check in either case.
    int isWide = -1;
    SplitByBookmarkMakeName(c.title, &narrow, &wide, &isWide);
    const bool expectWide = !c.wide.empty();
    EXPECT_EQ(isWide, expectWide ? 1 : 0) << c.title;
    EXPECT_EQ(narrow, c.narrow) << c.title;
    // Compared with == inside EXPECT_TRUE, so only the title is printed when the wide names
    // differ.
    EXPECT_TRUE(wide == c.wide) << c.title;
  }
}

using FileTexts = std::vector<std::pair<std::string, std::string>>;

class BookmarkSplitTest : public splittest::SplitTest {
 protected:
  // Builds and opens a new outlined source of `pages` pages with the given marks and extra objects
  // (object number, object text), then makes a fresh job for the level range. The loops call this
  // once per case.
  void Prepare(int pages, const std::vector<Mark>& marks, int32_t lo = 1, int32_t hi = 9999,
               const std::vector<std::pair<int, std::string>>& extra = {}) {
    OpenSource(OutlinedPdf(pages, marks, extra));
    job_ = NewJob();
    ASSERT_NE(job_, nullptr);
    job_->lowestLevel = lo;
    job_->highestLevel = hi;
  }
  // Splits whichever source the last Prepare or OpenSource opened, into Out(), with job_.
  ErrorNumber Run() { return SplitByBookmarkRun(source_->doc(), Out().c_str(), job_); }

  // Every file of the output folder with the pages it shows.
  std::vector<std::pair<std::string, std::string>> Written() {
    return splittest::WrittenFiles(Out());
  }

  SplitJob* job_ = nullptr;
};

TEST_F(BookmarkSplitTest, ItemsCutTheSourceIntoFragments) {
  struct Case {
    const char* what;
    int pages;
    std::vector<Mark> marks;
    int32_t lo, hi;
    FileTexts expected;
  };
  // In the first case A takes pages 3 to 6, up to the page before B, and C runs to the last page
  // 12. The pages before the first chosen item, 1 and 2, go to untitled.pdf.
  const std::vector<Case> cases = {
      {"pages 3, 7 and 10 of 12",
       12,
       {{1, "(A)", PageDest(3)}, {1, "(B)", PageDest(7)}, {1, "(C)", PageDest(10)}},
       1,
       9999,
       {{"A.PDF", PagesText(3, 6)},
        {"B.PDF", PagesText(7, 9)},
        {"C.PDF", PagesText(10, 12)},
        {"untitled.pdf", PagesText(1, 2)}}},
      {"a first item on page 1: no untitled.pdf",
       4,
       {{1, "(One)", PageDest(1)}, {1, "(Two)", PageDest(3)}},
       1,
       9999,
       {{"One.PDF", PagesText(1, 2)}, {"Two.PDF", PagesText(3, 4)}}},
      {"two items on one page: the first",
       5,
       {{1, "(First)", PageDest(2)}, {1, "(Second)", PageDest(2)}, {1, "(Third)", PageDest(4)}},
       1,
       9999,
       {{"First.PDF", PagesText(2, 3)},
        {"Third.PDF", PagesText(4, 5)},
        {"untitled.pdf", PagesText(1, 1)}}},
      {"listed out of page order",
       6,
       {{1, "(Late)", PageDest(5)}, {1, "(Early)", PageDest(2)}},
       1,
       9999,
       {{"Early.PDF", PagesText(2, 4)},
        {"Late.PDF", PagesText(5, 6)},
        {"untitled.pdf", PagesText(1, 1)}}},
      {"levels 1 to 1: chapters only",
       6,
       {{1, "(Ch1)", PageDest(1)},
        {2, "(Sec)", PageDest(2)},
        {3, "(Sub)", PageDest(3)},
        {1, "(Ch2)", PageDest(4)},
        {2, "(Sec2)", PageDest(5)}},
       1,
       1,
       {{"Ch1.PDF", PagesText(1, 3)}, {"Ch2.PDF", PagesText(4, 6)}}},
      {"levels 2 to 2",
       6,
       {{1, "(Ch1)", PageDest(1)},
        {2, "(Sec)", PageDest(2)},
        {3, "(Sub)", PageDest(3)},
        {1, "(Ch2)", PageDest(4)},
        {2, "(Sec2)", PageDest(5)}},
       2,
       2,
       {{"Sec.PDF", PagesText(2, 4)},
        {"Sec2.PDF", PagesText(5, 6)},
        {"untitled.pdf", PagesText(1, 1)}}},
      {"first level above the second: everything in untitled.pdf",
       3,
       {{1, "(A)", PageDest(2)}},
       2,
       1,
       {{"untitled.pdf", PagesText(1, 3)}}},
      {"equal titles take suffixes; extension kept",
       4,
       {{1, "(Same)", PageDest(1)}, {1, "(Same)", PageDest(2)}, {1, "(x.pdf)", PageDest(3)}},
       1,
       9999,
       {{"Same.PDF", PagesText(1, 1)}, {"Same_1.PDF", PagesText(2, 2)},
        {"x.pdf", PagesText(3, 4)}}},
      {"a backslash is no folder",
       2,
       {{1, "(sub\\\\part)", PageDest(1)}},
       1,
       9999,
       {{"sub_part.PDF", PagesText(1, 2)}}},
  };
  // Each case starts with an empty output folder, so the expected lists hold only that case's
  // files.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Out());
    fs::create_directories(Out());
    Prepare(c.pages, c.marks, c.lo, c.hi);
    ASSERT_EQ(Run(), 0u);
    FileTexts found;
    for (const std::string& name : FilesIn(Out())) {
      const std::string path = Out() + "/" + name;
      // A directory is listed with empty text, so a title that became a folder shows up as an
      // unexpected entry.
      found.emplace_back(name, fs::is_directory(path) ? "" : splittest::Text(path));
    }
    EXPECT_EQ(found, c.expected);
  }
}

// A UTF-16 title of count CJK characters (3 UTF-8 bytes each).
std::string HanTitle(int count) {
  // A UTF-16 hex string: the FEFF mark, then `count` copies of the unit 6F22, which HanName writes
  // as UTF-8.
  std::string hex = "<FEFF";
  for (int i = 0; i < count; ++i) hex += "6F22";
  return hex + ">";
}
std::string HanName(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "\u6F22";
  return text;
}

TEST_F(BookmarkSplitTest, AwkwardTitlesNeverEndTheSplit) {
  struct Case {
    const char* what;
    std::vector<Mark> marks;
    NamingType naming;
    std::vector<std::string> before;  // files in the output folder before the run
    FileTexts expected;
    const char* warning;  // "" : none
  };
  // 84 characters take 252 bytes in UTF-8, 256 with ".PDF". 83 take 253, and 255 with "_1", so
  // both equal titles are cut to 83.
  const std::vector<Case> cases = {
      {"equal titles in overwrite mode keep every fragment",
       {{1, "(Exercises)", PageDest(1)}, {1, "(Exercises)", PageDest(2)},
        {1, "(Exercises)", PageDest(3)}},
       NamingOverwrite,
       {"Exercises.PDF", "Exercises_2.PDF"},
       {{"Exercises.PDF", PagesText(1, 1)},
        {"Exercises_1.PDF", PagesText(2, 2)},
        {"Exercises_2.PDF", PagesText(3, 4)}},
       ""},
      {"equal titles adding suffixes keep the files from before",
       {{1, "(Exercises)", PageDest(1)}, {1, "(Exercises)", PageDest(2)}},
       NamingAddSuffix,
       {"Exercises.PDF"},
       {{"Exercises.PDF", "before"},
        {"Exercises_1.PDF", PagesText(1, 1)},
        {"Exercises_2.PDF", PagesText(2, 4)}},
       ""},
      {"84 CJK characters are cut to fit with the extension",
       {{1, HanTitle(84), PageDest(1)}, {1, HanTitle(84), PageDest(2)},
        {1, "(After)", PageDest(3)}},
       NamingAddSuffix,
       {},
       {{"After.PDF", PagesText(3, 4)},
        {HanName(83) + ".PDF", PagesText(1, 1)},
        {HanName(83) + "_1.PDF", PagesText(2, 2)}},
       ""},
      {"83 CJK characters stay whole",
       {{1, HanTitle(83), PageDest(1)}},
       NamingAddSuffix,
       {},
       {{HanName(83) + ".PDF", PagesText(1, 4)}},
       ""},
      {"a title that climbs out is written with its separators replaced",
       {{1, "(back\\\\..\\\\..\\\\x)", PageDest(1)}, {1, "(Next)", PageDest(3)}},
       NamingAddSuffix,
       {},
       {{"Next.PDF", PagesText(3, 4)}, {"back_.._.._x.PDF", PagesText(1, 2)}},
       "Fragment name leaves the output folder: back\\..\\..\\x.PDF, written as "
       "back_.._.._x.PDF"},
  };
  for (const Case& c : cases) {
    // Every case runs twice, once without and once with update mode, on a freshly emptied folder.
    for (uint32_t update : {0u, 1u}) {
      SCOPED_TRACE(std::string(c.what) + (update ? " (update mode)" : ""));
      fs::remove_all(Out());
      fs::create_directories(Out());
      for (const std::string& name : c.before) {
        // Files from before hold the word "before" instead of a PDF, so the listing below can tell
        // untouched files from written ones.
        testsupport::WriteFile(Out() + "/" + name, "before");
      }
      Prepare(4, c.marks);
      job_->namingType = c.naming;
      job_->updateMode = update;
      // Only the reports added by this run are searched.
      const std::string logBefore = reports_->Text();
      ASSERT_EQ(Run(), 0u);
      FileTexts found;
      for (const std::string& name : FilesIn(Out())) {
        const std::string text = testsupport::ReadFile(Out() + "/" + name);
        found.emplace_back(name, text == "before" ? text : splittest::Text(Out() + "/" + name));
      }
      // In overwrite mode, Exercises.PDF and Exercises_2.PDF from before are replaced by
      // fragments. Adding suffixes leaves Exercises.PDF as it was and writes _1 and _2 beside it.
      EXPECT_EQ(found, c.expected);
      const std::string log = reports_->Text().substr(logBefore.size());
      if (c.warning[0] != '\0') {
        EXPECT_NE(log.find(c.warning), std::string::npos) << log;
      }
      EXPECT_EQ(log.find("from source code"), std::string::npos) << log;  // no error report
    }
  }
}

// The titles of the committed bookmark-titles.pdf (one per page, in page order) and the file
// each one gives: one name directly in the output folder, never hidden, never cut short.
TEST_F(BookmarkSplitTest, EveryTitleGivesOneVisibleFileInTheOutputFolder) {
  struct Case {
    const char* title;  // as a person reads it; <XX> a control character
    const char* file;
  };
  const Case cases[] = {
      {"(empty)", "untitled.PDF"},
      {".", "untitled_1.PDF"},
      {"..", "untitled_2.PDF"},
      {"x\\", "x_.PDF"},
      {"c:\\windows\\y", "c__windows_y.PDF"},
      {"tab<TAB>name", "tab_name.PDF"},
      {"nul<NUL>name", "nul_name.PDF"},
      {"cr<CR>lf<LF>end", "cr_lf_end.PDF"},
      {"del<DEL>name", "del_name.PDF"},
      {"UTF-16 wtab<TAB>name", "wtab_name.PDF"},
      {"UTF-16 wnul<NUL>name", "wnul_name.PDF"},
      {"UTF-16 a\\b", "a_b.PDF"},
      {"UTF-16 c/d", "c_d.PDF"},
      {"UTF-16 wdel<DEL>name", "wdel_name.PDF"},
      {"Plain", "Plain.PDF"},
  };
  // Case i lies on source page i + 1. The list is sorted the way Written() lists files, so the
  // order in the table does not matter.
  FileTexts expected;
  for (size_t i = 0; i < std::size(cases); ++i) {
    expected.emplace_back(cases[i].file, PagesText(static_cast<int>(i) + 1, static_cast<int>(i) + 1));
  }
  std::sort(expected.begin(), expected.end());
  // The same source is split without and with update mode into a freshly emptied folder.
  for (uint32_t update : {0u, 1u}) {
    SCOPED_TRACE(update ? "update mode" : "plain");
    fs::remove_all(Out());
    fs::create_directories(Out());
    OpenPath(splittest::Fixture("bookmark-titles.pdf"));
    job_ = NewJob();
    job_->lowestLevel = 1;
    job_->highestLevel = 9999;
    job_->updateMode = update;
    const std::string logBefore = reports_->Text();
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(Written(), expected);
    // None of them tried to leave the folder: no warning, no report.
    EXPECT_EQ(reports_->Text(), logBefore);
  }
}

// The titles of the committed bookmark-dot-titles.pdf: a name taken from a title never starts
// with a dot. Its first dot becomes '_' (only the first); dots alone are "untitled"; a title
// that climbs out is flattened, then unhidden, and warned about once.
TEST_F(BookmarkSplitTest, TitlesThatStartWithADotGiveVisibleFiles) {
  struct Case {
    const char* title;
    const char* file;
  };
  const Case cases[] = {
      {"..x", "_.x.PDF"},
      {". .", "_ ..PDF"},
      {".hidden", "_hidden.PDF"},
      {"..\\..\\up", "_._.._up.PDF"},
      {"UTF-16 .wide", "_wide.PDF"},
      {"...", "untitled.PDF"},
      {".named.pdf", "_named.pdf"},
      {"Plain", "Plain.PDF"},
  };
  FileTexts expected;
  for (size_t i = 0; i < std::size(cases); ++i) {
    expected.emplace_back(cases[i].file, PagesText(static_cast<int>(i) + 1, static_cast<int>(i) + 1));
  }
  std::sort(expected.begin(), expected.end());
  // The warning shows the name as the title gives it, followed by the name actually written.
  const std::string warning =
      "Fragment name leaves the output folder: ..\\..\\up.PDF, written as _._.._up.PDF";
  for (uint32_t update : {0u, 1u}) {
    SCOPED_TRACE(update ? "update mode" : "plain");
    fs::remove_all(Out());
    fs::create_directories(Out());
    OpenPath(splittest::Fixture("bookmark-dot-titles.pdf"));
    job_ = NewJob();
    job_->lowestLevel = 1;
    job_->highestLevel = 9999;
    job_->updateMode = update;
    const std::string logBefore = reports_->Text();
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(Written(), expected);
    const std::string log = reports_->Text().substr(logBefore.size());
    const size_t at = log.find(warning);
    EXPECT_NE(at, std::string::npos) << log;
    // Searching again from just past the first match shows the warning is given only once.
    EXPECT_EQ(log.find("Fragment name leaves", at + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("Error:"), std::string::npos) << log;
  }
}

TEST_F(BookmarkSplitTest, AMissingOutputFolderIsMade) {
  for (uint32_t update : {0u, 1u}) {
    SCOPED_TRACE(update);
    // Each mode gets its own folder two levels below Out(), with a trailing slash, so the second
    // round cannot find the first one's folder already made.
    const std::string folder = Out() + "/new" + std::to_string(update) + "/deeper/";
    Prepare(3, {{1, "(A)", PageDest(1)}, {1, "(B)", PageDest(2)}});
    job_->updateMode = update;
    ASSERT_EQ(SplitByBookmarkRun(source_->doc(), folder.c_str(), job_), 0u);
    EXPECT_EQ(splittest::WrittenFiles(folder),
              (FileTexts{{"A.PDF", PagesText(1, 1)}, {"B.PDF", PagesText(2, 3)}}));
  }
}

TEST_F(BookmarkSplitTest, DestinationsOutsideThisFileGiveNoPage) {
  // Without the checks, each of these would read as page 1 and start a fragment there.
  Prepare(6,
          {{1, "(GoTo)", "/A << /S /GoTo /D [" + PageRef(3) + " /Fit] >>"},
           {1, "(Remote)", "/A << /S /GoToR /F (x.pdf) /D [" + PageRef(1) + " /Fit] >>"},
           {1, "(Uri)", "/A << /S /URI /URI (http://example.com) >>"},
           {1, "(Font)", "/Dest [3 0 R /Fit]"},
           {1, "(Orphan)", "/Dest [900 0 R /Fit]"},
           {1, "(Number)", "/Dest [0 /Fit]"},
           {1, "(Missing)", "/Dest (nowhere)"},
           {1, "(NoTitle)", ""}},
          1, 9999,
          {{900, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"}});
  ASSERT_EQ(Run(), 0u);
  EXPECT_EQ(Written(),
            (FileTexts{{"GoTo.PDF", PagesText(3, 6)}, {"untitled.pdf", PagesText(1, 2)}}));
}

// An outline item on page `page` of the source, below the root (object 4).
std::pair<int, std::string> LinkedItem(int number, int page, const std::string& links) {
  // The object's title is "L" followed by its number, its parent is always the root object 4, and
  // `links` adds its /Next or /First entries.
  return {number, "<< /Title (L" + std::to_string(number) + ") /Parent 4 0 R " + PageDest(page) +
                      " " + links + " >>"};
}

// A chain that leads back ends there: the items met before it still cut the source, and one
// warning says that the outline loops.
TEST_F(BookmarkSplitTest, ALoopingOutlineSplitsByTheItemsBeforeTheLoop) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> objects;
    std::vector<std::pair<std::string, int32_t>> items;  // title and level, in outline order
    FileTexts expected;
  };
  // In "first back to its parent", 2001's /First leads back to 2000. The walk stops there but
  // still follows 2000's /Next to 2002, which is listed at level 1.
  const std::vector<Case> cases = {
      {"next to itself",
       {LinkedItem(2000, 2, "/Next 2000 0 R"), {4, "<< /First 2000 0 R >>"}},
       {{"L2000", 1}},
       {{"L2000.PDF", PagesText(2, 3)}, {"untitled.pdf", PagesText(1, 1)}}},
      {"next to an earlier sibling",
       {LinkedItem(2000, 1, "/Next 2001 0 R"), LinkedItem(2001, 2, "/Next 2000 0 R"),
        {4, "<< /First 2000 0 R >>"}},
       {{"L2000", 1}, {"L2001", 1}},
       {{"L2000.PDF", PagesText(1, 1)}, {"L2001.PDF", PagesText(2, 3)}}},
      {"first back to its parent, then a sibling",
       {LinkedItem(2000, 1, "/First 2001 0 R /Next 2002 0 R"),
        LinkedItem(2001, 2, "/First 2000 0 R"), LinkedItem(2002, 3, ""),
        {4, "<< /First 2000 0 R >>"}},
       {{"L2000", 1}, {"L2001", 2}, {"L2002", 1}},
       {{"L2000.PDF", PagesText(1, 1)}, {"L2001.PDF", PagesText(2, 2)},
        {"L2002.PDF", PagesText(3, 3)}}},
      {"first back to the root",
       {LinkedItem(2000, 3, "/First 4 0 R"), {4, "<< /First 2000 0 R >>"}},
       {{"L2000", 1}},
       {{"L2000.PDF", PagesText(3, 3)}, {"untitled.pdf", PagesText(1, 2)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Out());
    fs::create_directories(Out());
    Prepare(3, {}, 1, 9999, c.objects);
    const size_t logBefore = reports_->Text().size();
    std::vector<SplitByBookmarkItem> items;
    // A loop is not an error: the scan succeeds and lists each item once, in outline order, with
    // its level.
    ASSERT_EQ(SplitByBookmarkScanOutlines(source_->doc(), &items), 0u);
    std::vector<std::pair<std::string, int32_t>> listed;
    for (const SplitByBookmarkItem& item : items) listed.emplace_back(item.title, item.level);
    EXPECT_EQ(listed, c.items);
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(Written(), c.expected);
    const std::string log = reports_->Text().substr(logBefore);
    // Once for the scan above and once for the run.
    EXPECT_EQ(splittest::Count(log, "The outline leads back"), 2u) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
  }
}

TEST_F(BookmarkSplitTest, AnOutlineDeeperThan256LevelsEndsWithMalformed) {
  // 257 levels, each item the only child of the one before.
  std::vector<std::pair<int, std::string>> deep;
  // Item i is the only /First child of item i - 1, and only the last item, number 2256, has no
  // child.
  for (int i = 0; i < 257; ++i) {
    deep.push_back(
        LinkedItem(2000 + i, 1, i < 256 ? "/First " + std::to_string(2001 + i) + " 0 R" : ""));
  }
  deep.push_back({4, "<< /Type /Outlines /First 2000 0 R >>"});
  Prepare(2, {}, 1, 9999, deep);
  std::vector<SplitByBookmarkItem> items;
  // The scan and the run both fail, leave no items and write no file.
  EXPECT_EQ(SplitByBookmarkScanOutlines(source_->doc(), &items), kErrMalformedObject);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(Run(), kErrMalformedObject);
  EXPECT_TRUE(FilesIn(Out()).empty());
  // 256 levels are fine.
  deep.erase(deep.begin() + 256);
  deep[255] = LinkedItem(2255, 1, "");
  Prepare(2, {}, 256, 256, deep);
  ASSERT_EQ(Run(), 0u);
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"L2255.PDF"}));
}

TEST_F(BookmarkSplitTest, AFailedRunKeepsTheFragmentsItWrote) {
  for (uint32_t update : {0u, 1u}) {
    SCOPED_TRACE(update);
    fs::remove_all(Out());
    fs::create_directories(Out());
    // Page 4 cannot be copied: its resources are malformed.
    Prepare(4, {{1, "(A)", PageDest(1)}, {1, "(B)", PageDest(3)}}, 1, 9999,
            {{splittest::PageObject(4),
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 5 0 R >>"},
             {5, "<< /Font << /F1 [1 2 >> >>"}});
    job_->updateMode = update;
    EXPECT_NE(Run(), 0u);
    // A (pages 1 to 2) was written before the failure and stays. Neither B nor untitled.pdf
    // appears.
    EXPECT_EQ(Written(), (FileTexts{{"A.PDF", PagesText(1, 2)}}));
  }
}

TEST_F(BookmarkSplitTest, ASourceWithoutOutlineGoesWholeIntoUntitled) {
  OpenSource(splittest::TextPdf(3));
  job_ = NewJob();
  job_->lowestLevel = 1;
  job_->highestLevel = 9999;
  ASSERT_EQ(Run(), 0u);
  // With no outline, nothing is chosen, and all three pages go into one file.
  EXPECT_EQ(Written(), (FileTexts{{"untitled.pdf", PagesText(1, 3)}}));
  EXPECT_EQ(job_->filesDone, 1);
  EXPECT_EQ(job_->pagesDone, 3);
}

TEST_F(BookmarkSplitTest, AStopLeavesTheFragmentsWrittenAndNoUntitled) {
  for (uint32_t update : {0u, 1u}) {
    SCOPED_TRACE(update);
    fs::remove_all(Out());
    fs::create_directories(Out());
    Prepare(8, {{1, "(A)", PageDest(3)}, {1, "(B)", PageDest(5)}, {1, "(C)", PageDest(7)}});
    job_->updateMode = update;
    splittest::ProgressWindow window;
    job_->dialog.store(window.get());
    // The job is stored in the progress window's user data, next to the window that was set as its
    // dialog.
    UISetWindowUserData(window.get(), reinterpret_cast<intptr_t>(job_));
    // The stop is pressed once the files-done item reads "2", so A and B are written but C and
    // untitled.pdf are not. The run still returns 0.
    auto previous = UISetBackend(splittest::StopWhenFilesDone(window.get(), "2"));
    const ErrorNumber result = Run();
    // The earlier back end is put back and the dialog cleared before the window leaves scope.
    UISetBackend(previous);
    job_->dialog.store(nullptr);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(Written(), (FileTexts{{"A.PDF", PagesText(3, 4)}, {"B.PDF", PagesText(5, 6)}}));
  }
}

TEST_F(BookmarkSplitTest, APauseShowsPausedAndTheSplitGoesOnOnResume) {
  Prepare(4, {{1, "(A)", PageDest(2)}, {1, "(B)", PageDest(3)}});
  splittest::ProgressWindow window;
  job_->dialog.store(window.get());
  UISetWindowUserData(window.get(), reinterpret_cast<intptr_t>(job_));
  UIWindow dialog = window.get();
  bool pausedShown = false;
  auto previous = UISetBackend(std::make_shared<splittest::WatchingBackend>(
      [&](UIWindow changed, int32_t item) {
        // Changes to windows other than the progress dialog are ignored.
        if (changed != dialog) return;
        // Pause after the first fragment; resume once the worker shows it waits.
        if (item == kJobItemFilesDone && UIItemText(changed, item) == "1") {
          UIPressButton(changed, kJobItemPause);
        }
        // pausedShown makes this second press, the resume, happen only once.
        if (item == kJobItemStatus && UIItemText(changed, item) == "Paused" && !pausedShown) {
          pausedShown = true;
          UIPressButton(changed, kJobItemPause);
        }
      }));
  const ErrorNumber result = Run();
  UISetBackend(previous);
  job_->dialog.store(nullptr);
  EXPECT_EQ(result, 0u);
  EXPECT_TRUE(pausedShown);
  // After the resume all three fragments are written, so the pause lost nothing.
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"A.PDF", "B.PDF", "untitled.pdf"}));
}

TEST_F(BookmarkSplitTest, TheStartRunsTheSplitOnItsWorker) {
  Prepare(3, {{1, "(A)", PageDest(2)}});
  splittest::StartsWaitScope wait;
  // Levels 1 to 9 choose A on page 2, so page 1 goes to untitled.pdf.
  EXPECT_EQ(SplitByBookmarkStart(nullptr, nullptr, sourcePath_.c_str(), Out().c_str(), 1, 9, 1,
                                 0, 0),
            0u);
  EXPECT_EQ(Written(), (FileTexts{{"A.PDF", PagesText(2, 3)}, {"untitled.pdf", PagesText(1, 1)}}));
  // Overwrite replaces instead of adding a suffix.
  EXPECT_EQ(SplitByBookmarkStart(nullptr, nullptr, sourcePath_.c_str(), Out().c_str(), 1, 9, 1,
                                 1, 0),
            0u);
  // Still the same two names, so no suffixed copies sit beside them.
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"A.PDF", "untitled.pdf"}));
  // A source that does not exist fails with kErrIO, and a 300-character source path with
  // kErrBadFilename.
  EXPECT_EQ(SplitByBookmarkStart(nullptr, nullptr, (Work() + "/missing.pdf").c_str(),
                                 Out().c_str(), 1, 9, 1, 0, 0),
            kErrIO);
  const std::string longPath(300, 'x');
  EXPECT_EQ(SplitByBookmarkStart(nullptr, nullptr, longPath.c_str(), Out().c_str(), 1, 9, 1, 0, 0),
            kErrBadFilename);
}

// The level dialog, played by the headless back end's script.
class BookmarkLevelDialogTest : public splittest::SplitTest {
 protected:
  void SetUp() override {
    splittest::SplitTest::SetUp();
    // The level dialog's template is registered under kModule before each test and removed after
    // it.
    UIRegisterDialogTemplate(&kModule, BookmarkLevelDialogTemplate());
  }
  void TearDown() override {
    UIUnregisterDialogTemplate(&kModule, kBookmarkLevelTemplate);
    splittest::SplitTest::TearDown();
  }
  // Only its address is used, as the module the template is registered and looked up under.
  static inline const char kModule = 'b';
};

TEST_F(BookmarkLevelDialogTest, OkTakesTwoNumbersAndWarnsOtherwise) {
  struct Case {
    const char* first;
    const char* second;
    std::vector<std::string> warnings;
    int result;  // 1: OK taken
    int32_t lo, hi;
  };
  // Either level must be a whole number of at least 1, with blanks around it allowed. "3", "2"
  // passes even though it chooses nothing. On a warning, lo and hi stay at 0.
  const std::vector<Case> cases = {
      {"1", "9999", {}, 1, 1, 9999},
      {"3", "2", {}, 1, 3, 2},  // accepted: chooses nothing
      {"", "2", {kTextFirstLevelInvalid}, 0, 0, 0},
      {"0", "2", {kTextFirstLevelInvalid}, 0, 0, 0},
      {"x", "2", {kTextFirstLevelInvalid}, 0, 0, 0},
      {"-1", "2", {kTextFirstLevelInvalid}, 0, 0, 0},
      {"2", "", {kTextSecondLevelInvalid}, 0, 0, 0},
      {"2", "0", {kTextSecondLevelInvalid}, 0, 0, 0},
      {"2", "3x", {kTextSecondLevelInvalid}, 0, 0, 0},
      {" 2 ", "\t4", {}, 1, 2, 4},
      {"99999999999", "2", {kTextFirstLevelInvalid}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    std::vector<std::string> warnings;
    std::vector<std::string> startTexts;
    UIScopedHeadlessScript script(
        {[&](UIWindow window, UIModule, int32_t templateId) {
           ASSERT_EQ(templateId, kBookmarkLevelTemplate);
           startTexts = {UIItemText(window, kBookmarkItemFirstLevel),
                         UIItemText(window, kBookmarkItemSecondLevel)};
           UISetItemText(window, kBookmarkItemFirstLevel, c.first);
           UISetItemText(window, kBookmarkItemSecondLevel, c.second);
           UIPressButton(window, kUIIdOk);
           // Still open after a warning: the person gives up.
           if (!UIIsDialogEnded(window)) UIPressButton(window, kUIIdCancel);
         },
         [&](UIWindow, const std::string& text, const std::string& caption, uint32_t) {
           EXPECT_EQ(caption, "Warning");
           warnings.push_back(text);
           return int{kUIIdOk};
         },
         {}});
    int32_t lo = 0;
    int32_t hi = 0;
    EXPECT_EQ(SplitByBookmarkAskLevels(&kModule, nullptr, &lo, &hi), c.result);
    // Both fields start empty whatever the earlier case entered.
    EXPECT_EQ(startTexts, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
  }
}

TEST_F(BookmarkLevelDialogTest, InteractiveStartAsksForSourceLevelsAndFolder) {
  OpenSource(OutlinedPdf(3, {{1, "(A)", PageDest(1)}, {2, "(B)", PageDest(2)}}));
  std::vector<std::string> titles;
  UIHeadlessScript answers;
  // Levels 2 to 2 choose only B, on page 2, so page 1 goes to untitled.pdf and page 3 stays with
  // B.
  answers.dialog = [&](UIWindow window, UIModule, int32_t) {
    UISetItemText(window, kBookmarkItemFirstLevel, "2");
    UISetItemText(window, kBookmarkItemSecondLevel, "2");
    UIPressButton(window, kUIIdOk);
  };
  answers.chooseFile = [&](const UIFileDialog& request) {
    titles.push_back(request.title);
    return std::optional<std::string>(sourcePath_);
  };
  answers.chooseFolder = [&](const UIFolderDialog& request) {
    titles.push_back(request.title);
    return std::optional<std::string>(Out());
  };
  {
    UIScopedHeadlessScript script(std::move(answers));
    splittest::StartsWaitScope wait;
    EXPECT_EQ(SplitByBookmarkInteractive(&kModule, nullptr, 0, 0), 0u);
  }
  // The file chooser is shown first, then the folder chooser.
  EXPECT_EQ(titles, (std::vector<std::string>{"Choose a PDF file", "Select a folder"}));
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"B.PDF", "untitled.pdf"}));
  // A cancelled chooser starts nothing.
  UIScopedHeadlessScript cancel({{}, {}, {}});
  EXPECT_EQ(SplitByBookmarkInteractive(&kModule, nullptr, 0, 0), kErrUnsuccessful);
}

}  // namespace bookmarks_test
