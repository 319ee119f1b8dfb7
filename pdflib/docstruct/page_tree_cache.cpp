// The page cursor record and the process-wide switch that lets lookups record it.
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/docstruct/page_tree_cache.h"
#include "pdflib/document/doc_record.h"
#include "pdflib/errors/report.h"

std::atomic<uint32_t> gPageCursorEnabled{0};

void DSEnablePageCursor() { gPageCursorEnabled.store(1); }

ErrorNumber DSAllocPageCache(DSPageCache* cache) {
  if (cache == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  cache->cursorUsable = 1;
  return 0;
}

ErrorNumber DSReleasePageCache(DSPageCache* cache) {
  if (cache == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *cache = DSPageCache{};
  return 0;
}

ErrorNumber DSResetPageCache(DobDoc document) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  document->pageCache.cursorKids = nullptr;
  document->pageCache.resume = DSPageResumePoint{};
  return 0;
}
