// The common fragment writer of the bookmark and coordinate-file splits.
#include "engine/fragment/fragment_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "engine/fragment/fragment_naming.h"
#include "engine/worker/job_control.h"
#include "engine/worker/job_progress.h"
#include "engine/fragment/fragment_save.h"
#include "engine/fragment/fragment_target.h"
#include "pdflib/docstruct/page_mark.h"
#include "pdflib/docstruct/page_moving.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/funnel.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"
#include "pdflib/util/trace_log.h"

namespace {

// The text of a string slot, never past its room.
std::u16string_view Slot(const char16_t* slot) {
  size_t n = 0;
  while (n < static_cast<size_t>(kFragmentInfoUnits) && slot[n] != 0) ++n;
  return std::u16string_view(slot, n);
}

// One information entry; failures are reported by the callee and skip the entry.
void PutInfoEntry(DobObject* info, std::u16string_view key, std::u16string_view value,
                  DobDoc document) {
  std::string keyText;
  for (char16_t unit : key) keyText.push_back(static_cast<char>(unit & 0xFF));
  if (keyText.empty()) return;
  SBAtom atom = 0;
  if (SBAtomFromName(DobDocGetStream(document), &atom, keyText.c_str(), SRC_LINE_FILE) != 0) {
    return;
  }
  std::string bytes = "\xFE\xFF";
  for (char16_t unit : value) {
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xFF));
  }
  DobObject text = DobNullValue();
  if (DobInitString(&text, bytes.data(), static_cast<int32_t>(bytes.size()), document->infoHeap,
                    document, 0) != 0) {
    return;
  }
  DobDictPut(info, atom, text.type, text.value, document->infoHeap, document);
}

// The fragment's /Info from pairs of strings; failures are reported and the fragment goes on.
void SetInformation(DobDoc document, const char16_t (*strings)[kFragmentInfoUnits],
                    int32_t count) {
  const int32_t pairs = count / 2;
  DobObject info = DobNullValue();
  if (DobNewDict(&info, pairs > 30 ? pairs : 30, 1, document->infoHeap, document) != 0) return;
  for (int32_t i = 0; i < pairs; ++i) {
    PutInfoEntry(&info, Slot(strings[2 * i]), Slot(strings[2 * i + 1]), document);
  }
  DobDocSetInfo(document, &info);
}

// Appends the pages: the list's entries one by one, or first to last.
ErrorNumber AppendPages(DobDoc fragment, DobDoc source, int32_t firstPage, int32_t lastPage,
                        int usePageList, const FragmentPageList* pageList, SplitJob* job,
                        FragmentRun* run) {
  UIWindow dialog = job->dialog.load();
  if (!usePageList || pageList == nullptr) {
    // A run to the last page /Count claims takes the pages that the walk there found the tree
    // holding beyond it.
    int32_t count = 0;
    const bool toTheEnd = DSGetPageCount(source, &count) == 0 && lastPage == count - 1;
    ErrorNumber err = DSAppendPages(fragment, kDSAppendAtEnd, source, firstPage,
                                    lastPage - firstPage + 1, dialog, kJobPageItem,
                                    kJobDetailItem, job->appendFlag, job->updateMode, run->map);
    if (err != 0 || !toTheEnd || !DSPageWalkGoesOn(source, count, &count)) return err;
    return DSAppendPages(fragment, kDSAppendAtEnd, source, lastPage + 1, count - lastPage - 1,
                         dialog, kJobPageItem, kJobDetailItem, job->appendFlag, job->updateMode,
                         run->map);
  }
  for (int32_t i = 0; i < pageList->count; ++i) {
    const char* text = pageList->texts[i];
    int32_t page = -1;
    const char* end = text != nullptr ? text + std::strlen(text) : nullptr;
    if (text == nullptr || std::from_chars(text, end, page).ptr != end) {
      return REPORT_ERROR(kErrBadParameter), kErrBadParameter;
    }
    ErrorNumber err = DSAppendPages(fragment, kDSAppendAtEnd, source, page, 1, dialog,
                                    kJobPageItem, kJobDetailItem, job->appendFlag,
                                    job->updateMode, run->map);
    if (err != 0) return err;
  }
  return 0;
}

// Pages, information, navigation: everything the fragment holds before it is named. A run of
// pages that reaches past the end of the source's page tree (its /Count claims more) keeps the
// pages the tree holds: *treeEndOut then gets the (reported) failure, for the caller's run.
ErrorNumber FillFragment(DobDoc fragment, DobDoc source, int32_t firstPage, int32_t lastPage,
                         SplitJob* job, const char16_t (*infoStrings)[kFragmentInfoUnits],
                         int32_t infoCount, int usePageList, const FragmentPageList* pageList,
                         FragmentRun* run, ErrorNumber* treeEndOut) {
  if (infoStrings != nullptr && infoCount >= 2) SetInformation(fragment, infoStrings, infoCount);
  ErrorNumber err = DobDocConnectFunnel(source, fragment);
  if (err != 0) return err;
  JobProgressShowStatus(job, kTextCopyingPages);
  const ErrorNumber appended =
      AppendPages(fragment, source, firstPage, lastPage, usePageList, pageList, job, run);
  // Pages past the source's end are skipped by the copy: the counters take what was written.
  int32_t copied = 0;
  err = FragmentPagesCopied(fragment, source, firstPage, appended,
                            usePageList ? nullptr : treeEndOut, &copied);
  if (err != 0) return err;
  SplitJobCountPages(job, copied, &job->pagesSinceFlush);
  return FragmentCopyNavigation(source, fragment, job, run->map);
}

// Start of the last component of text (after its last separator).
template <typename Char>
Char* FileNamePart(Char* text) {
  Char* part = text;
  for (Char* p = text; *p != 0; ++p) {
    if (*p == '/' || *p == '\\') part = p + 1;
  }
  return part;
}

// name's file name := the one of chosen, which has at most the suffix more (the caller's room).
template <typename Char>
void TakeChosenFileName(Char* name, const Char* chosen) {
  const Char* from = FileNamePart(chosen);
  Char* to = FileNamePart(name);
  size_t n = 0;
  while (from[n] != 0) ++n;
  std::copy(from, from + n + 1, to);
}

}  // namespace

ErrorNumber SplitByCoordinateFileWriteFragment(DobDoc source, void* name, const char* outputFolder,
                                               int32_t firstPage, int32_t lastPage, SplitJob* job,
                                               const FragmentPageMark* pageMark,
                                               const char16_t (*infoStrings)[kFragmentInfoUnits],
                                               int32_t infoCount, int usePageList,
                                               const FragmentPageList* pageList, int wide,
                                               FragmentRun* run) {
  if (name == nullptr || job == nullptr || run == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  const std::string nameText = PFPathText(name, wide);
  LogPrintf("%ld-%ld %s\r\n", static_cast<long>(firstPage), static_cast<long>(lastPage),
            nameText.c_str());
  JobProgressShowStatus(job, "Break found");
  FragmentShowName(job, name, wide);

  // The name comes from the document: one file name in the output folder (name changes with
  // it when it held separators or control characters).
  alignas(char16_t) unsigned char path[kFragmentPathBytes];
  ErrorNumber err = FragmentPlaceDocumentName(outputFolder, name, wide, path, sizeof path);
  if (err != 0) return err;
  if (usePageList && pageList != nullptr && pageList->count == 0) return 0;

  JobProgressShowStatus(job, kTextCreatingNewFragment);
  DobDoc fragment = nullptr;
  err = DobDocNew(&fragment);
  if (err != 0) return err;
  ErrorNumber treeEnd = 0;
  err = FillFragment(fragment, source, firstPage, lastPage, job, infoStrings, infoCount,
                     usePageList, pageList, run, &treeEnd);

  FragmentTarget target{};
  if (err == 0) {
    JobProgressShowStatus(job, kTextCreatingNewFragment);
    err = FragmentTargetInit(&target, path, wide, job->namingType);
  }
  if (err == 0) err = FragmentChooseName(&target, run, 0);
  if (err != 0) {
    FragmentDiscard(source, fragment);
    return err;
  }
  if (pageMark != nullptr && pageMark->text[0] != '\0') {
    DSMarkPages(fragment, pageMark->text, pageMark->fontName, 0, pageMark->x, pageMark->y);
  }
  const FragmentSaveTexts texts{kTextOpeningNewFragment, kTextHoldingFragment, "fragFileName",
                                name, outputFolder};
  err = FragmentSave(run, job, source, fragment, &target, texts);
  if (err == 0) {
    // The caller sees the name used: its suffix, and its cut when it was too long.
    if (wide) {
      TakeChosenFileName(static_cast<char16_t*>(name),
                         reinterpret_cast<const char16_t*>(target.path));
    } else {
      TakeChosenFileName(static_cast<char*>(name), reinterpret_cast<const char*>(target.path));
    }
  }
  if (err != 0) return err;
  FragmentCountWritten(job);
  return treeEnd;
}
