// The page cursor record and the process-wide switch that lets lookups record it.
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/docstruct/page_tree_cache.h"
#include "pdflib/docstruct/page_tree_internal.h"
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
  DSFreeTreeCounts(cache->counts);
  *cache = DSPageCache{};
  return 0;
}

ErrorNumber DSResetPageCache(DobDoc document) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  DSPageCache& cache = document->pageCache;
  cache.cursorKids = nullptr;
  // Every pointer goes (they point into the Pages heap); the route to the resume point stays.
  DSPageResumePoint& resume = cache.resume;
  resume.kids = nullptr;
  resume.mediaBox = resume.cropBox = resume.rotation = resume.resources = nullptr;
  return 0;
}
