#include "engine/text/text_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/fragment/fragment_target.h"
#include "engine/split/page_range.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/stream/sb.h"
#include "pdflib/xref/trailer.h"

namespace {

void ReportPath(ErrorNumber code, const char* text, const char* path) {
  ReportErrorDetailedAnsi(code, nullptr, SRC_LINE_FILE, text, path, nullptr, nullptr, nullptr,
                          nullptr);
}

// 1 when both paths name one existing file.
bool SameFile(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  struct stat first {};
  struct stat second {};
  return ::stat(PFSystemPath(a, 0).c_str(), &first) == 0 &&
         ::stat(PFSystemPath(b, 0).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// The number an output that names a folder is refused with (0 when it names none): what the
// creation of the file would have ended with.
ErrorNumber FolderRefusal(const char* outputPath) {
  const std::string path = PFSystemPath(outputPath, 0);
  const std::string last = path.substr(path.find_last_of('/') + 1);
  if (last.empty() || last == "." || last == "..") return kErrIO;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return kErrFileExists;
  return 0;
}

}  // namespace

ErrorNumber TextOutputMakeFolder(const char* outputPath) {
  if (outputPath == nullptr || outputPath[0] == '\0') return 0;  // refused by the open
  if (const ErrorNumber refused = FolderRefusal(outputPath); refused != 0) {
    const std::string reason = PFSystemMessage(EISDIR, 200);
    ReportFileError(refused, SRC_LINE_FILE, kTextOutputLabel, outputPath, reason.c_str(),
                    reason.c_str());
    return refused;
  }
  return FragmentMakeFolderOf(outputPath);
}

ErrorNumber TextOutputOpen(TextOutput* output, const char* outputPath, const char* sourcePath) {
  if (output == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  output->stream = nullptr;
  if (outputPath == nullptr || outputPath[0] == '\0') {
    return REPORT_ERROR(kErrBadFilename), kErrBadFilename;
  }
  // Replacing must never reach the file being read.
  if (SameFile(outputPath, sourcePath)) {
    ReportPath(kErrAccessDenied, kTextOutputIsSource, outputPath);
    return kErrAccessDenied;
  }
  ErrorNumber err =
      PFTextOutputOpen(&output->place, outputPath, kTextOutputLabel, PFTextOutputWay::kReplace);
  if (err != 0) return err;
  err = SBCreateOutputStream(&output->stream);
  if (err == 0) err = SBAttachFile(output->place.file, output->stream);
  if (err != 0) {
    if (output->stream != nullptr) {
      SBCloseStream(output->stream);
    } else {
      PFCloseFile(output->place.file);
    }
    output->stream = nullptr;
    PFTextOutputFinish(&output->place, true, 0);
    REPORT_ERROR(err);
    return err;
  }
  output->place.file = nullptr;  // the stream's now
  return 0;
}

ErrorNumber TextOutputFinish(TextOutput* output, bool failed) {
  if (output == nullptr || output->stream == nullptr) return 0;
  // What the last flush put in the file counts: the records are taken before the stream goes.
  ErrorNumber closed = SBFlushWrite(output->stream);
  const int64_t whole = SBWholeRecordBytes(output->stream);
  const ErrorNumber closing = SBCloseStream(output->stream);
  if (closed == 0) closed = closing;
  output->stream = nullptr;
  REPORT_IF_UNREPORTED(closed);  // a write that failed has said why
  const bool cut = failed || closed != 0;
  const ErrorNumber published = PFTextOutputFinish(&output->place, cut, whole);
  return closed != 0 ? closed : published;
}

ErrorNumber TextOutputWriteWide(SBStream stream, const char* text) {
  return SBWriteWidened(stream, text, std::strlen(text));
}

ErrorNumber TextSourceOpen(TextSource* source, const char* inputPath, UIWindow dialog,
                           int32_t pageItem, const std::atomic<int32_t>* cancel) {
  source->path = PFCreatePath(inputPath, 0, SRC_LINE_FILE);
  if (source->path == nullptr) return kErrNoMemSmall;
  // Always shared reading, whatever the job's share flag says.
  // Every failure of the source names it with the system's reason.
  ErrorNumber err =
      PFOpenFileNamed(source->path, &source->file, kPFReadShared, 0, kTextInputLabel, inputPath);
  if (err != 0) {
    source->file = nullptr;
    return err;
  }
  err = SBOpenStream(source->file, &source->stream);
  if (err != 0) {
    source->stream = nullptr;
    return err;
  }
  const OPSourceNameScope named(inputPath);
  err = DobDocOpen(source->stream, &source->document, dialog, pageItem, cancel);
  if (err != 0) source->document = nullptr;
  return err;
}

ErrorNumber TextSourceClose(TextSource* source, int closeStreamWithDocument) {
  ErrorNumber result = 0;
  if (source->document != nullptr) {
    result = DobDocClose(source->document, closeStreamWithDocument);
    if (closeStreamWithDocument) source->stream = nullptr, source->file = nullptr;
    source->document = nullptr;
  }
  if (source->stream != nullptr) {
    SBCloseStream(source->stream);
  } else if (source->file != nullptr) {
    PFCloseFile(source->file);
  }
  source->stream = nullptr;
  source->file = nullptr;
  if (source->path != nullptr) PFDestroyPath(source->path);
  source->path = nullptr;
  return result;
}

ErrorNumber TextCheckFirstPage(DobDoc document, int32_t firstPage, int64_t lastPage,
                               int32_t pageCount) {
  // Past /Count the tree is counted: it may hold more pages than its /Count claims.
  if (firstPage >= pageCount && DSCountPageTree(document, &pageCount) != 0) return 0;
  if (firstPage >= 0 && firstPage < pageCount && lastPage > firstPage) {
    // A tree whose /Count claims more pages than it holds may end before the first page: the
    // lookup says so (or what hides the rest), and nothing is written.
    dsPage page = nullptr;
    const ErrorNumber found = DSAcquirePage(document, firstPage, &page);
    if (page != nullptr) DSReleasePage(page);
    return found;
  }
  std::string detail = std::to_string(static_cast<int64_t>(firstPage) + 1);
  if (lastPage != static_cast<int64_t>(firstPage) + 1) detail += "-" + std::to_string(lastPage);
  detail += " (the document has " + std::to_string(pageCount) +
            (pageCount == 1 ? " page)" : " pages)");
  ReportPath(kErrPageOutOfRange, kTextPagesOutside, detail.c_str());
  return kErrPageOutOfRange;
}
