#include "pdflib/errors/report.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdflib/errors/error_dialog.h"
#include "pdflib/errors/report_repeats_internal.h"
#include "pdflib/errors/status_log_internal.h"
#include "pdflib/util/util.h"
#include "platform/text/utf8.h"
#include "platform/ui/ui.h"

std::atomic<uint32_t> gFirstErrorCode{0};
std::atomic<int32_t> gSilentMode{0};

namespace {

std::atomic<UIModule> gResourceModule{nullptr};
std::atomic<int> gReportsToStandardError{0};

constexpr size_t kHeadLineBytes = 400;
constexpr size_t kMessageBytes = 300;

const char* BaseName(const char* path) { return path != nullptr ? GetBaseName(path) : ""; }

// The report's first line. The source name is cut so that the line always fits the buffer.
std::string FormatHeadLine(const char* message, ErrorNumber code, const char* sourceName,
                           int32_t line) {
  constexpr const char* kFormat = "\r\nError: %s (%ld)  from source code %.*s line %ld\r\n";
  const long number = static_cast<int32_t>(code);
  const int fixed = std::snprintf(nullptr, 0, kFormat, message, number, 0, "", long{line});
  const int room = fixed < static_cast<int>(kHeadLineBytes) - 1
                       ? static_cast<int>(kHeadLineBytes) - 1 - fixed
                       : 0;
  char head[kHeadLineBytes];
  std::snprintf(head, sizeof head, kFormat, message, number, room, sourceName, long{line});
  return head;
}

std::string NarrowDetail(const void* detail, int wideDetail) {
  if (detail == nullptr) return {};
  if (wideDetail) return PlatformUtf16ToUtf8(static_cast<const char16_t*>(detail));
  return static_cast<const char*>(detail);
}

// Where this thread's reports and warnings that go to standard error are collected instead;
// null: standard error itself.
thread_local std::string* tStandardErrorCollector = nullptr;

void ToStandardError(const std::string& text) {
  if (tStandardErrorCollector != nullptr) {
    *tStandardErrorCollector += text;
    return;
  }
  const std::lock_guard<std::recursive_mutex> gate(ReportGate());
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

void WarningToStandardError(const char* text) {
  ToStandardError(std::string("Warning: ") + (text != nullptr ? text : "") + "\n");
}

// When no dialog can be shown the report still has to reach a person.
void WriteReportToStandardError(const std::string& head, const char* text,
                                const std::string& detail) {
  std::string out = head.substr(2);  // without the leading "\r\n"
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  out += '\n';
  if ((text != nullptr && text[0] != '\0') || !detail.empty()) {
    out += text != nullptr ? text : "";
    out += "  ";
    out += detail;
    out += '\n';
  }
  ToStandardError(out);
}

// The caller's text and the detail as one line: each without its surrounding blanks and line
// ends, joined by one blank.
std::string JoinedText(const char* text, const std::string& detail) {
  std::string out;
  for (std::string piece : {std::string(text != nullptr ? text : ""), detail}) {
    for (char& c : piece) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    const size_t first = piece.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    piece = piece.substr(first, piece.find_last_not_of(' ') - first + 1);
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

// What the line about left-out repeats names: the head line without its line ends, and what
// the report said besides (cut, it only has to be recognised).
std::string RepeatSummary(const std::string& head, const char* text, const std::string& detail) {
  constexpr size_t kSaidBytes = 200;
  std::string summary = head.substr(2);
  while (!summary.empty() && (summary.back() == '\n' || summary.back() == '\r')) {
    summary.pop_back();
  }
  const std::string said = JoinedText(text, detail);
  if (!said.empty()) summary += "  " + said.substr(0, PlatformUtf8CutLength(said, kSaidBytes));
  return summary;
}

int ResultOfEndCode(intptr_t endCode) {
  switch (endCode) {
    case kErrorItemButton2:
      return 2;
    case kErrorItemButton3:
      return 3;
    case kErrorItemButton4:
      return 4;
    default:
      return 1;
  }
}

}  // namespace

int ReportError(ErrorNumber code, int32_t line, const char* sourcePath) {
  return ReportErrorDetailed(code, nullptr, line, sourcePath, "", "", nullptr, nullptr, nullptr,
                             nullptr, 0);
}

void ReportWarning(ErrorNumber, int32_t, const char*) {}

namespace {
// Numbers reported on this thread since the last ReportedNumbersReset: a worker checks at its
// end that its result reached the status log.
thread_local std::vector<ErrorNumber> tReportedNumbers;
// What each of those reports said besides its number, by the same index.
thread_local std::vector<std::string> tReportedTexts;
constexpr size_t kReportedNumbersKept = 64;
// What this thread's reports concern (ReportSetThreadSubject); an empty path names nothing.
thread_local std::string tSubjectLabel;
thread_local std::string tSubjectPath;

// The file this thread works on besides the job's input (ReportSetThreadFile), and the one
// kept by the report that set the first error code.
thread_local std::string tFileInWork;
// The system's reason that the next report gives for the file in work (ReportFileError); when
// it is empty the report's own text is the reason (the file layer reports the system's words).
thread_local std::string tReasonInWork;
// What the next report says was refused (ReportRefusal).
thread_local std::string tRefusalInWork;
std::mutex gFirstErrorFileLock;
std::string gFirstErrorFile;
std::string gFirstErrorReason;
std::string gFirstErrorRefusal;

void KeepFirstErrorFile(const char* text) {
  std::lock_guard<std::mutex> lock(gFirstErrorFileLock);
  // A report that names no file of its own concerns its thread's subject (a watched folder's
  // input in hand), without a reason of the system's.
  gFirstErrorFile = !tFileInWork.empty()    ? tFileInWork
                    : tSubjectPath.empty() ? std::string()
                                           : tSubjectLabel + ": " + tSubjectPath;
  gFirstErrorReason = tFileInWork.empty()      ? std::string()
                      : !tReasonInWork.empty() ? tReasonInWork
                      : text != nullptr        ? std::string(text)
                                               : std::string();
  gFirstErrorRefusal = tRefusalInWork;
}

// Sets a thread-local value for one report and puts the old one back after it.
class InWork {
 public:
  InWork(std::string* slot, std::string value) : slot_(slot), saved_(std::move(*slot)) {
    *slot_ = std::move(value);
  }
  ~InWork() { *slot_ = std::move(saved_); }
  InWork(const InWork&) = delete;
  InWork& operator=(const InWork&) = delete;

 private:
  std::string* slot_;
  std::string saved_;
};

// The detail with the thread's subject after it, when the report does not name it already.
std::string WithSubject(const char* text, const std::string& detail) {
  if (tSubjectPath.empty()) return detail;
  if (detail.find(tSubjectPath) != std::string::npos ||
      (text != nullptr && std::string_view(text).find(tSubjectPath) != std::string_view::npos)) {
    return detail;
  }
  return detail + (detail.empty() ? "" : "  ") + tSubjectLabel + ": " + tSubjectPath;
}

std::string LabelledPath(const char* label, const char* path) {
  return path != nullptr && path[0] != '\0'
             ? std::string(label != nullptr ? label : "") + ": " + path
             : std::string();
}

// The innermost ReportWritingScope of this thread; null when none.
thread_local ReportWritingScope* tWriting = nullptr;
}  // namespace

void ReportSetThreadFile(const char* label, const char* path) {
  tFileInWork = LabelledPath(label, path);
}

ReportThreadFileScope::ReportThreadFileScope(const char* label, const char* path)
    : saved_(std::move(tFileInWork)) {
  tFileInWork = LabelledPath(label, path);
}

ReportThreadFileScope::~ReportThreadFileScope() { tFileInWork = std::move(saved_); }

ReportWritingScope::ReportWritingScope(const char* path)
    : path_(path != nullptr ? path : ""), outer_(tWriting) {
  tWriting = this;
}

ReportWritingScope::~ReportWritingScope() { tWriting = outer_; }

int ReportWriteFailure(ErrorNumber code, int32_t line, const char* sourcePath,
                       const char* reason) {
  ReportWritingScope* writing = tWriting;
  if (writing != nullptr) writing->failed_ = true;
  if (writing == nullptr || writing->path_.empty()) {
    return ReportErrorDetailedAnsi(code, nullptr, line, sourcePath, reason, "", nullptr, nullptr,
                                   nullptr, nullptr);
  }
  return ReportFileError(code, line, sourcePath, kTextOutputLabel, writing->path_.c_str(), reason,
                         reason);
}

std::string GetFirstErrorFile() {
  std::lock_guard<std::mutex> lock(gFirstErrorFileLock);
  return gFirstErrorFile;
}

std::string GetFirstErrorReason() {
  std::lock_guard<std::mutex> lock(gFirstErrorFileLock);
  return gFirstErrorReason;
}

std::string GetFirstErrorRefusal() {
  std::lock_guard<std::mutex> lock(gFirstErrorFileLock);
  return gFirstErrorRefusal;
}

int ReportFileError(ErrorNumber code, int32_t line, const char* sourcePath, const char* label,
                    const char* path, const char* text, const char* reason) {
  return ReportFileErrorDetailed(code, line, sourcePath, label, path, text, path, reason);
}

int ReportFileErrorDetailed(ErrorNumber code, int32_t line, const char* sourcePath,
                            const char* label, const char* path, const char* text,
                            const char* detail, const char* reason) {
  const char* shownPath = path != nullptr ? path : "";
  const InWork file(&tFileInWork, std::string(label != nullptr ? label : "") + ": " + shownPath);
  const InWork why(&tReasonInWork, reason != nullptr ? reason : "");
  return ReportErrorDetailedAnsi(code, nullptr, line, sourcePath, text,
                                 detail != nullptr ? detail : "", nullptr, nullptr, nullptr,
                                 nullptr);
}

int ReportRefusal(ErrorNumber code, int32_t line, const char* sourcePath, const char* refused,
                  const char* text, const char* detail) {
  const InWork what(&tRefusalInWork, refused != nullptr ? refused : "");
  return ReportErrorDetailedAnsi(code, nullptr, line, sourcePath, text, detail, nullptr, nullptr,
                                 nullptr, nullptr);
}

void ReportSetThreadSubject(const char* label, const char* path) {
  tSubjectLabel = label != nullptr ? label : "";
  tSubjectPath = path != nullptr ? path : "";
}

ReportThreadContext ReportTakeThreadContext() {
  ReportThreadContext context;
  context.subjectLabel = tSubjectLabel;
  context.subjectPath = tSubjectPath;
  context.fileInWork = tFileInWork;
  context.repeatsCounted = ReportRepeatsCounted();
  context.collected = tStandardErrorCollector != nullptr;
  return context;
}

ReportHelperScope::ReportHelperScope(const ReportThreadContext& context)
    : saved_(ReportTakeThreadContext()) {
  tSubjectLabel = context.subjectLabel;
  tSubjectPath = context.subjectPath;
  tFileInWork = context.fileInWork;
  tReportedNumbers.clear();
  tReportedTexts.clear();
  // The helper's repeats are counted, and their summary said, by a scope of its own.
  if (context.repeatsCounted) repeats_.emplace();
}

ReportHelperScope::~ReportHelperScope() {
  repeats_.reset();
  // What was reported here is the caller's to take (Reported), not this thread's.
  tReportedNumbers.clear();
  tReportedTexts.clear();
  tSubjectLabel = saved_.subjectLabel;
  tSubjectPath = saved_.subjectPath;
  tFileInWork = saved_.fileInWork;
}

ReportedList ReportHelperScope::Reported() const {
  ReportedList reported;
  for (size_t i = 0; i < tReportedNumbers.size(); ++i) {
    reported.emplace_back(tReportedNumbers[i], tReportedTexts[i]);
  }
  return reported;
}

void ReportAddReported(const ReportedList& reported) {
  for (const auto& [code, text] : reported) {
    if (code == 0 || ReportedOnThisThread(code)) continue;
    if (tReportedNumbers.size() >= kReportedNumbersKept) return;
    try {
      tReportedTexts.push_back(text);
      tReportedNumbers.push_back(code);
    } catch (const std::bad_alloc&) {
      tReportedTexts.resize(tReportedNumbers.size());  // the two lists stay in step
      return;
    }
  }
}

void ReportedNumbersReset() {
  tReportedNumbers.clear();
  tReportedTexts.clear();
}

std::string ReportedText(ErrorNumber code) {
  const auto found = std::find(tReportedNumbers.begin(), tReportedNumbers.end(), code);
  if (found == tReportedNumbers.end()) return {};
  return tReportedTexts[static_cast<size_t>(found - tReportedNumbers.begin())];
}

bool ReportedOnThisThread(ErrorNumber code) {
  return std::find(tReportedNumbers.begin(), tReportedNumbers.end(), code) !=
         tReportedNumbers.end();
}

void ReportCountsAsReported(ErrorNumber code, ErrorNumber reported) {
  if (code == 0 || ReportedOnThisThread(code) || !ReportedOnThisThread(reported)) return;
  if (tReportedNumbers.size() >= kReportedNumbersKept) return;
  tReportedNumbers.push_back(code);
  tReportedTexts.push_back(ReportedText(reported));
}

ErrorNumber ReportIfUnreported(ErrorNumber code, int32_t line, const char* sourcePath) {
  if (code != 0 && !ReportedOnThisThread(code)) ReportError(code, line, sourcePath);
  return code;
}

void LogWarning(const char* text) {
  WriteStatusLogPieces({"\r\nWarning: ", text != nullptr ? text : "", "\r\n"});
}

void NoteWarning(const char* text) {
  // Such a warning may come once per page: repeats are counted as reports' are.
  const std::string said = text != nullptr ? text : "";
  if (!ReportRepeatWanted(ReportRepeatKey("Warning", said), said, [&] { return said; })) return;
  LogWarning(text);
  if (gReportsToStandardError.load() != 0) {
    WarningToStandardError(text);
  }
}

namespace {
thread_local int tMutedScopes = 0;
thread_local uint64_t tMutedDropped = 0;  // reports dropped by muting on this thread
}  // namespace

ReportMuteScope::ReportMuteScope() : droppedBefore_(tMutedDropped) { ++tMutedScopes; }
ReportMuteScope::~ReportMuteScope() { --tMutedScopes; }
bool ReportMuteScope::Dropped() const { return tMutedDropped != droppedBefore_; }

int ReportErrorDetailed(ErrorNumber code, UIWindow owner, int32_t line, const char* sourcePath,
                        const char* text, const void* detail, const char* button1Text,
                        const char* button2Text, const char* button3Text,
                        const char* button4Text, int wideDetail) {
  if (tMutedScopes > 0) {
    ++tMutedDropped;
    return 1;
  }
  const std::string narrowDetail = NarrowDetail(detail, wideDetail);
  if (code != 0) {
    uint32_t expected = 0;
    if (gFirstErrorCode.compare_exchange_strong(expected, code)) KeepFirstErrorFile(text);
    if (!ReportedOnThisThread(code) && tReportedNumbers.size() < kReportedNumbersKept) {
      tReportedNumbers.push_back(code);
      tReportedTexts.push_back(JoinedText(text, narrowDetail));
    }
  }
  char message[kMessageBytes];
  GetErrorText(code, message);
  const char* sourceName = BaseName(sourcePath);
  const std::string head = FormatHeadLine(message, code, sourceName, line);
  const std::string shownDetail = WithSubject(text, narrowDetail);
  const std::string said = std::string(text != nullptr ? text : "") + '\n' + shownDetail;
  const std::string repeatKey = ReportRepeatKey(head, said);
  if (!ReportRepeatWanted(repeatKey, said,
                          [&] { return RepeatSummary(head, text, shownDetail); })) {
    return 1;
  }
  WriteStatusLogPieces({head, text != nullptr ? text : "", "  ", shownDetail, "\r\n\r\n"});

  if (gSilentMode.load() != 0) {
    if (gReportsToStandardError.load() != 0) WriteReportToStandardError(head, text, shownDetail);
    return 1;
  }

  // The dialog shows the caller's own detail as given, unless the subject was added to it.
  const bool subjectAdded = shownDetail != narrowDetail;
  const UIModule module = GetResourceModule();
  ErrorReportDialogData data{code,        message,     module,      owner,
                             line,        sourceName,  text,
                             subjectAdded ? shownDetail.c_str() : detail,
                             button1Text, button2Text, button3Text, button4Text,
                             wideDetail != 0 && !subjectAdded ? 1 : 0};
  const intptr_t endCode = UIDialogBoxParam(module, kErrorReportDialogId, owner,
                                            ErrorReportDialogProc,
                                            reinterpret_cast<intptr_t>(&data));
  if (endCode == -1) {
    WriteReportToStandardError(head, text, shownDetail);
    return 1;
  }
  ReportRepeatAnswered(repeatKey);
  return ResultOfEndCode(endCode);
}

int ReportErrorDetailedAnsi(ErrorNumber code, UIWindow owner, int32_t line, const char* sourcePath,
                            const char* text, const char* detail, const char* button1Text,
                            const char* button2Text, const char* button3Text,
                            const char* button4Text) {
  return ReportErrorDetailed(code, owner, line, BaseName(sourcePath), text, detail, button1Text,
                             button2Text, button3Text, button4Text, 0);
}

int ShowWarning(const char* text, UIWindow owner) {
  const char* shown = text != nullptr ? text : "";
  const ErrorNumber logResult = WriteStatusLogPieces({"\r\n", shown, "\r\n"});
  if (gSilentMode.load() != 0) {
    if (gReportsToStandardError.load() != 0) {
      WarningToStandardError(shown);
    }
    return static_cast<int>(logResult);
  }
  const int result = UIMessageBox(owner, shown, "Warning", kUIMbIconHand | kUIMbSetForeground);
  if (result == 0) {
    // No box could be shown: the warning goes where a person can still read it.
    WarningToStandardError(shown);
  }
  return result;
}

int ShowWarningNoOwner(const char* text) { return ShowWarning(text, nullptr); }

std::string* CollectStandardErrorReports(std::string* into) {
  std::string* before = tStandardErrorCollector;
  tStandardErrorCollector = into;
  return before;
}

int SetReportsToStandardError(int on) { return gReportsToStandardError.exchange(on != 0 ? 1 : 0); }

uint32_t GetFirstErrorCode() { return gFirstErrorCode.load(); }

UIModule SetResourceModule(UIModule module) {
  gResourceModule.store(module);
  return module;
}

UIModule GetResourceModule() { return gResourceModule.load(); }
