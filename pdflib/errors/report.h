// Error texts, the error and warning reporters, and the status log.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/types.h"
#include "core/error_numbers.h"

// Process-wide values. Several threads read and write them, so they are atomic.
extern std::atomic<uint32_t> gFirstErrorCode;  // first non-zero reported number; set once
extern std::atomic<int32_t> gSilentMode;       // 1: no dialog or message box, logging goes on

// Copies the text of code with its terminator into textOut (97 bytes always suffice).
void GetErrorText(ErrorNumber code, char* textOut);

// Standard error report: log, dialog unless silent, remembered as the first error.
// Returns the report's result (1-4); callers return code themselves.
int ReportError(ErrorNumber code, int32_t line, const char* sourcePath);

// Standard warning: no visible effect at all.
void ReportWarning(ErrorNumber code, int32_t line, const char* sourcePath);

// Full report. detail is narrow text, or UTF-16 (char16_t) when wideDetail is 1.
int ReportErrorDetailed(ErrorNumber code, UIWindow owner, int32_t line, const char* sourcePath,
                        const char* text, const void* detail, const char* button1Text,
                        const char* button2Text, const char* button3Text,
                        const char* button4Text, int wideDetail);
int ReportErrorDetailedAnsi(ErrorNumber code, UIWindow owner, int32_t line, const char* sourcePath,
                            const char* text, const char* detail, const char* button1Text,
                            const char* button2Text, const char* button3Text,
                            const char* button4Text);

// What this thread's reports concern, named in each of them as "<label>: <path>" after the
// report's own detail (two blanks between), unless its text or detail names the path already:
// a watched folder names the input file in hand, so that in a log of many inputs every record
// says which one it is about. A null or empty path names nothing again.
void ReportSetThreadSubject(const char* label, const char* path);

// The file this thread works on while it is not the one a front end names as the job's input
// (a control file while it is opened): the report that sets the first error code keeps it as
// "<label>: <path>", so that a program's last line names the file that failed. A null or empty
// path names nothing again.
void ReportSetThreadFile(const char* label, const char* path);
// Names the file as above while it lives; its end names again what was named before it.
class ReportThreadFileScope {
 public:
  ReportThreadFileScope(const char* label, const char* path);
  ~ReportThreadFileScope();
  ReportThreadFileScope(const ReportThreadFileScope&) = delete;
  ReportThreadFileScope& operator=(const ReportThreadFileScope&) = delete;

 private:
  std::string saved_;
};
// How an output (folder, file or prefix) that cannot be made is named as the file that failed.
inline constexpr const char* kTextOutputLabel = "output";
// How a source that cannot be opened (missing, a folder, unreadable) is named.
inline constexpr const char* kTextInputLabel = "input";
// How the status log (-h) is named when it cannot be opened or written.
inline constexpr const char* kTextStatusLogLabel = "status log";
// The other roles a file has in a run, as reports name them.
inline constexpr const char* kTextControlFileLabel = "control file";
inline constexpr const char* kTextCoordinateFileLabel = "coordinate file";
inline constexpr const char* kTextTextFileLabel = "text file";  // a coordinate split's extracted text
inline constexpr const char* kTextWatchedFolderLabel = "watched folder";
inline constexpr const char* kTextTempFolderLabel = "temporary folder";  // a job's private folder

// While a scope of this class lives on a thread, that thread writes the output at path (a
// fragment under its final name, whatever temporary name its bytes go to first; a text file):
// a write or close that fails (ReportWriteFailure) names it as the file that failed, with the
// system's reason. Other reports meanwhile (a source read while the output is written) name
// nothing of it. Scopes nest; the end of one names again the output named before it.
class ReportWritingScope {
 public:
  explicit ReportWritingScope(const char* path);
  ~ReportWritingScope();
  ReportWritingScope(const ReportWritingScope&) = delete;
  ReportWritingScope& operator=(const ReportWritingScope&) = delete;
  // True once a write or close failed while this scope was the innermost one: what was written
  // is cut short.
  bool Failed() const { return failed_; }

 private:
  friend int ReportWriteFailure(ErrorNumber, int32_t, const char*, const char*);
  std::string path_;
  ReportWritingScope* outer_;
  bool failed_ = false;
};
// A write, flush or close of a file that the system failed: reported with the system's reason
// (strerror's words) as its text, and the output of this thread's ReportWritingScope as the file
// that failed.
int ReportWriteFailure(ErrorNumber code, int32_t line, const char* sourcePath, const char* reason);
// What the report that set the first error code kept (above), else its thread's subject
// (ReportSetThreadSubject) as "<label>: <path>"; "" when its thread named neither.
std::string GetFirstErrorFile();
// The system's reason that report gave for that file (the file layer's report text, or the
// reason of ReportFileError); "" when it named no file.
std::string GetFirstErrorReason();
// What that report said was refused (ReportRefusal); "" for any other report.
std::string GetFirstErrorRefusal();

// A report about one file, with the path as its detail: when it sets the first error code, the
// program's last line names "<label>: <path>" and the system's reason (strerror's words).
int ReportFileError(ErrorNumber code, int32_t line, const char* sourcePath, const char* label,
                    const char* path, const char* text, const char* reason);
// The same with a detail of its own in place of the path (a line of the file, say).
int ReportFileErrorDetailed(ErrorNumber code, int32_t line, const char* sourcePath,
                            const char* label, const char* path, const char* text,
                            const char* detail, const char* reason);
// A report of something the library does not do: when it sets the first error code, the
// program's last line says what was refused in place of the number's text ("Not implemented
// yet." says nothing of what).
int ReportRefusal(ErrorNumber code, int32_t line, const char* sourcePath, const char* refused,
                  const char* text, const char* detail);

// 1: while silent, reports and text warnings also go to standard error (a program run from a
// shell sets it). Returns the previous setting.
int SetReportsToStandardError(int on);

// While into is set, what this thread's reports and warnings would write to standard error is
// appended to it instead (the status log and dialogs are untouched): a caller that tells a person
// in its own words decides what reaches standard error. Null goes back to standard error.
// Returns the collector set before.
std::string* CollectStandardErrorReports(std::string* into);

// For a program about to end at once: from now on only the calling thread writes to standard
// error and to the status log; any other thread that comes to write waits for ever, so nothing
// the end does not know of is said after what it says last. Never undone.
void ReportsHoldForTheEnd();

// Text warning: status log, then a "Warning" message box unless silent.
int ShowWarning(const char* text, UIWindow owner);
int ShowWarningNoOwner(const char* text);

uint32_t GetFirstErrorCode();

// Which numbers this thread has reported since ReportedNumbersReset, so that a job can make
// sure the number it ends with was reported (a warning is not a report).
void ReportedNumbersReset();
bool ReportedOnThisThread(ErrorNumber code);
// What the first report of code on this thread since ReportedNumbersReset said besides its
// number (its text and detail in one line), "" when there was none: a front end that tells a
// person in its own words can pass on what the library found.
std::string ReportedText(ErrorNumber code);
// A caller that ends with code for a failure that this thread's report of `reported` has told
// already: code counts as reported too (with that report's text), so that nothing reports the
// same failure twice. Nothing happens when `reported` was not reported on this thread.
void ReportCountsAsReported(ErrorNumber code, ErrorNumber reported);
// Reports code unless it is 0 or this thread reported it already; returns code.
ErrorNumber ReportIfUnreported(ErrorNumber code, int32_t line, const char* sourcePath);
#define REPORT_IF_UNREPORTED(code) ReportIfUnreported((code), __LINE__, __FILE__)

// While a scope of this class lives on a thread (a split's run), a report repeated there (a
// loop meeting the same failure page after page) is written kReportRepeatsWritten times; later
// ones with the same number, source line, text and detail, or whose text and detail differ
// from it only in their numbers (another page's), are left out and counted, and the scope's
// end writes one warning line for each such report saying how many ("N more of this report
// left out: ...", "N more of this report, with other numbers, left out: ..."; status log, and
// standard error where reports go there). NoteWarning's lines are counted the same way.
// Scopes nest; the outermost one's end writes the lines. A report a person answers in a
// dialog starts its count again.
inline constexpr int kReportRepeatsWritten = 5;
class ReportRepeatScope {
 public:
  ReportRepeatScope();
  ~ReportRepeatScope();
  ReportRepeatScope(const ReportRepeatScope&) = delete;
  ReportRepeatScope& operator=(const ReportRepeatScope&) = delete;
};

// While a scope of this class lives on a thread, reports made there are dropped (not written,
// not counted as reported, not the first error): work that reads ahead of what a run asked
// for (a count of the page tree) says nothing of what it meets there; the run reports it where
// it needs it.
class ReportMuteScope {
 public:
  ReportMuteScope();
  ~ReportMuteScope();
  ReportMuteScope(const ReportMuteScope&) = delete;
  ReportMuteScope& operator=(const ReportMuteScope&) = delete;
  // Whether a report was dropped on this thread while the scope lived (in it or in a scope
  // nested in it): work done ahead, silently, tells by it whether it met anything to say.
  bool Dropped() const;

 private:
  uint64_t droppedBefore_;
};

// What a thread's reports carry of the work in hand: its subject and file in work, whether a
// ReportRepeatScope counts its repeats and whether its standard error is collected. A thread
// that hands part of its work to helper threads takes it and puts it on each helper, so that
// the helper's reports read as its own would.
struct ReportThreadContext {
  std::string subjectLabel;
  std::string subjectPath;
  std::string fileInWork;
  bool repeatsCounted = false;
  bool collected = false;  // only the thread itself may report: its collector is its own
};
ReportThreadContext ReportTakeThreadContext();

// The numbers a thread reported, with what each report said besides its number.
using ReportedList = std::vector<std::pair<ErrorNumber, std::string>>;

// On a helper thread: the context while the scope lives (with a repeat scope of the helper's
// own when the context counts repeats); Reported() gives what the helper reported in it, which
// the thread that handed the work over adds to its own with ReportAddReported.
class ReportHelperScope {
 public:
  explicit ReportHelperScope(const ReportThreadContext& context);
  ~ReportHelperScope();
  ReportHelperScope(const ReportHelperScope&) = delete;
  ReportHelperScope& operator=(const ReportHelperScope&) = delete;
  ReportedList Reported() const;

 private:
  ReportThreadContext saved_;
  std::optional<ReportRepeatScope> repeats_;
};
// The numbers a helper reported count as reported on this thread too.
void ReportAddReported(const ReportedList& reported);

// A condition the library handled itself (content kept, a value dropped): one line in the
// status log, no dialog, the first error code untouched.
void LogWarning(const char* text);
// The same line, also on standard error where reports go there (SetReportsToStandardError),
// for a condition a person must learn of that may come once per page: never a dialog.
void NoteWarning(const char* text);

UIModule SetResourceModule(UIModule module);
UIModule GetResourceModule();

// The status log shared by front ends, workers and reporters.
ErrorNumber OpenStatusLog(const char* path);
ErrorNumber WriteStatusLog(const char* text);
ErrorNumber CloseStatusLog();

// Short forms for the usual call with the caller's own line and file.
#define REPORT_ERROR(code) ReportError((code), __LINE__, __FILE__)
#define REPORT_WARNING(code) ReportWarning((code), __LINE__, __FILE__)
