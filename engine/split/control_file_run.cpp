// The control-file loop: one fragment per line, written under the line's name.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/fragment/fragment_naming.h"
#include "engine/fragment/fragment_progress.h"
#include "engine/fragment/fragment_run.h"
#include "engine/fragment/fragment_save.h"
#include "engine/fragment/fragment_target.h"
#include "engine/split/control_file.h"
#include "engine/split/control_file_line.h"
#include "engine/worker/job_control.h"
#include "engine/worker/job_progress.h"
#include "pdflib/docstruct/page_moving.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/funnel.h"
#include "pdflib/document/held.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf_confine.h"
#include "pdflib/memory/mm.h"
#include "pdflib/stream/sb.h"
#include "platform/text/utf8.h"

namespace {

// A line of the control file as read, with its number in the file and the file's path.
struct ControlLineText {
  const char* text;
  int64_t number;
  const char* file;
};

// Reports a line that cannot be used: what is wrong with it (problem, which names the line) and
// detail; the program's last line names the control file and the line, with what is wrong.
void ReportLine(ErrorNumber code, const ControlLineText& line, const char* what,
                const std::string& problem, const std::string& detail) {
  const std::string where =
      std::string(line.file != nullptr ? line.file : "") + ", line " + std::to_string(line.number);
  const std::string reason = detail.empty() ? std::string(what) : what + (": " + detail);
  ReportFileErrorDetailed(code, SRC_LINE_FILE, kTextControlFileLabel, where.c_str(),
                          problem.c_str(), detail.c_str(), reason.c_str());
}

bool IsSeparator(char ch) { return ch == '/' || ch == '\\'; }

std::string SystemForm(std::string text) {
  for (char& ch : text) {
    if (ch == '\\') ch = '/';
  }
  return text;
}

// The text up to and including its last separator; empty when it has none.
std::string FolderPart(const std::string& path) {
  for (size_t at = path.size(); at > 0; --at) {
    if (IsSeparator(path[at - 1])) return path.substr(0, at);
  }
  return {};
}

// True when the path leads to a folder (an empty path is the current folder).
bool IsFolder(const std::string& path) {
  if (path.empty()) return true;
  struct stat info {};
  return ::stat(SystemForm(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  return path;
}

void ReportOnPath(ErrorNumber code, const char* text, const std::string& path) {
  ReportErrorDetailedAnsi(code, nullptr, SRC_LINE_FILE, text, path.c_str(), nullptr, nullptr,
                          nullptr, nullptr);
}

// The target of a line's name, with its missing folders made, each in turn as the output folder
// is. A confined name must keep inside the output folder, also through symbolic links.
ErrorNumber MakeTarget(const char* outputFolder, const std::string& name, bool confine,
                       char* pathOut) {
  if (confine && PFConfineName(name.c_str(), 0) != 1) {
    ReportOnPath(kErrBadFilename, kTextNameLeavesFolder, name);
    return kErrBadFilename;
  }
  const char* folder = confine ? outputFolder : "";
  ErrorNumber err = FragmentJoinPath(folder, name.c_str(), 0, pathOut, kFragmentPathBytes);
  if (err != 0) return err;
  const std::string own = FolderPart(pathOut);
  if (!IsFolder(own)) {
    // Before a folder is made below the output folder, the folders there already must lie
    // inside it (the check stops at the first missing one).
    if (confine) {
      err = FragmentConfineTarget(outputFolder, name.c_str(), 0, 0, pathOut, kFragmentPathBytes);
      if (err != 0) return err;
    }
    err = FragmentMakeFolders(own.c_str(), kTextDirectoryNotCreated);
    if (err != 0) return err;
    // A file in the folder's place cannot become one: the folder is what failed, not the
    // fragment's file.
    if (!IsFolder(own)) {
      ReportOnPath(kErrDirNotCreated, kTextDirectoryNotCreated, WithoutTrailingSeparators(own));
      return kErrDirNotCreated;
    }
  }
  if (!confine) return 0;
  // Every folder of the target exists now: the whole path is proved inside the output folder.
  return FragmentConfineTarget(outputFolder, name.c_str(), 0, 0, pathOut, kFragmentPathBytes);
}

// An existing target is replaced, unless it is the source or the control file, a folder, a
// file this process may not write, or (update mode) a fragment of this run already held.
ErrorNumber CheckReplaceable(const FragmentRun* run, const SplitJob* job, const char* path) {
  if (FragmentRunIsProtected(run, path, 0)) {
    ReportErrorDetailedAnsi(kErrAccessDenied, nullptr, SRC_LINE_FILE, kTextWouldReplaceSource,
                            path, nullptr, nullptr, nullptr, nullptr);
    return kErrAccessDenied;
  }
  const bool held = job->updateMode == 1 && DobDocHeldListFind(run->held, path, 0);
  struct stat info {};
  const std::string system = SystemForm(path);
  bool blocked = held;
  if (!blocked && ::lstat(system.c_str(), &info) == 0) {
    // A symbolic link is replaced itself; what it leads to is not touched.
    blocked = S_ISDIR(info.st_mode) ||
              (!S_ISLNK(info.st_mode) && ::access(system.c_str(), W_OK) != 0);
  }
  if (blocked) {
    ReportErrorDetailedAnsi(kErrFileExists, nullptr, SRC_LINE_FILE, kTextFileExists, path,
                            nullptr, nullptr, nullptr, nullptr);
    return kErrFileExists;
  }
  return 0;
}

void Discard(DobDoc source, DobDoc fragment) {
  DobDocDisconnectFunnel(source, fragment);
  DobDocClose(fragment, 1);
}

// True when this run already put a fragment at path (published, or held in update mode).
bool WrittenByThisRun(const FragmentRun* run, const SplitJob* job, const char* path) {
  if (job->updateMode == 1 && DobDocHeldListFind(run->held, path, 0)) return true;
  return FragmentRunWrote(run, path, 0) != 0;
}

// The text after the last separator.
std::string FilePart(const std::string& path) { return path.substr(FolderPart(path).size()); }

// The line as the warning shows it: a line may be far longer than anyone reads in a warning.
std::string ShownLine(const char* text) {
  constexpr size_t kShownBytes = 300;
  const std::string_view shown = text;
  if (shown.size() <= kShownBytes) return std::string(shown);
  return std::string(shown.substr(0, PlatformUtf8CutLength(shown, kShownBytes))) + "...";
}

// One warning for a line whose name an earlier line of this run already used.
void WarnNameUsedEarlier(const ControlLineText& line, const std::string& name,
                         const char* chosenPath) {
  const std::string written = FolderPart(name) + FilePart(chosenPath);
  const std::string warning = std::string(kTextNameUsedEarlier) + ": line " +
                              std::to_string(line.number) + " \"" + ShownLine(line.text) +
                              "\", written as " + written;
  ShowWarningNoOwner(warning.c_str());
}

// Writes the line's fragment (its pages appended) under the line's name; the fragment is
// closed on every path. A file there from before the run is replaced; a name this run wrote
// already takes the next "_N" (with a warning), so that no line's pages are lost.
ErrorNumber WriteFragment(DobDoc source, DobDoc fragment, SplitJob* job, FragmentRun* run,
                          const std::string& name, const char* outputFolder, bool confine,
                          const ControlLineText& line) {
  JobProgressShowText(job, kJobItemFragment, name.c_str());
  char path[kFragmentPathBytes];
  ErrorNumber err = MakeTarget(outputFolder, name, confine, path);
  const bool again = err == 0 && WrittenByThisRun(run, job, path);
  if (err == 0 && !again) err = CheckReplaceable(run, job, path);
  if (err == 0) err = FragmentCopyNavigation(source, fragment, job, run->map);
  FragmentTarget target{};
  if (err == 0) err = FragmentTargetInit(&target, path, 0, NamingOverwrite);
  // As overwrite mode does elsewhere: a file from before the run may be replaced, none of this
  // run's.
  if (err == 0 && again) err = FragmentChooseName(&target, run, 1);
  if (err != 0) {
    Discard(source, fragment);
    return err;
  }
  // The control file's name is the name: a file there is replaced once the new one is whole.
  if (!again) target.replace = 1;
  const FragmentSaveTexts texts{kTextOpeningFileForFragment, kTextHoldingFragmentPath,
                                "destFileName", name.c_str(), outputFolder};
  err = FragmentSave(run, job, source, fragment, &target, texts);
  if (err == 0 && again) {
    WarnNameUsedEarlier(line, name, reinterpret_cast<const char*>(target.path));
  }
  return err;
}

// "<what is wrong>: line <n> "<its text>"", as the warning of a name used twice names its line.
std::string LineProblem(const char* what, const ControlLineText& line) {
  return std::string(what) + ": line " + std::to_string(line.number) + " \"" +
         ShownLine(line.text) + "\"";
}

// Reports a line that cannot be used, with its number, its text and what is wrong; the run then
// ends with the number returned.
ErrorNumber RefuseLine(ControlLineStatus status, const ControlFileLine& line,
                       const ControlLineText& text, int32_t pageCount) {
  auto report = [&text](ErrorNumber code, const char* what, const std::string& detail) {
    ReportLine(code, text, what, LineProblem(what, text), detail);
  };
  switch (status) {
    case ControlLineStatus::kMalformed:
      // The line reader has taken a TAB that began the line as white space already.
      report(kErrControlFileMalformed,
             std::strchr(text.text, '\t') == nullptr
                 ? "No TAB between the page ranges and the file name"
                 : "Page ranges that do not read before the TAB",
             "");
      return kErrUnsuccessful;
    case ControlLineStatus::kPageOutside:
      report(kErrControlFileMalformed, "Pages outside the document",
             line.badRange + " (the document has " + std::to_string(pageCount) +
                 (pageCount == 1 ? " page)" : " pages)"));
      return kErrUnsuccessful;
    case ControlLineStatus::kNameTooLong:
      report(kErrControlFileMalformed, "File name of 260 characters or more", "");
      return kErrUnsuccessful;
    case ControlLineStatus::kEmptyName:
      report(kErrUnsuccessful, "No file name after the TAB", "");
      return kErrUnsuccessful;
    case ControlLineStatus::kNoRange:
      report(kErrDocNull, "No page range before the TAB", line.name);
      return kErrDocNull;
    case ControlLineStatus::kOk:
      break;
  }
  return 0;
}

// One line: its pages into a new fragment, saved under its name.
ErrorNumber RunLine(DobDoc source, SplitJob* job, FragmentRun* run, const ControlLineText& text,
                    int32_t pageCount, const char* outputFolder, bool confine) {
  ControlFileLine line;
  ControlLineStatus status = SplitByControlFileParseLine(text.text, pageCount, &line);
  // Past /Count the tree is counted first: it may hold more pages than /Count claims.
  if (status == ControlLineStatus::kPageOutside && DSCountPageTree(source, &pageCount) == 0) {
    line = ControlFileLine{};
    status = SplitByControlFileParseLine(text.text, pageCount, &line);
  }
  if (status != ControlLineStatus::kOk) return RefuseLine(status, line, text, pageCount);

  JobProgressShowStatus(job, kTextCreatingNewFragment);
  DobDoc fragment = nullptr;
  ErrorNumber err = DobDocNew(&fragment);
  if (err != 0) return err;
  err = DobDocConnectFunnel(source, fragment);
  if (err != 0) {
    DobDocClose(fragment, 1);
    return err;
  }
  for (const ControlFileRange& range : line.ranges) {
    JobProgressShowStatus(job, kTextCopyingPages);
    const int32_t count = range.last - range.first + 1;
    err = DSAppendPages(fragment, kDSAppendAtEnd, source, range.first - 1, count,
                        job->dialog.load(), kJobPageItem, kJobDetailItem, job->appendFlag,
                        job->updateMode, run->map);
    if (err != 0) break;
    SplitJobCountPages(job, count, &job->pagesSinceFlush);
  }
  int32_t written = 0;
  if (err == 0) err = DSGetPageCount(fragment, &written);
  if (err != 0 || written <= 0) {
    // A line that gave no page writes no file, and its document ends with it.
    Discard(source, fragment);
  } else {
    err = WriteFragment(source, fragment, job, run, line.name, outputFolder, confine, text);
  }
  if (err != 0) return err;
  FragmentCountWritten(job);
  return 0;
}

}  // namespace

ErrorNumber SplitByControlFileRun(DobDoc source, SBStream controlFile, const char* outputFolder,
                                  SplitJob* job) {
  if (job == nullptr || controlFile == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  const char* folder = outputFolder != nullptr ? outputFolder : "";
  // Names from a watched folder are always kept inside its output folder; a split started by a
  // person honours full paths when it was given no folder.
  const bool confine = folder[0] != '\0' || job->kind == JobKindWatch;

  ErrorNumber err = FragmentMakeOutputFolder(folder);
  if (err != 0) return err;
  FragmentRun run{};
  err = FragmentRunBegin(&run, job);
  if (err != 0) return err;
  auto* line = static_cast<char*>(MMTrackedMalloc(kControlFileLineBuffer, SRC_LINE_FILE));
  if (line == nullptr) {
    FragmentRunEnd(&run, job);
    return kErrNoMem;
  }
  int32_t pageCount = 0;
  err = DSGetPageCount(source, &pageCount);
  if (err == 0) JobProgressShowNumber(job, kJobItemPageCount, pageCount);

  while (err == 0) {
    if (SplitJobCheckPauseStop(job)) break;
    err = SplitJobFlushMemory(job, source, &job->pagesSinceFlush);
    if (err != 0) break;
    JobProgressShowStatus(job, kTextReadingControlLine);
    // Room for one character more than a line may hold shows a line that is too long.
    err = SBReadLine(controlFile, line, kControlFileLineChars + 2);
    if (err == kErrEndOfFile) {
      err = 0;
      break;
    }
    if (err != 0) break;
    const ControlLineText text{line, SBLineNumber(controlFile), job->secondPath};
    if (std::char_traits<char>::length(line) > static_cast<size_t>(kControlFileLineChars)) {
      constexpr const char* kTooLong = "Line of control file is too long";
      ReportLine(kErrControlFileMalformed, text, kTooLong, LineProblem(kTooLong, text), "");
      err = kErrUnsuccessful;
      break;
    }
    err = RunLine(source, job, &run, text, pageCount, folder, confine);
  }

  FragmentRunEnd(&run, job);
  JobProgressShowText(job, kJobItemFragment, "");
  SplitByControlFileShowMemoryUsage(job->dialog.load());
  MMTrackedFree(line);
  // A malformed line ends the run with 102 after its 108 said what is wrong: one failure, one
  // report.
  if (err == kErrUnsuccessful) ReportCountsAsReported(kErrUnsuccessful, kErrControlFileMalformed);
  return err;
}
