// quorvexcl's switch text in its three forms: --help, the manual page as groff shows it, and the
// user guide's tables, which must hold every switch and every text of the one source.
#include "apps/cli/manual/switch_render.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "apps/cli/manual/switch_text.h"
#include "tests/apps/cli/manual/shown_text.h"
#include "tests/support/fixtures.h"

namespace switch_render_test {

using manualtest::Output;
using manualtest::Seen;

// Every group's title, every line's switches and text (also the description and the exit
// status) is in what a reader sees of shown.
void ExpectEveryText(const std::string& shown, const std::string& form) {
  const std::string seen = Seen(shown);
  for (const std::string& text : {std::string(kCliDescription), std::string(kCliPathLimit),
                                  std::string(kCliExitStatus)}) {
    EXPECT_NE(seen.find(Seen(text)), std::string::npos) << form << " lacks: " << text;
  }
  for (const CliSwitchGroup& group : CliSwitchGroups()) {
    EXPECT_NE(seen.find(group.title), std::string::npos) << form << " lacks " << group.title;
    for (const CliSwitchLine& line : group.lines) {
      EXPECT_NE(seen.find(Seen(line.switches)), std::string::npos)
          << form << " lacks: " << line.switches;
      EXPECT_NE(seen.find(Seen(line.text)), std::string::npos) << form << " lacks: " << line.text;
    }
  }
}

TEST(CliSwitchText, UsageShowsEveryText) { ExpectEveryText(CliUsageBody(), "--help"); }

// The page as man shows it: groff warns of nothing, and every text is there. One line per
// paragraph (a very long line length), so that no word is hyphenated.
TEST(CliSwitchText, ManualPageShowsEveryTextWithoutWarnings) {
  if (Output("command -v groff").empty()) GTEST_SKIP() << "groff is not installed";
  testsupport::TempDir dir;
  const std::string page = dir.File("quorvexcl.1");
  testsupport::WriteFile(page, CliManualPage("9.8", "share/doc/quorvex"));
  EXPECT_EQ(Output("groff -man -Tascii -ww -z '" + page + "' 2>&1"), "");
  const std::string shown = Output("groff -man -Tascii -rLL=2000n -P-cbou '" + page + "' 2>&1");
  ExpectEveryText(shown, "the manual page");
  EXPECT_NE(shown.find("quorvexcl - split PDF files"), std::string::npos) << shown;
  EXPECT_NE(shown.find("VORN PDF Quorvex 9.8"), std::string::npos) << shown;
  EXPECT_NE(shown.find("share/doc/quorvex/"), std::string::npos) << shown;
}

// The guide's tables are the text's own: when this fails, put the table printed here in place
// of the guide's.
TEST(CliSwitchText, TheUserGuideHoldsTheTables) {
  const std::string guide =
      testsupport::ReadFile(std::string(QUORVEX_SOURCE_DIR) + "/docs/guides/user-guide.md");
  ASSERT_FALSE(guide.empty());
  for (size_t group = 0; group < CliSwitchGroups().size(); ++group) {
    const std::string table = CliGuideTable(group);
    // Whole: a blank line or the end of the guide on both sides.
    EXPECT_NE(guide.find("\n\n" + table + "\n"), std::string::npos)
        << "docs/guides/user-guide.md lacks this table:\n" << table;
  }
}

// The texts stay valid in every form: no table cell ends early, no span is left open.
TEST(CliSwitchText, TextsHaveClosedSpansAndNoCellBreaks) {
  for (const CliSwitchGroup& group : CliSwitchGroups()) {
    for (const CliSwitchLine& line : group.lines) {
      for (const std::string text : {line.switches, line.text}) {
        EXPECT_EQ(text.find('|'), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        size_t marks = 0;
        for (char ch : text) marks += ch == '`' ? 1 : 0;
        EXPECT_EQ(marks % 2, 0u) << text;
      }
    }
  }
}

}  // namespace switch_render_test
