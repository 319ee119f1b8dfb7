// Heap purge of a source document between fragments of a long split.
#include "pdflib/document/purge.h"

#include <string>

#include "pdflib/docstruct/named_dest_index.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/document/doc_record.h"
#include "pdflib/errors/report.h"
#include "pdflib/memory/mm.h"
#include "pdflib/xref/xref.h"
#include "platform/ui/ui.h"

namespace {

// The heaps one purge destroyed; entries loaded into them forget their objects.
struct DestroyedHeaps {
  MMHeap heaps[2] = {nullptr, nullptr};
  int count = 0;

  void Add(MMHeap heap) { heaps[count++] = heap; }
  bool Contains(MMHeap heap) const {
    for (int i = 0; i < count; ++i) {
      if (heaps[i] == heap) return true;
    }
    return false;
  }
};

struct Progress {
  UIWindow window;
  int32_t percentItem;
  int32_t statusItem;
};

void SetStatus(const Progress& progress, const char* text) {
  UISetItemText(progress.window, progress.statusItem, text);
}

// Destroys the heap in *field (when there is one) and makes a new one there. 502 when the
// field is still empty afterwards: a document without that heap cannot be purged.
ErrorNumber RenewHeap(MMHeap* field, DestroyedHeaps* destroyed, const Progress* progress) {
  if (*field != nullptr) {
    if (progress != nullptr) SetStatus(*progress, "Killing pages heap");
    destroyed->Add(*field);
    MMDestroyHeap(*field);
    *field = nullptr;
    if (progress != nullptr) SetStatus(*progress, "Instantiating pages heap");
    const ErrorNumber err = MMCreateHeap(field, kDobDocPurgeHeapSize, SRC_LINE_FILE, 1);
    if (err != 0) return err;
  }
  if (*field == nullptr) return REPORT_ERROR(kErrNoMemHeap), kErrNoMemHeap;
  return 0;
}

// Every entry whose object lived in a destroyed heap forgets it; its file offset stays, so the
// next resolution parses the object again.
void ForgetLoadedObjects(DobDoc document, const DestroyedHeaps& destroyed,
                         const Progress* progress) {
  // Entries that are not stored hold no object: only the stored ones are visited.
  const int32_t count = XRGetCount(document->xref);
  for (int32_t i = XRNextStoredNumber(document->xref, 0); i < count;
       i = XRNextStoredNumber(document->xref, i + 1)) {
    if (progress != nullptr && progress->window != nullptr && i % 100 == 0) {
      // 64-bit product: a table of millions of entries must not overflow the share.
      const int64_t percent = static_cast<int64_t>(i) * 100 / count;
      const std::string text = std::to_string(percent) + "%";
      UISetItemText(progress->window, progress->percentItem, text.c_str());
    }
    XREntry* entry = XRPeekEntryAddress(document->xref, static_cast<uint32_t>(i));
    if (entry == nullptr || entry->loaded == nullptr || !destroyed.Contains(entry->heap)) continue;
    entry->loaded = nullptr;
  }
}

}  // namespace

ErrorNumber DobDocPurgeHeaps(DobDoc document, UIWindow progressWindow, int32_t percentItem,
                             int32_t statusItem) {
  // The handle is checked before the page cache inside the record is touched.
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  // An index of named destinations that points into the loaded objects goes with them.
  DSForgetNamedDestIndexLoaded(document);
  DSResetPageCache(document);
  const Progress progress{progressWindow, percentItem, statusItem};
  DestroyedHeaps destroyed;
  ErrorNumber err = RenewHeap(&document->pagesHeap, &destroyed, &progress);
  if (err != 0) return err;
  err = RenewHeap(&document->objectHeap, &destroyed, nullptr);
  if (err != 0) return err;
  ForgetLoadedObjects(document, destroyed, &progress);
  UISetItemText(progressWindow, percentItem, "");
  UISetItemText(progressWindow, statusItem, "");
  return 0;
}

ErrorNumber DobDocPurgePagesHeap(DobDoc document) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  // An index of named destinations that points into the loaded objects goes with them.
  DSForgetNamedDestIndexLoaded(document);
  DSResetPageCache(document);
  DestroyedHeaps destroyed;
  const ErrorNumber err = RenewHeap(&document->pagesHeap, &destroyed, nullptr);
  if (err != 0) return err;
  ForgetLoadedObjects(document, destroyed, nullptr);
  return 0;
}

ErrorNumber DobDocPurgeObjectHeap(DobDoc document) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  // An index of named destinations that points into the loaded objects goes with them.
  DSForgetNamedDestIndexLoaded(document);
  DestroyedHeaps destroyed;
  const ErrorNumber err = RenewHeap(&document->objectHeap, &destroyed, nullptr);
  if (err != 0) return err;
  ForgetLoadedObjects(document, destroyed, nullptr);
  return 0;
}

void DobDocDropHeap(DobDoc document, MMHeap heap) {
  if (heap == nullptr) return;
  if (!DobDocIsInvalid(document)) {
    DestroyedHeaps dropped;
    dropped.Add(heap);
    ForgetLoadedObjects(document, dropped, nullptr);
  }
  MMDestroyHeap(heap);
}
