// The table of every number quorvexcl can end with: held to the numbers the program's code
// raises, and shown whole by the manual page and the user guide, with --help pointing at both.
#include "apps/cli/manual/end_numbers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "apps/cli/manual/switch_render.h"
#include "apps/common/end_signals.h"
#include "pdflib/errors/report.h"
#include "tests/apps/cli/manual/shown_text.h"
#include "tests/support/fixtures.h"

namespace end_numbers_test {

using manualtest::Output;
using manualtest::Seen;

namespace fs = std::filesystem;

std::string Source(const std::string& path) {
  return testsupport::ReadFile(std::string(QUORVEX_SOURCE_DIR) + "/" + path);
}

// The error numbers by their names in the code.
std::map<std::string, ErrorNumber> NumbersByName() {
  std::map<std::string, ErrorNumber> numbers;
  const std::string header = Source("core/error_numbers.h");
  const std::regex entry(R"((kErr\w+) = (\d+))");
  for (std::sregex_iterator it(header.begin(), header.end(), entry), end; it != end; ++it) {
    numbers[(*it)[1]] = static_cast<ErrorNumber>(std::stoul((*it)[2]));
  }
  return numbers;
}

// Every number the code quorvexcl is built from names (a number is raised, handed up or reported
// only by its name; 0 is success): the library, the engine, the platform layer, the shared front
// end code and the program's own. The viewer, the windowed program and the automation library
// are other programs.
std::set<ErrorNumber> NumbersTheCodeNames() {
  const std::map<std::string, ErrorNumber> byName = NumbersByName();
  std::set<ErrorNumber> named;
  const auto isNameChar = [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           ch == '_';
  };
  for (const char* folder : {"core", "pdflib", "engine", "platform", "apps/common", "apps/cli"}) {
    for (const auto& file :
         fs::recursive_directory_iterator(std::string(QUORVEX_SOURCE_DIR) + "/" + folder)) {
      const std::string path = file.path().string();
      const std::string extension = file.path().extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      // Where they are all defined, and the table itself.
      if (path.ends_with("/core/error_numbers.h") || path.find("/apps/cli/manual/") != path.npos) {
        continue;
      }
      const std::string text = testsupport::ReadFile(path);
      for (size_t at = text.find("kErr"); at != std::string::npos; at = text.find("kErr", at + 1)) {
        if (at > 0 && isNameChar(text[at - 1])) continue;
        size_t end = at;
        while (end < text.size() && isNameChar(text[end])) ++end;
        const auto found = byName.find(text.substr(at, end - at));
        if (found != byName.end() && found->second != 0) named.insert(found->second);
      }
    }
  }
  return named;
}

// When this fails, a number the code can now end a run with has no row (add one, with what to
// do), or a row names a number the code no longer raises.
TEST(CliEndNumbers, TheTableHoldsEveryNumberTheCodeRaisesAndNoOther) {
  std::set<ErrorNumber> listed;
  ErrorNumber before = 0;
  for (const CliEndNumber& row : CliEndNumbers()) {
    EXPECT_GT(row.number, before) << "the rows rise, each number once: " << row.number;
    before = row.number;
    listed.insert(row.number);
  }
  const std::set<ErrorNumber> named = NumbersTheCodeNames();
  ASSERT_FALSE(named.empty());
  for (ErrorNumber number : named) {
    EXPECT_TRUE(listed.count(number)) << number << " can end a run but has no row";
  }
  for (ErrorNumber number : listed) {
    EXPECT_TRUE(named.count(number)) << number << " has a row but the code never raises it";
  }
}

// Each row has its number's own text and something to do; its texts hold no table cell break or
// line break, and no open span.
TEST(CliEndNumbers, EachRowHasItsTextAndWhatToDo) {
  for (const CliEndNumber& row : CliEndNumbers()) {
    SCOPED_TRACE(row.number);
    char text[300];
    GetErrorText(row.number, text);
    EXPECT_STRNE(text, "Unknown error.");
    const std::string what = row.whatToDo;
    EXPECT_FALSE(what.empty());
    EXPECT_EQ(what.find('|'), std::string::npos);
    EXPECT_EQ(what.find('\n'), std::string::npos);
    EXPECT_EQ(std::count(what.begin(), what.end(), '`') % 2, 0);
  }
}

// The manual page lists every row, with its exit status; --help points at it and at the guide.
TEST(CliEndNumbers, TheManualPageListsEveryRowAndHelpPointsAtIt) {
  EXPECT_NE(Seen(CliUsageBody()).find(Seen(kCliEndNumbersPointer)), std::string::npos);
  if (Output("command -v groff").empty()) GTEST_SKIP() << "groff is not installed";
  testsupport::TempDir dir;
  const std::string page = dir.File("quorvexcl.1");
  testsupport::WriteFile(page, CliManualPage("9.8", "share/doc/quorvex"));
  const std::string shown =
      Seen(Output("groff -man -Tascii -rLL=2000n -P-cbou '" + page + "' 2>&1"));
  EXPECT_NE(shown.find("ERROR NUMBERS " + Seen(kCliEndNumbersIntro)), std::string::npos);
  for (const CliEndNumber& row : CliEndNumbers()) {
    char text[300];
    GetErrorText(row.number, text);
    const std::string head = std::to_string(row.number) + " (exit status " +
                             std::to_string(ExitStatusOf(row.number)) + "): " + Seen(text);
    EXPECT_NE(shown.find(head + " " + Seen(row.whatToDo)), std::string::npos) << head;
  }
}

// The guide's table is the code's own: when this fails, put the table printed here in place of
// the guide's.
TEST(CliEndNumbers, TheUserGuideHoldsTheTable) {
  const std::string guide = Source("docs/guides/user-guide.md");
  ASSERT_FALSE(guide.empty());
  const std::string table = CliEndNumbersGuideTable();
  EXPECT_NE(guide.find("## " + std::string(kCliEndNumbersTitle) + "\n"), std::string::npos);
  EXPECT_NE(guide.find("\n\n" + table + "\n"), std::string::npos)
      << "docs/guides/user-guide.md lacks this table:\n" << table;
}

}  // namespace end_numbers_test
