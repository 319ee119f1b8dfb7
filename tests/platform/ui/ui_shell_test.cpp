/*
 * Tests the shell opener by putting a shell script named xdg-open into a folder under TMPDIR and
 * placing that folder first on PATH through EnvScope for the length of each test. The first test
 * has the script log each argument it gets and checks that a target full of shell metacharacters
 * arrives whole, as one argument. The second rewrites the script once per case and maps its exit
 * to the expected result. The third points PATH at a folder with no opener in it.
 */
#include "platform/ui/ui_shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/scopes.h"

namespace ui_shell_test {

std::string Folder() { return std::string(std::getenv("TMPDIR")) + "/shell-bin"; }

// A stand-in opener: records its arguments one per line, then exits with the code asked for.
void MakeOpener(const std::string& body) {
  mkdir(Folder().c_str(), 0700);
  const std::string path = Folder() + "/xdg-open";
  unlink(path.c_str());  // a still running opener keeps reading its own copy
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  chmod(path.c_str(), 0700);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(UIShellOpen, TheTargetReachesTheOpenerAsOneArgument) {
  const std::string log = Folder() + "/args.txt";
  unlink(log.c_str());  // the opener appends: a repeated run starts from no record
  MakeOpener("for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + "'; done; exit 0");
  testsupport::EnvScope path("PATH", Folder() + ":/usr/bin:/bin");
  const std::string url = "https://x.example/a b;c $(touch /tmp/no) \"q\" 'r' `s`&t=1";
  EXPECT_EQ(UIShellOpen(url), kUIShellSuccess);
  EXPECT_EQ(ReadAll(log), url + "\n");
}

TEST(UIShellOpen, ResultsFollowTheOpenersExitStatus) {
  const std::pair<const char*, int32_t> cases[] = {
      {"exit 0", kUIShellSuccess}, {"exit 1", 1},  {"exit 2", 2},
      {"exit 3", 31},              {"exit 4", 4},  {"sleep 5", kUIShellSuccess},
      {"kill -9 $$", 31},
  };
  testsupport::EnvScope path("PATH", Folder() + ":/usr/bin:/bin");
  for (const auto& [body, expected] : cases) {
    SCOPED_TRACE(body);
    MakeOpener(body);
    EXPECT_EQ(UIShellOpen("file.pdf"), expected);
  }
}

TEST(UIShellOpen, AMissingOpenerIsNotStartable) {
  // This folder holds no opener, so the result is 31, the same code the exit 3 and signal cases
  // give.
  testsupport::EnvScope path("PATH", std::string(std::getenv("TMPDIR")) + "/empty-path");
  EXPECT_EQ(UIShellOpen("x"), 31);
  // When the program cannot be started, and also when the argument list is empty, the test expects
  // the second argument, 2, to come back.
  EXPECT_EQ(UIShellRun({"no-such-program-here"}, 2), 2);
  EXPECT_EQ(UIShellRun({}, 2), 2);
}

}  // namespace ui_shell_test
