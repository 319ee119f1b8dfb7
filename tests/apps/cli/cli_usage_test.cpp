// quorvexcl --help: its text names every switch, fits a terminal and ends with the guide.
#include "apps/cli/cli_usage.h"
#include "apps/common/usage_guide.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace cli_usage_test {

// Every switch the dispatcher knows has its line, so none is left for the user to guess.
TEST(CliUsage, NamesEverySwitchAndEndsWithTheGuide) {
  const std::string text = CliUsageText("User guide: /somewhere/Quorvex_User_Guide.pdf\n");
  std::set<std::string> named;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    if (word.size() > 1 && word[0] == '-') named.insert(word);
  }
  for (const char* sw : {"-b", "-c", "-d", "-de", "-e", "-ex", "-f", "-h", "-i", "-k", "-m", "-n",
                         "-ne", "-ns", "-o", "-ow", "-pa", "-pr", "-r", "-s", "-sh", "-t", "-w",
                         "-wc", "-x", "-xx", "--help", "--version"}) {
    EXPECT_EQ(named.count(sw), 1u) << sw;
  }
  EXPECT_EQ(text.rfind("Usage: quorvexcl ", 0), 0u);
  const std::string last = "User guide: /somewhere/Quorvex_User_Guide.pdf\n";
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
  // Found or not (the test program has no guide beside it), the line says where to look.
  const std::string guide = UsageUserGuideLine();
  EXPECT_EQ(guide.rfind("User guide: ", 0), 0u) << guide;
  EXPECT_EQ(guide.back(), '\n');
}

// A terminal of 80 columns shows every line whole, and no text is left without its switches.
TEST(CliUsage, LinesFitEightyColumns) {
  std::istringstream lines(CliUsageText(""));
  bool afterSwitchesAlone = false;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(line.find('`'), std::string::npos) << line;
    if (!line.empty()) {
      EXPECT_NE(line.back(), ' ') << "'" << line << "'";
    }
    // Switches too long for their column stand alone, their text on the next line.
    if (afterSwitchesAlone) {
      EXPECT_EQ(line.rfind(std::string(34, ' '), 0), 0u) << line;
    }
    afterSwitchesAlone = line.rfind("  -w", 0) == 0 && line.find("  ", 4) == std::string::npos;
  }
}

}  // namespace cli_usage_test
