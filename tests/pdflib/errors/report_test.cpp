#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "pdflib/errors/error_dialog.h"
#include "platform/ui/ui_headless.h"
#include "tests/pdflib/errors/status_log_capture.h"

namespace report_test {

// The first error code is kept for the life of the process; each test starts it afresh here.
class FirstErrorCodeTest : public ::testing::Test {
 protected:
  void SetUp() override { gFirstErrorCode.store(0); }
  SilentModeScope silent_{1};
};

TEST_F(FirstErrorCodeTest, KeepsTheFirstNonZeroNumber) {
  ReportError(0, 1, "a.cpp");
  EXPECT_EQ(GetFirstErrorCode(), 0u);
  ReportError(403, 1, "a.cpp");
  ReportError(700, 2, "a.cpp");
  EXPECT_EQ(GetFirstErrorCode(), 403u);
  ReportErrorDetailedAnsi(12007, nullptr, 3, "b.cpp", "t", "d", nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetFirstErrorCode(), 403u);
}

TEST_F(FirstErrorCodeTest, WarningsLeaveItAlone) {
  ReportWarning(600, 1, "a.cpp");
  EXPECT_EQ(GetFirstErrorCode(), 0u);
}

TEST_F(FirstErrorCodeTest, RacingReportersSetItExactlyOnce) {
  std::vector<std::thread> threads;
  for (ErrorNumber code = 1; code <= 8; ++code) {
    threads.emplace_back([code] {
      for (int i = 0; i < 50; ++i) ReportError(100 + code, i, "race.cpp");
    });
  }
  for (auto& thread : threads) thread.join();
  const uint32_t kept = GetFirstErrorCode();
  EXPECT_GE(kept, 101u);
  EXPECT_LE(kept, 108u);
  ReportError(900, 1, "later.cpp");
  EXPECT_EQ(GetFirstErrorCode(), kept);
}

TEST(ReportTest, ReportLinesInTheStatusLog) {
  SilentModeScope silent(1);
  StatusLogCapture log;
  EXPECT_EQ(ReportErrorDetailedAnsi(403, nullptr, 12, "C:\\src\\PFCalls.cpp", "No such file",
                                    "a.pdf", nullptr, nullptr, nullptr, nullptr),
            1);
  ReportError(0, 34, "/home/dev/src/zero.cpp");
  ReportError(12007, 5, "");
  EXPECT_EQ(log.Content(),
            "\r\nError: IO Error (403)  from source code PFCalls.cpp line 12\r\n"
            "No such file  a.pdf\r\n\r\n"
            "\r\nError: Unknown error. (0)  from source code zero.cpp line 34\r\n"
            "  \r\n\r\n"
            "\r\nError: CPTokenStackUnderflow.  There is a drawing command that is not "
            "understood. (12007)  from source code  line 5\r\n  \r\n\r\n");
}

// While a thread names what it works on, each of its reports names it after its own detail,
// unless the report names it already; other threads' reports and the remembered text do not.
TEST(ReportTest, ThreadSubjectIsNamedInEachReportOfThatThread) {
  SilentModeScope silent(1);
  StatusLogCapture log;
  ReportedNumbersReset();
  ReportSetThreadSubject("Input file", "/w/busy/a.pdf");
  ReportError(103, 7, "trailer.cpp");
  ReportErrorDetailedAnsi(708, nullptr, 8, "p.cpp", "Just so", "detail", nullptr, nullptr, nullptr,
                          nullptr);
  ReportErrorDetailedAnsi(104, nullptr, 9, "w.cpp", "Stopped", "/w/busy/a.pdf", nullptr, nullptr,
                          nullptr, nullptr);
  std::thread([] { ReportError(403, 10, "other.cpp"); }).join();
  EXPECT_EQ(ReportedText(708), "Just so detail");
  ReportSetThreadSubject(nullptr, nullptr);
  ReportError(700, 11, "x.cpp");
  EXPECT_EQ(log.Content(),
            "\r\nError: Not implemented yet. (103)  from source code trailer.cpp line 7\r\n"
            "  Input file: /w/busy/a.pdf\r\n\r\n"
            "\r\nError: Just read end of array (708)  from source code p.cpp line 8\r\n"
            "Just so  detail  Input file: /w/busy/a.pdf\r\n\r\n"
            "\r\nError: User pressed cancel. (104)  from source code w.cpp line 9\r\n"
            "Stopped  /w/busy/a.pdf\r\n\r\n"
            "\r\nError: IO Error (403)  from source code other.cpp line 10\r\n  \r\n\r\n"
            "\r\nError: File is missing StartXRef.  Probably corrupt or not PDF. (700)  from "
            "source code x.cpp line 11\r\n  \r\n\r\n");
}

// What a report said besides its number stays with the number on the reporting thread: the
// first report of each number, its text and detail in one line, wide details as UTF-8; a reset
// forgets them, and another thread never sees them.
TEST(ReportTest, ReportedTextIsTheFirstReportOfTheNumberOnThisThread) {
  SilentModeScope silent(1);
  ReportedNumbersReset();
  ReportErrorDetailedAnsi(103, nullptr, 1, "t.cpp", "Encrypted PDF files are not supported.", "",
                          nullptr, nullptr, nullptr, nullptr);
  ReportErrorDetailedAnsi(103, nullptr, 2, "t.cpp", "a later one", "", nullptr, nullptr, nullptr,
                          nullptr);
  ReportErrorDetailedAnsi(700, nullptr, 3, "t.cpp", "", "  Cross-reference streams.\r\n",
                          nullptr, nullptr, nullptr, nullptr);
  ReportErrorDetailed(403, nullptr, 4, "t.cpp", "No such file", u"caf\u00e9.pdf", nullptr,
                      nullptr, nullptr, nullptr, 1);
  ReportError(701, 5, "t.cpp");
  EXPECT_EQ(ReportedText(103), "Encrypted PDF files are not supported.");
  EXPECT_EQ(ReportedText(700), "Cross-reference streams.");
  EXPECT_EQ(ReportedText(403), "No such file caf\xc3\xa9.pdf");
  EXPECT_EQ(ReportedText(701), "");
  EXPECT_EQ(ReportedText(902), "");
  std::string elsewhere = "?";
  std::thread([&] { elsewhere = ReportedText(103); }).join();
  EXPECT_EQ(elsewhere, "");
  ReportedNumbersReset();
  EXPECT_EQ(ReportedText(103), "");
}

// A number a caller ends with for a failure another report of its thread told counts as
// reported, with that report's text; without that report it does not.
TEST(ReportTest, ANumberCountsAsReportedOnlyThroughAReportOfThisThread) {
  SilentModeScope silent(1);
  ReportedNumbersReset();
  ReportCountsAsReported(102, 108);
  EXPECT_FALSE(ReportedOnThisThread(102));
  ReportErrorDetailedAnsi(108, nullptr, 1, "c.cpp", "Bad line", "x", nullptr, nullptr, nullptr,
                          nullptr);
  std::thread([] { ReportCountsAsReported(102, 108); }).join();
  EXPECT_FALSE(ReportedOnThisThread(102));
  ReportCountsAsReported(102, 108);
  EXPECT_TRUE(ReportedOnThisThread(102));
  EXPECT_EQ(ReportedText(102), "Bad line x");
  ReportedNumbersReset();
}

// A helper thread given its caller's context reports as the caller would: the subject is named,
// and, with the caller's file in work, the report that sets the first error keeps that file. What
// it reported then counts as reported on the caller, with its text; a helper without the context
// names nothing, and its own context ends with its scope.
TEST(ReportTest, AHelperGivenTheContextReportsAsItsCallerWould) {
  SilentModeScope silent(1);
  StatusLogCapture log;
  gFirstErrorCode.store(0);
  ReportedNumbersReset();
  ReportSetThreadSubject("Input file", "/w/busy/a.pdf");
  const ReportThreadFileScope file("control file", "/w/list.txt");
  const ReportThreadContext context = ReportTakeThreadContext();
  ReportedList reported;
  std::string afterScope = "?";
  std::thread([&] {
    {
      const ReportHelperScope scope(context);
      ReportErrorDetailedAnsi(708, nullptr, 8, "p.cpp", "Just so", "detail", nullptr, nullptr,
                              nullptr, nullptr);
      reported = scope.Reported();
    }
    ReportError(403, 9, "q.cpp");
    afterScope = ReportedText(708);
  }).join();
  EXPECT_EQ(afterScope, "");
  ASSERT_EQ(reported, (ReportedList{{708, "Just so detail"}}));
  EXPECT_FALSE(ReportedOnThisThread(708));
  ReportAddReported(reported);
  EXPECT_TRUE(ReportedOnThisThread(708));
  EXPECT_EQ(ReportedText(708), "Just so detail");
  EXPECT_EQ(GetFirstErrorFile(), "control file: /w/list.txt");
  ReportSetThreadSubject(nullptr, nullptr);
  ReportedNumbersReset();
  gFirstErrorCode.store(0);
  EXPECT_EQ(log.Content(),
            "\r\nError: Just read end of array (708)  from source code p.cpp line 8\r\n"
            "Just so  detail  Input file: /w/busy/a.pdf\r\n\r\n"
            "\r\nError: IO Error (403)  from source code q.cpp line 9\r\n  \r\n\r\n");
}

// The report that sets the first error code keeps the file its thread named; later reports,
// and reports of threads that name none, keep nothing.
TEST(ReportTest, TheFirstErrorKeepsTheFileItsThreadNamed) {
  SilentModeScope silent(1);
  const uint32_t first = gFirstErrorCode.exchange(0);
  std::thread([] {
    ReportSetThreadFile("control file", "list.txt");
    ReportError(403, 1, "pf.cpp");
    ReportSetThreadFile(nullptr, nullptr);
  }).join();
  ReportError(700, 2, "x.cpp");
  EXPECT_EQ(GetFirstErrorCode(), 403u);
  EXPECT_EQ(GetFirstErrorFile(), "control file: list.txt");
  gFirstErrorCode.store(0);
  ReportError(700, 3, "x.cpp");
  EXPECT_EQ(GetFirstErrorFile(), "");
  gFirstErrorCode.store(first);
}

// What the first report kept for a program's last line: the file and the system's reason (the
// file layer's text, or the one given), or what was refused. Each is taken by its one report.
TEST(ReportTest, TheFirstErrorKeepsTheReasonOrWhatWasRefused) {
  SilentModeScope silent(1);
  StatusLogCapture log;
  const uint32_t first = gFirstErrorCode.exchange(0);
  struct Case {
    std::function<void()> report;
    std::string file, reason, refusal;
  };
  const Case cases[] = {
      {[] {
         ReportSetThreadFile("coordinate file", "rules.crd");
         ReportErrorDetailedAnsi(403, nullptr, 1, "pf.cpp", "No such file or directory",
                                 "rules.crd", nullptr, nullptr, nullptr, nullptr);
         ReportSetThreadFile(nullptr, nullptr);
       },
       "coordinate file: rules.crd", "No such file or directory", ""},
      {[] {
         ReportFileError(410, 2, "t.cpp", "output", "a/b", "Folder could not be created. Not a "
                         "directory", "Not a directory");
       },
       "output: a/b", "Not a directory", ""},
      {[] { ReportRefusal(103, 3, "x.cpp", "Streams are refused.", "", "use qpdf"); }, "", "",
       "Streams are refused."},
      // A plain report names nothing, also right after the others on the same thread.
      {[] {
         ReportFileError(419, 4, "t.cpp", "output", "a", "exists", "File exists");
         ReportRefusal(103, 5, "x.cpp", "refused", "", "");
         gFirstErrorCode.store(0);
         ReportError(700, 6, "x.cpp");
       },
       "", "", ""},
  };
  for (const Case& c : cases) {
    gFirstErrorCode.store(0);
    std::thread(c.report).join();
    EXPECT_EQ(GetFirstErrorFile(), c.file);
    EXPECT_EQ(GetFirstErrorReason(), c.reason);
    EXPECT_EQ(GetFirstErrorRefusal(), c.refusal);
  }
  // The report itself says what it was given: the path as the detail.
  EXPECT_NE(log.Content().find("Folder could not be created. Not a directory  a/b"),
            std::string::npos);
  gFirstErrorCode.store(first);
}

// A write that fails names the output being written, with the system's reason, whatever the
// thread reads meanwhile; a failure that is not a write names nothing of it. Scopes nest: the
// end of one names the outer one's output again, and the one that saw the failure knows.
TEST(ReportTest, AFailedWriteNamesTheOutputBeingWritten) {
  SilentModeScope silent(1);
  StatusLogCapture log;
  const uint32_t first = gFirstErrorCode.exchange(0);
  struct Case {
    const char* name;
    std::function<bool()> report;  // true when the scope that saw the write failure knew it
    std::string file, reason;
  };
  const Case cases[] = {
      {"write",
       [] {
         const ReportWritingScope writing("out/a.pdf");
         ReportWriteFailure(403, 1, "pf.cpp", "No space left on device");
         return writing.Failed();
       },
       "output: out/a.pdf", "No space left on device"},
      {"read meanwhile",
       [] {
         const ReportWritingScope writing("out/a.pdf");
         ReportError(418, 2, "pf.cpp");
         return !writing.Failed();
       },
       "", ""},
      {"nested, then the outer again",
       [] {
         const ReportWritingScope outer("t.txt");
         bool innerFailed = false;
         {
           const ReportWritingScope inner("out/b.pdf");
           gFirstErrorCode.store(0);
           ReportWriteFailure(403, 3, "pf.cpp", "File too large");
           innerFailed = inner.Failed();
         }
         gFirstErrorCode.store(0);
         ReportWriteFailure(403, 4, "pf.cpp", "No space left on device");
         return innerFailed && outer.Failed();
       },
       "output: t.txt", "No space left on device"},
      {"no scope", [] { ReportWriteFailure(403, 5, "pf.cpp", "Input/output error"); return true; },
       "", ""},
      // A file named around a nested scope is named again once the inner one ends.
      {"file scopes nest",
       [] {
         const ReportThreadFileScope control("control file", "list.txt");
         { const ReportThreadFileScope input("input", "in.pdf"); }
         ReportErrorDetailedAnsi(403, nullptr, 6, "pf.cpp", "Is a directory", "", nullptr,
                                 nullptr, nullptr, nullptr);
         return true;
       },
       "control file: list.txt", "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gFirstErrorCode.store(0);
    bool knew = false;
    std::thread([&] { knew = c.report(); }).join();
    EXPECT_TRUE(knew);
    EXPECT_EQ(GetFirstErrorFile(), c.file);
    EXPECT_EQ(GetFirstErrorReason(), c.reason);
  }
  // The report says the reason, with the output as its detail.
  EXPECT_NE(log.Content().find("No space left on device  out/a.pdf"), std::string::npos)
      << log.Content();
  gFirstErrorCode.store(first);
}

TEST(ReportTest, LongSourceNameIsCutNotOverflowed) {
  SilentModeScope silent(1);
  StatusLogCapture log;
  const std::string longName(5000, 'n');
  ReportError(906, -7, longName.c_str());
  const std::string content = log.Content();
  const size_t headEnd = content.find("\r\n", 2) + 2;
  const std::string head = content.substr(0, headEnd);
  EXPECT_EQ(head.size(), 399u);
  EXPECT_EQ(head.rfind("\r\nError: Too many holded documents", 0), 0u);
  EXPECT_EQ(head.substr(head.size() - 11), "n line -7\r\n");
  EXPECT_EQ(content.substr(headEnd), "  \r\n\r\n");
}

TEST(ReportTest, WideDetailIsLoggedAsUtf8) {
  SilentModeScope silent(1);
  StatusLogCapture log;
  ReportErrorDetailed(403, nullptr, 9, "x.cpp", "Cannot open", u"caf\u00e9 \U0001F600.pdf",
                      nullptr, nullptr, nullptr, nullptr, 1);
  EXPECT_NE(log.Content().find("Cannot open  caf\xc3\xa9 \xf0\x9f\x98\x80.pdf\r\n\r\n"),
            std::string::npos);
}

TEST(ReportTest, SilentReportShowsNothing) {
  SilentModeScope silent(1);
  int dialogs = 0;
  UIRegisterDialogTemplate(nullptr,
                           GetErrorReportDialogTemplate(ErrorReportDialogStyle::kCommandLineApp));
  UIScopedHeadlessScript script({[&](UIWindow w, UIModule, int32_t) {
                                   ++dialogs;
                                   UIPressButton(w, kErrorItemButton1);
                                 },
                                 {},
                                 {}});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ReportErrorDetailedAnsi(403, nullptr, 1, "x.cpp", "t", "d", "A", "B", "C", "D"), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(dialogs, 0);
  UIUnregisterDialogTemplate(nullptr, kErrorReportDialogId);
}

TEST(ReportTest, UnshowableReportGoesToStandardError) {
  SilentModeScope silent(0);
  UIResetHeadlessScript();  // headless without a script: no dialog can be shown
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ReportErrorDetailedAnsi(419, nullptr, 88, "dir/pf.cpp", "Tried to create", "/t/a.pdf",
                                    nullptr, nullptr, nullptr, nullptr),
            1);
  ReportError(700, 3, "xref.cpp");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Error: File already exists (419)  from source code pf.cpp line 88\n"
            "Tried to create  /t/a.pdf\n"
            "Error: File is missing StartXRef.  Probably corrupt or not PDF. (700)  from source "
            "code xref.cpp line 3\n");
}

TEST(ReportTest, DialogIsLookedUpInTheResourceModule) {
  SilentModeScope silent(0);
  static const char kModule = 'm';
  EXPECT_EQ(SetResourceModule(&kModule), &kModule);
  EXPECT_EQ(GetResourceModule(), &kModule);
  UIRegisterDialogTemplate(&kModule,
                           GetErrorReportDialogTemplate(ErrorReportDialogStyle::kCommandLineApp));
  UIModule seenModule = nullptr;
  UIScopedHeadlessScript script({[&](UIWindow w, UIModule module, int32_t) {
                                   seenModule = module;
                                   UIPressButton(w, kErrorItemButton1);
                                 },
                                 {},
                                 {}});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ReportError(403, 1, "x.cpp"), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(seenModule, &kModule);
  SetResourceModule(nullptr);
  UIUnregisterDialogTemplate(&kModule, kErrorReportDialogId);
}

TEST(ShowWarningTest, LogsAndShowsTheWarningBox) {
  SilentModeScope silent(0);
  StatusLogCapture log;
  std::string text, caption;
  uint32_t flags = 0;
  UIWindow owner = nullptr;
  UIScopedHeadlessScript script({{},
                                 [&](UIWindow o, const std::string& t, const std::string& c,
                                     uint32_t f) {
                                   owner = o, text = t, caption = c, flags = f;
                                   return int{kUIIdOk};
                                 },
                                 {}});
  auto fakeOwner = reinterpret_cast<UIWindow>(0x10);
  EXPECT_EQ(ShowWarning("Cannot start any more splitting.", fakeOwner), kUIIdOk);
  EXPECT_EQ(text, "Cannot start any more splitting.");
  EXPECT_EQ(caption, "Warning");
  EXPECT_EQ(flags, 0x10010u);
  EXPECT_EQ(owner, fakeOwner);
  EXPECT_EQ(ShowWarningNoOwner("second"), kUIIdOk);
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(log.Content(), "\r\nCannot start any more splitting.\r\n\r\nsecond\r\n");
}

TEST(ShowWarningTest, SilentWarningIsOnlyLogged) {
  SilentModeScope silent(1);
  StatusLogCapture log;
  int boxes = 0;
  UIScopedHeadlessScript script({{},
                                 [&](UIWindow, const std::string&, const std::string&, uint32_t) {
                                   ++boxes;
                                   return int{kUIIdOk};
                                 },
                                 {}});
  EXPECT_EQ(ShowWarning("quiet", nullptr), 0);
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(log.Content(), "\r\nquiet\r\n");
}

TEST(ShowWarningTest, UnshowableWarningGoesToStandardError) {
  SilentModeScope silent(0);
  UIResetHeadlessScript();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ShowWarning("no display", nullptr), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: no display\n");
}

// A note may come once per page: it never asks for an answer, in any mode, and reaches standard
// error exactly where reports do without a dialog (SetReportsToStandardError).
TEST(NoteWarningTest, LogsAndGoesToStandardErrorWithoutADialog) {
  int dialogs = 0;
  int boxes = 0;
  UIScopedHeadlessScript script({[&](UIWindow w, UIModule, int32_t) {
                                   ++dialogs;
                                   UIPressButton(w, kErrorItemButton1);
                                 },
                                 [&](UIWindow, const std::string&, const std::string&, uint32_t) {
                                   ++boxes;
                                   return int{kUIIdOk};
                                 },
                                 {}});
  for (int silent : {0, 1}) {
    for (int toStandardError : {0, 1}) {
      SCOPED_TRACE(std::to_string(silent) + " " + std::to_string(toStandardError));
      SilentModeScope mode(silent);
      const int previous = SetReportsToStandardError(toStandardError);
      StatusLogCapture log;
      ::testing::internal::CaptureStderr();
      NoteWarning("page 3 could not be read");
      const std::string err = ::testing::internal::GetCapturedStderr();
      SetReportsToStandardError(previous);
      EXPECT_EQ(log.Content(), "\r\nWarning: page 3 could not be read\r\n");
      EXPECT_EQ(err, toStandardError != 0 ? "Warning: page 3 could not be read\n" : "");
    }
  }
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(boxes, 0);
}

// While a collector is set on a thread, what its reports and warnings would write to standard
// error goes there, byte for byte, and nothing to standard error; the status log still gets its
// lines, a dialog that can be shown is still shown, and other threads write as before.
TEST(ReportTest, ACollectorTakesWhatWouldGoToStandardError) {
  SilentModeScope silent(0);
  StatusLogCapture log;
  UIResetHeadlessScript();  // no dialog or box can be shown
  const int previous = SetReportsToStandardError(1);
  std::string collected;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(CollectStandardErrorReports(&collected), nullptr);
  ReportErrorDetailedAnsi(419, nullptr, 88, "pf.cpp", "Tried to create", "/t/a.pdf", nullptr,
                          nullptr, nullptr, nullptr);
  ShowWarning("no display", nullptr);
  NoteWarning("page 3 could not be read");
  std::thread([] { ReportError(700, 3, "xref.cpp"); }).join();
  EXPECT_EQ(CollectStandardErrorReports(nullptr), &collected);
  ReportError(701, 4, "xref.cpp");
  const std::string err = ::testing::internal::GetCapturedStderr();
  SetReportsToStandardError(previous);
  EXPECT_EQ(collected,
            "Error: File already exists (419)  from source code pf.cpp line 88\n"
            "Tried to create  /t/a.pdf\n"
            "Warning: no display\n"
            "Warning: page 3 could not be read\n");
  EXPECT_EQ(err,
            "Error: File is missing StartXRef.  Probably corrupt or not PDF. (700)  from source "
            "code xref.cpp line 3\n"
            "Error: XRef table errror.  File may be corrupt. (701)  from source code xref.cpp "
            "line 4\n");
  const std::string logged = log.Content();
  for (const char* line : {"Error: File already exists (419)", "\r\nno display\r\n",
                           "Warning: page 3 could not be read", "(700)", "(701)"}) {
    EXPECT_NE(logged.find(line), std::string::npos) << line;
  }

  // A dialog that can be shown still shows the report, and nothing is collected.
  int dialogs = 0;
  UIRegisterDialogTemplate(nullptr,
                           GetErrorReportDialogTemplate(ErrorReportDialogStyle::kCommandLineApp));
  UIScopedHeadlessScript script({[&](UIWindow w, UIModule, int32_t) {
                                   ++dialogs;
                                   UIPressButton(w, kErrorItemButton1);
                                 },
                                 {},
                                 {}});
  collected.clear();
  CollectStandardErrorReports(&collected);
  ReportError(403, 1, "x.cpp");
  CollectStandardErrorReports(nullptr);
  UIUnregisterDialogTemplate(nullptr, kErrorReportDialogId);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(collected, "");
}

TEST(ReportTest, ClosedLogTakesNothingAndFailsNothing) {
  SilentModeScope silent(1);
  CloseStatusLog();
  EXPECT_EQ(WriteStatusLog("dropped"), 0u);
  EXPECT_EQ(ReportError(403, 1, "x.cpp"), 1);
  EXPECT_EQ(ShowWarning("dropped", nullptr), 0);
  EXPECT_EQ(CloseStatusLog(), 0u);
}

}  // namespace report_test
