// quorvexcl --help: its text names every switch and ends with the guide.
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
  const std::string last = "User guide: /somewhere/Quorvex_User_Guide.pdf\n";
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
  // Found or not (the test program has no guide beside it), the line says where to look.
  const std::string guide = UsageUserGuideLine();
  EXPECT_EQ(guide.rfind("User guide: ", 0), 0u) << guide;
  EXPECT_EQ(guide.back(), '\n');
}

}  // namespace cli_usage_test
