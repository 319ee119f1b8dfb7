// The page loop of the coordinate-file split and of its paper-size mode.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/fragment/fragment_run.h"
#include "engine/fragment/fragment_target.h"
#include "engine/fragment/fragment_writer.h"
#include "engine/split/coordinate_file.h"
#include "engine/split/coordinate_names.h"
#include "engine/split/extracted_text.h"
#include "engine/worker/job_control.h"
#include "engine/worker/job_progress.h"
#include "pdflib/coord/rect_text.h"
#include "pdflib/coord/rule_eval.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/file/pf_output.h"
#include "pdflib/memory/mm.h"
#include "pdflib/stream/sb.h"

namespace {

// The 0-based pages of the open fragment that are not excluded, as the writer takes them.
class PageList {
 public:
  void Clear() {
    texts_.clear();
    pointers_.clear();
  }
  void Add(int32_t page) { texts_.push_back(std::to_string(page)); }
  bool empty() const { return texts_.empty(); }
  const FragmentPageList& View() {
    pointers_.clear();
    for (const std::string& text : texts_) pointers_.push_back(text.c_str());
    view_ = {pointers_.data(), static_cast<int32_t>(pointers_.size())};
    return view_;
  }

 private:
  std::vector<std::string> texts_;
  std::vector<const char*> pointers_;
  FragmentPageList view_{nullptr, 0};
};

// The per-page results and the open fragment: texts of some kilobytes, kept off the stack.
struct LoopState {
  // Options of the coordinate file.
  int32_t includeAll = 1;
  int32_t skipHeader = 0;
  char16_t extractName[kCPNameUnits] = {};
  SBStream listStream = nullptr;
  // This page's results.
  uint32_t include = 0;
  uint32_t exclude = 0;
  uint32_t splitOnChange = 0;
  uint32_t splitOnContainment = 0;
  char16_t fileName[kCPNameUnits] = {};
  CPInfoSlot info[kCPInfoSlots] = {};
  int32_t infoCount = 0;
  // The open fragment.
  int32_t start = -1;
  char16_t fragmentName[kCoordinateFragmentNameUnits] = {};
  bool named = false;
  CPInfoSlot fragmentInfo[kCPInfoSlots] = {};  // the entries of the page that opened it
  int32_t fragmentInfoCount = 0;
  bool singleFragment = false;
  bool containmentSeen = false;
  PageList pages;
  // Paper-size mode.
  Fixed previousWidth = 0;
  Fixed previousHeight = 0;
  int32_t paperCounter = 1;
  // The extracted text, and where it goes.
  CoordinateTextFile text{nullptr, 0};
  PFTextOutput textPlace;
};

class Loop {
 public:
  Loop(DobDoc source, SBStream coordinates, const char* outputFolder, SplitJob* job)
      : source_(source),
        coordinates_(coordinates),
        folder_(outputFolder != nullptr ? outputFolder : ""),
        job_(job),
        paper_(job->paperSizeMode != 0) {}

  ErrorNumber Run();

 private:
  ErrorNumber Prepare(int32_t* pageCountOut);
  ErrorNumber OpenTextFile();
  ErrorNumber Page(int32_t index);
  void NoteUnreadablePage(ErrorNumber err, int32_t index);
  ErrorNumber EvaluatePaperSize(int32_t index);
  void NameFragment(int32_t index);
  ErrorNumber WriteFragment(int32_t lastPage);
  ErrorNumber EndFragment(int32_t lastPage, int32_t pageCount);
  ErrorNumber Finish(int32_t pageCount);
  ErrorNumber Close(ErrorNumber result);

  DobDoc source_;
  SBStream coordinates_;
  const char* folder_;
  SplitJob* job_;
  const bool paper_;
  FragmentRun run_{};
  CPCoordinateRect* records_ = nullptr;
  int32_t count_ = 0;
  std::unique_ptr<LoopState> state_;
  ErrorNumber pageFailure_ = 0;  // the first page whose text could not be read
};

// Failures that end the run even when met reading one page's text.
bool EndsTheRun(ErrorNumber err) {
  return err == kErrUserCancel || (err >= kErrNoMemSmall && err <= kErrNoMem) ||
         (err >= kErrSmallPtrZero && err <= kErrMemNotInit);
}

bool IsFilenameToken(const char16_t* name) {
  static const char kToken[] = "$filename";
  for (size_t i = 0; i < sizeof kToken; ++i) {
    const char16_t unit = name[i];
    const char want = kToken[i];
    if (want == '\0') return unit == u'\0';
    if (unit > 0x7F || (static_cast<char>(unit) | 0x20) != want) return false;
  }
  return false;
}

ErrorNumber Loop::Prepare(int32_t* pageCountOut) {
  ErrorNumber err = FragmentMakeOutputFolder(folder_);
  if (err != 0) return err;
  err = FragmentRunBegin(&run_, job_);
  if (err != 0) return err;
  state_.reset(new (std::nothrow) LoopState);
  // The records are some 7 MB: from the tracked allocator, zero-filled.
  records_ = static_cast<CPCoordinateRect*>(MMTrackedCalloc(
      kCoordinateRecordCount, sizeof(CPCoordinateRect), SRC_LINE_FILE));
  if (state_ == nullptr || records_ == nullptr) return REPORT_ERROR(kErrNoMem), kErrNoMem;

  err = DSGetPageCount(source_, pageCountOut);
  if (err != 0) return err;
  JobProgressShowNumber(job_, kJobItemPageCount, *pageCountOut);
  JobProgressShowStatus(job_, kTextReadingCoordinateFile);
  if (!paper_) {
    err = CPReadCoordinateFile(coordinates_, records_, &count_, kCoordinateRecordsRead,
                               state_->extractName, &state_->listStream, &state_->includeAll,
                               &state_->skipHeader, nullptr);
    if (err != 0) return err;
  }
  if (state_->extractName[0] != u'\0') {
    err = OpenTextFile();
    if (err != 0) return err;
  }
  JobProgressShowStatus(job_, kTextDoneReadingCoordinateFile);
  JobProgressShowStatus(job_, kTextBeginSplitting);
  JobProgressShowStatus(job_, "Analyzing text on page 1");
  DSEnablePageCursor();
  for (int32_t i = 0; i < count_; ++i) {
    if (records_[i].code == kCPCmdIncludeInSingleFragmentIfTextPresent ||
        records_[i].code == kCPCmdIncludeIfTextChangeAfterString) {
      state_->singleFragment = true;
    }
  }
  return 0;
}

// The extracted-text file: created when missing, else appended to; never the source or the
// coordinate file, which fragments may not replace either.
ErrorNumber Loop::OpenTextFile() {
  alignas(char16_t) unsigned char path[kFragmentPathBytes];
  ErrorNumber err = 0;
  if (IsFilenameToken(state_->extractName)) {
    // "<output folder>/<source file name>.txt"; an empty folder is the current folder.
    std::string name = job_->inputPath;
    for (size_t at = name.size(); at > 0; --at) {
      if (name[at - 1] == '/' || name[at - 1] == '\\') {
        name.erase(0, at);
        break;
      }
    }
    name += ".txt";
    std::vector<char16_t> wide(name.size() + 1);
    PFAnsiToWide(wide.data(), name.c_str());
    err = FragmentJoinPath(folder_, wide.data(), 1, path, sizeof path);
  } else {
    const int32_t units = CoordinateNameLength(state_->extractName, kCPNameUnits);
    std::memcpy(path, state_->extractName, static_cast<size_t>(units) * sizeof(char16_t));
    reinterpret_cast<char16_t*>(path)[units] = u'\0';
  }
  if (err != 0) return err;
  if (FragmentRunIsProtected(&run_, path, 1)) {
    ReportErrorDetailed(kErrAccessDenied, nullptr, SRC_LINE_FILE, kTextExtractWouldReplaceSource,
                        path, nullptr, nullptr, nullptr, nullptr, 1);
    return kErrAccessDenied;
  }
  // Appended to where it is (a link's target, a pipe); every failure of it names it.
  PFTextOutput& place = state_->textPlace;
  err = PFTextOutputOpen(&place, PFPathText(path, 1).c_str(), kTextTextFileLabel,
                         PFTextOutputWay::kAppend);
  if (err != 0) return err;
  err = SBCreateOutputStream(&state_->text.stream);
  if (err != 0) {
    PFCloseFile(place.file);
    place.file = nullptr;
    PFTextOutputFinish(&place, true, 0);
    return err;
  }
  SBAttachFile(place.file, state_->text.stream);
  place.file = nullptr;  // the stream's now
  // No fragment may take the text file's name either.
  FragmentRunProtect(&run_, path, 1);
  return 0;
}

ErrorNumber Loop::EvaluatePaperSize(int32_t index) {
  Fixed width = state_->previousWidth;
  Fixed height = state_->previousHeight;
  // A page whose size cannot be read keeps the last size; past the end of the tree none is.
  const ErrorNumber read = PaperSizeOfPage(source_, index, &width, &height);
  if (read != 0 && DSPageTreeEndsAt(source_, index)) return read;
  if (index == 0) {
    PaperSizeFragmentName(state_->paperCounter++, state_->fileName, width, height,
                          job_->inputPath);
  } else if (!PaperSizesMatch(width, state_->previousWidth, height, state_->previousHeight)) {
    state_->splitOnChange = 1;
    PaperSizeFragmentName(state_->paperCounter++, state_->fileName, width, height,
                          job_->inputPath);
  }
  state_->previousWidth = width;
  state_->previousHeight = height;
  return 0;
}

// A fragment opens (or the single fragment is renamed) at this page: its name and the
// information entries it will carry come from this page.
void Loop::NameFragment(int32_t index) {
  SplitByCoordinateFileNextName(state_->fragmentName, state_->fileName, state_->listStream, job_);
  state_->named = true;
  std::memcpy(state_->fragmentInfo, state_->info, sizeof state_->info);
  state_->fragmentInfoCount = state_->infoCount;
  state_->start = index;
}

ErrorNumber Loop::WriteFragment(int32_t lastPage) {
  return SplitByCoordinateFileWriteFragment(
      source_, state_->fragmentName, folder_, state_->start, lastPage, job_, nullptr,
      state_->fragmentInfo, state_->fragmentInfoCount, 1, &state_->pages.View(), 1, &run_);
}

ErrorNumber Loop::EndFragment(int32_t lastPage, int32_t pageCount) {
  ErrorNumber err = WriteFragment(lastPage);
  if (err != 0) return err;
  return SplitByCoordinateFileWriteText(CoordinateTextEventEnd, records_, count_, &state_->text,
                                        state_->fragmentName, pageCount);
}

ErrorNumber Loop::Page(int32_t index) {
  LoopState& s = *state_;
  ErrorNumber err = SplitJobFlushMemory(job_, source_, &job_->pagesSinceFlush);
  if (err != 0) return err;
  char status[64];
  std::snprintf(status, sizeof status, "Analyzing text on page %ld",
                static_cast<long>(index) + 1);
  JobProgressShowStatus(job_, status);
  if (!paper_) {
    // A page whose content cannot be read (damaged data, more tokens than the parser holds)
    // is split as a page without text; past the end of the page tree the walk ends.
    err = CPGatherCoordinateRectText(source_, index, records_, count_);
    if (err != 0 && (EndsTheRun(err) || DSPageTreeEndsAt(source_, index))) return err;
    if (err != 0) NoteUnreadablePage(err, index);
  }
  s.include = static_cast<uint32_t>(s.includeAll);
  s.exclude = s.splitOnChange = s.splitOnContainment = 0;
  s.fileName[0] = u'\0';
  s.infoCount = 0;
  if (paper_) {
    if ((err = EvaluatePaperSize(index)) != 0) return err;
  } else {
    CPEvaluateCoordinateRects(records_, count_, &s.include, &s.exclude, &s.splitOnChange,
                              &s.splitOnContainment, s.fileName, s.info, &s.infoCount);
  }

  const bool open = s.start != -1;
  const bool split = s.splitOnChange != 0 || s.splitOnContainment != 0;
  if (s.include == 1 && !split && open) {
    // The page joins the open fragment.
  } else if (s.include == 1 && !open) {
    s.pages.Clear();
    NameFragment(index);
  } else {
    if (open && !s.singleFragment) {
      if (s.skipHeader == 0 || s.containmentSeen) {
        err = EndFragment(index - 1, index - s.start);
        if (err != 0) return err;
      } else {
        // A header before the first containment split is dropped.
        SplitByCoordinateFileTakeBackNumber(job_);
      }
    }
    if (s.include == 1) NameFragment(index);
    if (!s.singleFragment) s.pages.Clear();
  }
  if (s.include == 0 && !s.singleFragment) {
    s.start = -1;
    s.pages.Clear();
  }
  if (s.start == index) {
    err = SplitByCoordinateFileWriteText(CoordinateTextEventStart, records_, count_, &s.text,
                                         s.fragmentName, index);
    if (err != 0) return err;
  }
  if (s.exclude == 0) s.pages.Add(index);
  if (s.splitOnContainment == 1) s.containmentSeen = true;
  return 0;
}

// The first such page is reported in full (its number is the run's result at the end) unless the
// parser did; the others are warnings (status log, standard error): each page named once.
void Loop::NoteUnreadablePage(ErrorNumber err, int32_t index) {
  char page[40];
  std::snprintf(page, sizeof page, "page %ld", static_cast<long>(index) + 1);
  const bool first = pageFailure_ == 0;
  if (first) pageFailure_ = err;
  if (first && !ReportedOnThisThread(err)) {
    ReportErrorDetailedAnsi(err, nullptr, SRC_LINE_FILE, kTextPageSplitWithoutText, page, nullptr,
                            nullptr, nullptr, nullptr);
    return;
  }
  char text[160];
  std::snprintf(text, sizeof text, "%s  %s (%lu)", kTextPageSplitWithoutText, page,
                static_cast<unsigned long>(err));
  NoteWarning(text);
}

ErrorNumber Loop::Finish(int32_t pageCount) {
  LoopState& s = *state_;
  if (s.start != -1 && !s.singleFragment) {
    return EndFragment(pageCount - 1, pageCount - s.start);
  }
  if (s.singleFragment && !s.pages.empty()) {
    if (!s.named) {
      // No page opened it: named as an empty name is named.
      s.fileName[0] = u'\0';
      SplitByCoordinateFileNextName(s.fragmentName, s.fileName, s.listStream, job_);
      s.fragmentInfoCount = 0;
    }
    const int32_t last = s.start >= 0 ? pageCount - 1 : -1;
    ErrorNumber err = WriteFragment(last);
    s.pages.Clear();
    return err;
  }
  return 0;
}

// Everything the run made goes, on every path; in update mode the held fragments are finished
// first. A text file whose last bytes cannot be written is a failure of a run that had none.
ErrorNumber Loop::Close(ErrorNumber result) {
  FragmentRunEnd(&run_, job_);
  if (state_ != nullptr) {
    if (SBStream text = state_->text.stream; text != nullptr) {
      // A run that failed, or a text whose writing did, keeps the text's whole lines only.
      ErrorNumber closed = SBFlushWrite(text);
      const int64_t whole = SBWholeRecordBytes(text);
      const ErrorNumber closing = SBCloseStream(text);
      if (closed == 0) closed = closing;
      state_->text.stream = nullptr;
      if (result == 0 && closed != 0) result = closed;
      PFTextOutputFinish(&state_->textPlace, result != 0, whole);
    }
    if (state_->listStream != nullptr) SBCloseStream(state_->listStream);
    state_.reset();
  }
  if (records_ != nullptr) MMTrackedFree(records_);
  records_ = nullptr;
  return result;
}

ErrorNumber Loop::Run() {
  int32_t pageCount = 0;
  ErrorNumber err = Prepare(&pageCount);
  if (err != 0) return Close(err);
  ErrorNumber treeEnd = 0;
  for (int32_t i = 0; DSPageWalkGoesOn(source_, i, &pageCount); ++i) {
    if (SplitByCoordinateFileCheckPause(job_)) break;
    err = Page(i);
    if (err != 0 && DSPageTreeEndsAt(source_, i)) {
      // The tree holds no page i (reported): the pages before it are all there is.
      treeEnd = err;
      pageCount = i;
      break;
    }
    if (err != 0) return Close(err);
  }
  err = Finish(pageCount);
  if (err == 0) err = pageFailure_ != 0 ? pageFailure_ : treeEnd;
  return Close(err);
}

}  // namespace

int SplitByCoordinateFileCheckPause(SplitJob* job) { return SplitJobCheckPauseStop(job); }

ErrorNumber SplitByCoordinateFileLoop(DobDoc source, SBStream coordinates,
                                      const char* outputFolder, SplitJob* job) {
  if (source == nullptr || job == nullptr || (coordinates == nullptr && job->paperSizeMode == 0)) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  Loop loop(source, coordinates, outputFolder, job);
  return loop.Run();
}
