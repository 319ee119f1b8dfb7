/*
 * Drives the global trace log through its open, write and close functions, with the headless UI's
 * file chooser replaced by a script. The fixture keeps the last chooser request and answers it
 * with a path or with nothing. TearDown closes the log and resets the script, so each test starts
 * with a closed log. The tests cover writing while closed, truncation on open, the byte format of
 * each writer, cancelling, failed creation, backslash paths, and writers racing with close and
 * reopen.
 */
#include "pdflib/util/trace_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/ui/ui_headless.h"
#include "tests/support/fixtures.h"

namespace trace_log_test {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Opens the trace log on a file of a temporary folder through a scripted chooser.
class TraceLogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    LogClose();
    UIResetHeadlessScript();
  }
  // The script's third member answers file dialogs. The lambda copies each request into
  // lastRequest_ and returns answer, and std::nullopt acts as a cancel.
  void ChooseFile(std::optional<std::string> answer) {
    UISetHeadlessScript({{}, {}, [this, answer](const UIFileDialog& request) {
                           lastRequest_ = request;
                           return answer;
                         }});
  }
  void OpenOn(const std::string& path) {
    ChooseFile(path);
    LogOpen("Title", "name.txt", nullptr);
    // An ASSERT in a void helper ends only the helper, so the calling test goes on after a failure
    // here.
    ASSERT_EQ(LogIsOpen(), 1);
  }
  TempDir dir_;
  // dir_ is declared first, so it is built first and its File call is valid here.
  std::string path_ = dir_.File("trace.txt");
  UIFileDialog lastRequest_;
};

TEST_F(TraceLogTest, ClosedLogWritesNothing) {
  // Each writer is called with the log closed, and none of them may create the file.
  LogClose();
  EXPECT_EQ(LogIsOpen(), 0);
  LogPrintf("%d", 5);
  LogHexDump("\x05\xab", 2);
  LogWriteString("x");
  LogWrite("x", 1);
  LogNumber(3);
  EXPECT_FALSE(testsupport::FileExists(path_));
}

TEST_F(TraceLogTest, OpenDefaultAsksAndWritesTheFirstLine) {
  // The file starts with old text, so the expected result shows that opening truncates it and
  // writes "Log file" and CRLF first.
  WriteFile(path_, "old content that must go");
  ChooseFile(path_);
  LogOpenDefault();
  ASSERT_EQ(LogIsOpen(), 1);
  LogWriteString("next");
  LogClose();
  EXPECT_EQ(ReadFile(path_), "Log file\r\nnext");
  EXPECT_TRUE(lastRequest_.save);
  EXPECT_EQ(lastRequest_.title, "Create log file as");
  EXPECT_EQ(lastRequest_.initialName, "vezuvi.txt");
  EXPECT_EQ(lastRequest_.defaultExtension, "txt");
  EXPECT_TRUE(lastRequest_.overwritePrompt);
  const std::vector<std::pair<std::string, std::string>> filters = {
      {"Text File (*.txt)", "*.txt"}, {"Any Files (*.*)", "*.*"}};
  EXPECT_EQ(lastRequest_.filters, filters);
}

TEST_F(TraceLogTest, WritersFormatTheirBytes) {
  OpenOn(path_);
  // The expected text shows each writer's format: a hex dump writes each byte as two lowercase
  // digits and a space, LogNumber writes signed decimal, and LogWrite takes a byte count, so 2
  // writes "ab" and 0 writes nothing.
  LogHexDump("\x05\xab", 2);
  LogWriteString("|");
  LogNumber(-12);
  LogWriteString("|");
  LogPrintf("%s=%d", "n", 7);
  LogText("|");
  LogWrite("abc", 2);
  LogWrite("zzz", 0);
  LogClose();
  EXPECT_EQ(ReadFile(path_), "05 ab |-12|n=7|ab");
}

TEST_F(TraceLogTest, LongFormattedTextIsWrittenWhole) {
  OpenOn(path_);
  const std::string text(5000, 'q');
  // The output is 5002 bytes, and it must reach the file whole, not cut to some buffer size.
  LogPrintf("<%s>", text.c_str());
  LogClose();
  EXPECT_EQ(ReadFile(path_), "<" + text + ">");
}

TEST_F(TraceLogTest, CancelClosesTheLogThatWasOpen) {
  OpenOn(path_);
  LogWriteString("kept");
  // A cancelled chooser on a reopen closes the log that was open, so the text written before stays
  // in the file and later writes are dropped.
  ChooseFile(std::nullopt);
  LogOpen("Title", "x.txt", nullptr);
  EXPECT_EQ(LogIsOpen(), 0);
  LogWriteString("dropped");
  EXPECT_EQ(ReadFile(path_), "kept");
}

TEST_F(TraceLogTest, HeadlessWithoutScriptStaysClosed) {
  // With no script, the headless chooser gives no path, so the log stays closed.
  UIResetHeadlessScript();
  LogOpenDefault();
  EXPECT_EQ(LogIsOpen(), 0);
}

TEST_F(TraceLogTest, FailedCreationStaysClosed) {
  // The chosen folder does not exist, so the file cannot be created and the log stays closed.
  ChooseFile(dir_.File("no/such/folder/t.txt"));
  LogOpen("Title", "t.txt", nullptr);
  EXPECT_EQ(LogIsOpen(), 0);
}

TEST_F(TraceLogTest, BackslashesInTheChosenPathAreSeparators) {
  std::filesystem::create_directory(dir_.File("sub"));
  ChooseFile(dir_.path() + "\\sub\\t.txt");
  // The filter argument is a list of name and pattern pairs, each ending in a NUL; one pair gives
  // one filter in the request.
  LogOpen("Title", "t.txt", "Log (*.log)\0*.log\0");
  ASSERT_EQ(LogIsOpen(), 1);
  LogWriteString("x");
  LogClose();
  EXPECT_EQ(ReadFile(dir_.File("sub/t.txt")), "x");
  EXPECT_EQ(lastRequest_.filters.size(), 1u);
}

TEST_F(TraceLogTest, WritersRaceWithCloseAndReopen) {
  OpenOn(path_);
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  // Four threads write while the main thread closes and reopens the log 200 times. The check below
  // passes only if every record landed whole, never split by a close or mixed with another
  // thread's record.
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&stop] {
      while (!stop.load()) {
        LogPrintf("line %d\n", 1);
        LogHexDump("ab", 2);
      }
    });
  }
  for (int i = 0; i < 200; ++i) {
    LogClose();
    // Each reopen truncates path_, so the file keeps only what was written after the last open.
    LogOpen("Title", "t.txt", nullptr);  // the script still answers path_
  }
  stop.store(true);
  for (auto& writer : writers) writer.join();
  LogClose();
  // Every write went whole into the file it was made for.
  const std::string content = ReadFile(path_);
  size_t pos = 0;
  while (pos < content.size()) {
    if (content.compare(pos, 7, "line 1\n") == 0) {
      pos += 7;
    } else {
      ASSERT_EQ(content.compare(pos, 6, "61 62 "), 0) << content.substr(pos, 20);
      pos += 6;
    }
  }
}

}  // namespace trace_log_test
