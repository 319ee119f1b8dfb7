// Processing the held fragments after the last fragment of an update-mode split, and holding
// one fragment.
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "pdflib/docstruct/nav_update.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/held.h"
#include "pdflib/document/held_internal.h"
#include "pdflib/document/save_target.h"
#include "pdflib/errors/report.h"
#include "pdflib/stream/sb.h"
#include "pdflib/xref/trailer.h"
#include "platform/sys/clock.h"
#include "platform/sys/cpus.h"
#include "platform/sys/thread.h"
#include "platform/text/utf8.h"
#include "platform/ui/ui.h"

namespace {

// Held fragments up to this size are read into memory when they are reopened, while all the
// threads of a pass together hold no more than kHeldReadWholeTotal that way; a fragment beyond
// either is read as it goes.
constexpr int64_t kHeldReadWholeBytes = 8 * 1024 * 1024;
constexpr int64_t kHeldReadWholeTotal = 24 * 1024 * 1024;

std::mutex gWholeReadLock;
int64_t gWholeReadHeld = 0;  // bytes of reopened fragments held in memory, under the lock

// The room to hold one reopened fragment in memory, given back when the fragment is closed.
class WholeReadRoom {
 public:
  WholeReadRoom() = default;
  WholeReadRoom(const WholeReadRoom&) = delete;
  WholeReadRoom& operator=(const WholeReadRoom&) = delete;
  ~WholeReadRoom() { Release(); }

  // The most the fragment of size bytes may be read into memory: size, or 0 when there is no
  // room for it now.
  int64_t Take(int64_t size) {
    Release();
    if (size <= 0 || size > kHeldReadWholeBytes) return 0;
    const std::lock_guard<std::mutex> lock(gWholeReadLock);
    if (gWholeReadHeld + size > kHeldReadWholeTotal) return 0;
    gWholeReadHeld += size;
    taken_ = size;
    return size;
  }
  void Release() {
    if (taken_ == 0) return;
    const std::lock_guard<std::mutex> lock(gWholeReadLock);
    gWholeReadHeld -= taken_;
    taken_ = 0;
  }

 private:
  int64_t taken_ = 0;
};

struct Progress {
  UIWindow window;
  int32_t nameItem;
  int32_t statusItem;
  int32_t progressItem;
};

void ShowStatus(const Progress& progress, const char* text) {
  if (progress.window != nullptr) UISetItemText(progress.window, progress.statusItem, text);
}

void ShowName(const Progress& progress, const DDHeldFragment& entry) {
  if (progress.window == nullptr) return;
  if (entry.wide) {
    UISetItemTextWide(progress.window, progress.nameItem,
                      static_cast<const char16_t*>(entry.finalPath));
  } else {
    UISetItemText(progress.window, progress.nameItem, static_cast<const char*>(entry.finalPath));
  }
}

bool IsSet(const std::atomic<int32_t>* flag) { return flag != nullptr && flag->load() != 0; }

// The fragment reopened from its temporary file; the stream and the file pass to the document
// on success, and whatever was opened is closed on failure.
ErrorNumber OpenHeld(const void* tempPath, uint32_t wide, const Progress& progress,
                     const std::atomic<int32_t>* cancelFlag, bool readWhole, WholeReadRoom& room,
                     DobDoc* documentOut) {
  PFPath path = PFCreatePath(tempPath, static_cast<int>(wide), SRC_LINE_FILE);
  if (path == nullptr) return kErrBadFilename;
  PFFile file = nullptr;
  ErrorNumber err = PFOpenFile(path, &file, kPFRead, static_cast<int>(wide));
  PFDestroyPath(path);
  if (err != 0) return err;
  SBStream stream = nullptr;
  err = SBOpenStream(file, &stream);
  if (err != 0) {
    PFCloseFile(file);
    return err;
  }
  // The update reads the fragment all over, object by object: a small one is read at once.
  // One whose outline the update writes from its bytes made once is read only where the few
  // objects it changes are, and where it copies what it leaves alone, in order.
  int64_t size = 0;
  err = SBGetSize(stream, &size);
  if (err == 0 && readWhole) err = SBReadWhole(stream, room.Take(size));
  if (err == 0) {
    err = DobDocOpen(stream, documentOut, progress.window, progress.progressItem, cancelFlag);
  }
  // The split's own full save wrote it: what the update leaves alone is copied as it stands.
  if (err == 0) DobDocKeepUnloadedAsWritten(*documentOut);
  if (err != 0) SBCloseStream(stream);
  return err;
}

// Outlines, links and named destinations, in that order; the first failure ends the update. The
// update of a whole run writes an outline the split wrote from its bytes made once by writing
// them again, and retargets the links the split noted, reading neither the outline nor the pages.
ErrorNumber UpdateNavigation(DobDoc document, const void* finalPath, uint32_t wide,
                             const DAPageLinkMap* map, const DAPageLinkMap* namesMap,
                             DSNavUnwritten unwritten, const DobHeldNavigation* navigation) {
  const bool noted = navigation != nullptr && unwritten == DSNavUnwritten::kEmptyFile;
  bool outlineDone = false;
  ErrorNumber err = 0;
  if (noted && navigation->written != nullptr) {
    err = DSUpdateWrittenOutline(document, navigation->writtenFirst, navigation->written,
                                 finalPath, wide, map, &outlineDone);
  }
  if (err == 0 && !outlineDone) err = DSUpdateOutlines(document, finalPath, wide, map, unwritten);
  if (err == 0) {
    err = noted && navigation->linksNoted
              ? DSUpdateNotedLinks(document, navigation->linkAnnots, finalPath, wide, map)
              : DSUpdateLinks(document, finalPath, wide, map, unwritten);
  }
  if (err == 0) err = DSUpdateNamedDests(document, namesMap, unwritten);
  return err;
}

// How one fragment is written: its jumps pointed through the run's map, or (no map) every jump
// into the source left out; its named destinations through namesMap, or (none) left out.
struct Update {
  const DAPageLinkMap* map;
  const DAPageLinkMap* namesMap;
  DSNavUnwritten unwritten;
  const std::atomic<int32_t>* cancelFlag;  // polled while the fragment is read; may be null
};

// Reopens, updates and saves one fragment; *savedOut tells whether the final file was written
// (a failing close after a good save must not undo it). The document is always closed here.
ErrorNumber UpdateOne(const DDHeldFragment& entry, const Update& update, const Progress& progress,
                      bool* savedOut, const DobHeldNavigation* navigation = nullptr) {
  *savedOut = false;
  ShowStatus(progress, "Opening holded fragment");
  DobDoc document = nullptr;
  WholeReadRoom room;  // given back after the document, and its copy of the file, is closed
  const bool outlineWritten = navigation != nullptr && navigation->written != nullptr &&
                              update.unwritten == DSNavUnwritten::kEmptyFile;
  ErrorNumber err = OpenHeld(entry.tempPath, entry.wide, progress, update.cancelFlag,
                             !outlineWritten, room, &document);
  if (err != 0) return err;
  if (progress.window != nullptr) UISetItemText(progress.window, progress.progressItem, " ");
  ShowStatus(progress, "Updating navigational elements");
  // No fragment known: nothing is pointed at another file, every jump into the source goes.
  DAPageLinkMap none;
  DAPageLinkMapInit(&none);
  err = UpdateNavigation(document, entry.finalPath, entry.wide,
                         update.map != nullptr ? update.map : &none,
                         update.namesMap != nullptr ? update.namesMap : &none, update.unwritten,
                         navigation);
  if (err == 0) {
    ShowStatus(progress, "Saving holded fragment");
    // Published and no longer held in one step: an end at once never finds both.
    const DobDocSaveAlsoRemoves held(PFSystemPath(entry.tempPath, static_cast<int>(entry.wide)));
    err = DobDocSaveAs(document, entry.finalPath, static_cast<int>(entry.wide));
    *savedOut = err == 0;
  }
  ShowStatus(progress, "Closing holded fragment");
  const ErrorNumber closeErr = DobDocClose(document, 1);
  DAPageLinkMapFree(&none);
  return err != 0 ? err : closeErr;
}

// The fragment's final path as a person reads it.
std::string FinalPathText(const DDHeldFragment& entry) {
  return PFSystemPath(entry.finalPath, static_cast<int>(entry.wide));
}

// Publishes the fragment without the jumps the update could not point at the fragments. Its
// named destinations are pointed through map (may be null: none known, they go): fragments
// updated before it may jump into it by name. When even that fails, its temporary file is the
// only copy: it is kept, under a name that no later run's clean-up takes, and the report says
// where.
ErrorNumber PublishWithoutUpdate(DDHeldFragment* entry, const DAPageLinkMap* map,
                                 const Progress& progress, bool* savedOut) {
  const Update strip{nullptr, map, DSNavUnwritten::kLeaveOut, nullptr};
  ErrorNumber err = UpdateOne(*entry, strip, progress, savedOut);
  if (!*savedOut && map != nullptr) {
    // The names may be what failed: without them the fragment is still published.
    err = UpdateOne(*entry, Update{nullptr, nullptr, DSNavUnwritten::kLeaveOut, nullptr},
                    progress, savedOut);
  }
  if (*savedOut) return 0;
  entry->keepTemp = 1;
  // Kept and said in one step: an end at once, which keeps what is held, waits for it or comes
  // first (this then waits for good), so the report names the file as it is.
  const std::lock_guard<std::recursive_mutex> lock(SaveTargetPublishLock());
  const std::string kept = HeldKeepTemp(entry->tempPath, entry->wide);
  ReportErrorDetailedAnsi(err != 0 ? err : kErrIO, nullptr, SRC_LINE_FILE, kTextHeldFragmentKept,
                          kept.c_str(), nullptr, nullptr, nullptr, nullptr);
  return err != 0 ? err : kErrIO;
}

void NoteFragment(const char* text, const DDHeldFragment& entry) {
  NoteWarning((std::string(text) + " " + FinalPathText(entry)).c_str());
}

// How long a pass that a first Stop met may go on to its end.
std::atomic<uint32_t> gFinishBudgetMs{1000};
// The pace a test sets for the pass, in milliseconds per byte and thread; 0: the split's own.
std::atomic<double> gPassPaceMs{0.0};

std::mutex gPassHookLock;
std::function<void(int32_t)> gPassHook;  // a test's, under the lock

// What a pass is expected to take: it writes again every byte the split held, and is taken
// to go at the split's own pace per byte on each of its threads. Known when the pass starts,
// so that a Stop is weighed by the length of the pass, not by the pace of its first fragments
// (which pay for starting the threads).
class PassLength {
 public:
  PassLength(const DDHeldFragmentList* list, int32_t count) {
    bytesFrom_.assign(static_cast<size_t>(count) + 1, 0);
    for (int32_t i = count - 1; i >= 0; --i) {
      const int64_t bytes = list->entries[i].bytes > 0 ? list->entries[i].bytes : 0;
      bytesFrom_[static_cast<size_t>(i)] = bytesFrom_[static_cast<size_t>(i) + 1] + bytes;
    }
    const double set = gPassPaceMs.load();
    const uint32_t splitMs = PlatformTicksElapsed(list->startTick, PlatformTickCount());
    if (set > 0) {
      paceMs_ = set;
    } else if (bytesFrom_[0] > 0) {
      paceMs_ = static_cast<double>(splitMs) / static_cast<double>(bytesFrom_[0]);
    }
  }
  void SetThreads(int threads) { threads_ = threads > 0 ? threads : 1; }
  // Milliseconds the fragments from index on are expected to take.
  double MsFrom(int32_t index) const {
    const size_t at = std::min(static_cast<size_t>(index), bytesFrom_.size() - 1);
    return static_cast<double>(bytesFrom_[at]) * paceMs_ / threads_;
  }

 private:
  std::vector<int64_t> bytesFrom_;  // bytes held from each index to the end
  double paceMs_ = 0;
  int threads_ = 1;
};

// The Stops the processing meets. One that ended the run before the processing began is no
// reason to cut it (it updates among the fragments written); a second is. A first Stop during
// a whole run's pass lets the pass finish when what remains, at the pace expected of it, ends
// within the budget after the Stop; else, and at any further Stop, the fragments not yet taken
// are published without their jumps. Weighed as each fragment is taken.
class PassStops {
 public:
  PassStops(const std::atomic<int32_t>* flag, int32_t atStart, const PassLength* length)
      : flag_(flag), atStart_(atStart), length_(length) {}

  // Whether the fragment at index is published without its update; once cut, the pass stays
  // cut.
  bool CutHere(int32_t index) {
    if (cut_) return true;
    const int32_t now = flag_ != nullptr ? flag_->load() : atStart_;
    if (atStart_ > 1 || (atStart_ != 0 && now != atStart_)) return cut_ = true;
    if (now == atStart_) return false;
    // A first Stop during a whole run. Any value but 0 means stopped and the count wraps past
    // 0, so a value other than 1 is a further Stop.
    if (now != 1) return cut_ = true;
    const uint32_t tick = PlatformTickCount();
    if (!seen_) {
      seen_ = true;
      stopTick_ = tick;
    }
    const uint32_t budget = gFinishBudgetMs.load();
    if (budget == 0) return cut_ = true;
    // The time since the Stop counts too: a pass slower than expected is cut before it runs
    // far past the budget.
    const double left =
        static_cast<double>(PlatformTicksElapsed(stopTick_, tick)) + length_->MsFrom(index);
    if (left > budget) return cut_ = true;
    return false;
  }
  // A first Stop came during a whole run's pass and the pass was finished all the same.
  bool Finished() const {
    return !cut_ && atStart_ == 0 && flag_ != nullptr && flag_->load() != 0;
  }

 private:
  const std::atomic<int32_t>* flag_;
  int32_t atStart_;
  const PassLength* length_;
  uint32_t stopTick_ = 0;  // when the first Stop was seen
  bool seen_ = false;
  bool cut_ = false;
};

}  // namespace

ErrorNumber DobDocHoldFragment(DDHeldFragmentList* list, const void* finalPath,
                               const void* tempPath, uint32_t wide) {
  return DobDocHoldFragment(list, finalPath, tempPath, wide, DobHeldNavigation{});
}

ErrorNumber DobDocHoldFragment(DDHeldFragmentList* list, const void* finalPath,
                               const void* tempPath, uint32_t wide,
                               DobHeldNavigation navigation) {
  if (list == nullptr || finalPath == nullptr || tempPath == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  if (DobDocHeldListAdd(list, finalPath, tempPath, wide) == 1) {
    HeldKeepNavigation(list, &list->entries[list->count - 1], std::move(navigation));
    return 0;
  }
  if (DobDocHeldListFind(list, finalPath, wide)) {
    return REPORT_WARNING(kErrFileExists), kErrFileExists;
  }
  DDHeldFragment entry{const_cast<void*>(finalPath), const_cast<void*>(tempPath), wide, 0, 0, 0, -1};
  bool saved = false;
  const ErrorNumber err =
      PublishWithoutUpdate(&entry, nullptr, Progress{nullptr, 0, 0, 0}, &saved);
  if (saved) ::unlink(PFSystemPath(tempPath, static_cast<int>(wide)).c_str());
  return err;
}

uint32_t DobDocSetHeldFinishBudgetMs(uint32_t budgetMs) {
  return gFinishBudgetMs.exchange(budgetMs);
}

double DobDocSetHeldPassPace(double msPerByte) {
  return gPassPaceMs.exchange(msPerByte > 0 ? msPerByte : 0.0);
}

void DobDocSetHeldPassHook(std::function<void(int32_t index)> hook) {
  const std::lock_guard<std::mutex> lock(gPassHookLock);
  gPassHook = std::move(hook);
}

namespace {

// Helpers beside the calling thread in a pass: the fragments are independent files.
constexpr int kMostPassHelpers = 7;

// One pass over the held fragments, worked by the calling thread and, where nothing ties the
// work to it, by helper threads; each takes the next fragment not taken yet. What the pass
// tells at its end does not depend on which thread worked which fragment.
class Pass {
 public:
  Pass(DDHeldFragmentList* list, const DAPageLinkMap* map, const Progress& progress,
       const std::atomic<int32_t>* pauseFlag, const std::atomic<int32_t>* cancelFlag)
      : list_(list),
        map_(map),
        progress_(progress),
        pauseFlag_(pauseFlag),
        cancelFlag_(cancelFlag),
        stopAtStart_(cancelFlag != nullptr ? cancelFlag->load() : 0),
        count_(HeldInUse(list)),
        // The reading of a fragment is not cut by a Stop: the stop is weighed between
        // fragments. A run stopped before its end is updated among the fragments it wrote.
        update_{map, map, stopAtStart_ != 0 ? DSNavUnwritten::kLeaveOut : DSNavUnwritten::kEmptyFile,
                nullptr},
        length_(list, count_),
        stops_(cancelFlag, stopAtStart_, &length_) {
    const std::lock_guard<std::mutex> lock(gPassHookLock);
    hook_ = gPassHook;
  }

  void Run() {
    int helpers = 0;
    std::vector<PlatformThread> threads;
    try {
      context_ = ReportTakeThreadContext();
      helpers = Helpers();
      if (helpers > 0) {
        threads.reserve(static_cast<size_t>(helpers));
        sourceName_ = OPSourceName();
        // Every lookup the helpers make in the map then only reads it.
        DAPageLinkMapFind(map_, 0, nullptr, nullptr, nullptr, 0, nullptr);
      }
    } catch (const std::bad_alloc&) {
      helpers = 0;  // the calling thread does it all
    }
    length_.SetThreads(helpers + 1);
    for (int i = 0; i < helpers; ++i) {
      PlatformThread thread = PlatformThreadCreateSuspended(&Pass::HelperMain, this,
                                                            kPlatformWorkerStackBytes, nullptr);
      if (thread == nullptr) break;
      PlatformThreadResume(thread);
      threads.push_back(thread);
    }
    Work(progress_);
    for (PlatformThread thread : threads) PlatformThreadJoinAndClose(thread);
    ReportAddReported(helperReported_);
  }

  // What the pass tells when it ends, and its result: the first failure in the list's order.
  ErrorNumber End() const {
    if (stopAtStart_ != 0 && anyUpdated_.load()) NoteWarning(kTextHeldStoppedUpdate);
    if (stops_.Finished()) NoteWarning(kTextHeldFinishedAfterStop);
    if (publishedAfterStop_ > 0) {
      NoteWarning((std::string(kTextHeldStoppedAgain) + " " + std::to_string(publishedAfterStop_) +
                   ", the first " + FinalPathText(list_->entries[firstAfterStop_]))
                      .c_str());
    }
    return firstError_;
  }

 private:
  // Helpers only where reports may come from any thread as they come and no window shows the
  // fragments one at a time (a person, or a test, follows the pass there).
  int Helpers() const {
    if (progress_.window != nullptr || context_.collected) return 0;
    const int cpus = PlatformUsableCpus();
    return std::max(0, std::min({kMostPassHelpers, cpus - 1, count_ - 1}));
  }

  static uint32_t HelperMain(void* argument) {
    auto* pass = static_cast<Pass*>(argument);
    try {
      const OPSourceNameScope named(pass->sourceName_.c_str());
      const ReportHelperScope scope(pass->context_);
      pass->Work(Progress{nullptr, 0, 0, 0});
      const ReportedList reported = scope.Reported();
      const std::lock_guard<std::mutex> lock(pass->lock_);
      pass->helperReported_.insert(pass->helperReported_.end(), reported.begin(), reported.end());
    } catch (const std::bad_alloc&) {
      // Without room for its context a helper takes no fragment (the others take them all);
      // after its work only the caller's list of what was reported misses its numbers.
    }
    return 0;
  }

  // The next fragment to work and whether it is cut (kNoFragment at the end). Taken, handed
  // to the hook and weighed in one step: a Stop the hook presses at index is weighed for index
  // and everything after it, whichever thread takes them.
  static constexpr int32_t kNoFragment = -1;
  int32_t Take(bool* cutOut) {
    const std::lock_guard<std::mutex> lock(lock_);
    while (next_ < count_) {
      const int32_t index = next_++;
      const DDHeldFragment& entry = list_->entries[index];
      if (entry.finalPath == nullptr || entry.tempPath == nullptr || entry.keepTemp != 0) continue;
      if (hook_) hook_(index);
      *cutOut = stops_.CutHere(index);
      return index;
    }
    return kNoFragment;
  }

  void Work(const Progress& progress) {
    for (;;) {
      while (IsSet(pauseFlag_) && !IsSet(cancelFlag_)) {
        ShowStatus(progress, "Paused");
        PlatformSleepMs(1000);
      }
      bool cut = false;
      const int32_t index = Take(&cut);
      if (index == kNoFragment) return;
      const ErrorNumber err = One(index, list_->entries[index], cut, progress);
      if (err == 0) continue;
      const std::lock_guard<std::mutex> lock(lock_);
      if (firstError_ == 0 || index < firstErrorIndex_) {
        firstError_ = err;
        firstErrorIndex_ = index;
      }
    }
  }

  // Updates, or (stopped) publishes without its jumps, the fragment at index; its failure, if
  // any.
  ErrorNumber One(int32_t index, DDHeldFragment& entry, bool stopped, const Progress& progress) {
    ErrorNumber failure = 0;
    bool saved = false;
    if (!stopped) {
      ShowName(progress, entry);
      const ErrorNumber err =
          UpdateOne(entry, update_, progress, &saved, HeldNavigation(list_, entry));
      if (err != kErrUserCancel) failure = err;
      if (saved) anyUpdated_.store(true);
    }
    if (!saved) {
      const ErrorNumber publishErr = PublishWithoutUpdate(&entry, map_, progress, &saved);
      if (failure == 0) failure = publishErr;
      if (saved && !stopped) NoteFragment(kTextHeldUpdateFailed, entry);
      if (saved && stopped) {
        const std::lock_guard<std::mutex> lock(lock_);
        if (publishedAfterStop_++ == 0 || index < firstAfterStop_) firstAfterStop_ = index;
      }
    }
    if (saved) ::unlink(PFSystemPath(entry.tempPath, static_cast<int>(entry.wide)).c_str());
    return failure;
  }

  DDHeldFragmentList* list_;
  const DAPageLinkMap* map_;
  Progress progress_;
  const std::atomic<int32_t>* pauseFlag_;
  const std::atomic<int32_t>* cancelFlag_;
  int32_t stopAtStart_;
  int32_t count_;
  Update update_;
  PassLength length_;
  std::function<void(int32_t)> hook_;
  // next_, stops_, firstError_, firstErrorIndex_, publishedAfterStop_, firstAfterStop_,
  // helperReported_
  std::mutex lock_;
  PassStops stops_;
  int32_t next_ = 0;
  ErrorNumber firstError_ = 0;  // the failure of the first fragment in the list's order
  int32_t firstErrorIndex_ = 0;
  std::atomic<bool> anyUpdated_{false};
  int32_t publishedAfterStop_ = 0;  // said once: a long run would list thousands
  int32_t firstAfterStop_ = 0;
  ReportThreadContext context_;
  std::string sourceName_;
  ReportedList helperReported_;
};

}  // namespace

ErrorNumber DobDocProcessHeldFragments(DDHeldFragmentList* list, const DAPageLinkMap* map,
                                       UIWindow progressWindow, int32_t nameItem,
                                       int32_t statusItem, int32_t progressItem,
                                       const std::atomic<int32_t>* pauseFlag,
                                       const std::atomic<int32_t>* cancelFlag) {
  if (list == nullptr || map == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  Pass pass(list, map, Progress{progressWindow, nameItem, statusItem, progressItem}, pauseFlag,
            cancelFlag);
  pass.Run();
  return pass.End();
}
