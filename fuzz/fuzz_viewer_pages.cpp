// Fuzz target of the viewer's text overlay: the input is a PDF file. The viewer host opens it
// with the plug-in loaded; every page (at most 20) is drawn with Show Text on, which parses it
// through the viewer's object layer, and parsed again through the library's own source. Where
// both parse cleanly they must give the same texts in the same order: any difference aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/viewer-host/host_internal.h"
#include "apps/viewer-host/viewer_host.h"
#include "fuzz/fuzz_support.h"
#include "pdflib/content/cp_context.h"
#include "pdflib/content/cp_source.h"
#include "pdflib/content/text_items.h"

namespace {

constexpr int32_t kMaxPages = 20;

// The library's own texts of a page, or false when its parse fails.
bool LibraryTexts(DobDoc document, int32_t page, std::vector<std::u16string>* texts) {
  dsPage handle = nullptr;
  if (DSAcquirePage(document, page, &handle) != 0) {
    if (handle != nullptr) DSReleasePage(handle);
    return false;
  }
  CPParseContext context = nullptr;
  const bool parsed =
      CPParseSource(CPNewDocPageSource(document, handle), document, handle, &context) == 0;
  if (parsed) {
    int32_t count = 0;
    CPGetMarkingObjectCount(context, &count);
    for (int32_t i = 0; i < count; ++i) {
      CPMarkingObject* item = nullptr;
      if (CPGetMarkingObject(context, i, &item) != 0 || item == nullptr) continue;
      std::u16string text(CPMarkingObjectTextUnits(item), u'\0');
      CPCopyMarkingObjectText(item, text.data(), static_cast<uint32_t>(text.size()));
      texts->push_back(text);
    }
    CPDestroyParseContext(context);
  }
  DSReleasePage(handle);
  return parsed;
}

void LoadOnce() {
  static const bool loaded = [] {
    FuzzInitOnce();
    VHInit();
    VHSetAlertAnswerer([](const VHAlert&) { return 1; });
    const auto results = VHLoadPlugIns(QUORVEX_VIEWER_PLUGINS);
    return !results.empty() && results[0].loaded;
  }();
  if (!loaded) {
    std::fprintf(stderr, "the plug-in did not load\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadOnce();
  static const std::string path = FuzzMakeTempFile("viewer");
  if (!FuzzWriteInput(path, data, size)) return 0;
  VwDocView view = VHOpenDocument(path);
  if (view->doc->document != nullptr) {
    VHMenuItemRun("ZNKT:KQVA:New");
    VHMenuItemRun("ZNKT:KQVA:Show Text");
    const int32_t pages = std::min(VHPageCount(view), kMaxPages);
    for (int32_t page = 0; page < pages; ++page) {
      VHGoToPage(view, page);
      VHAlerts().clear();
      std::vector<std::u16string> shown;
      for (const VHDrawItem& item : VHDraw(view)) {
        if (item.kind == VHDrawItem::kText) shown.push_back(item.text);
      }
      const bool viewerClean = VHAlerts().empty();
      std::vector<std::u16string> library;
      const bool libraryClean = LibraryTexts(view->doc->document, page, &library);
      if (viewerClean && libraryClean && shown != library) {
        std::fprintf(stderr, "page %d: the viewer shows %zu texts, the library has %zu\n", page,
                     shown.size(), library.size());
        for (size_t i = 0; i < shown.size() && i < library.size(); ++i) {
          if (shown[i] == library[i]) continue;
          std::fprintf(stderr, "first difference at item %zu:", i);
          for (char16_t u : shown[i]) std::fprintf(stderr, " %04x", static_cast<unsigned>(u));
          std::fprintf(stderr, "\n  library:");
          for (char16_t u : library[i]) std::fprintf(stderr, " %04x", static_cast<unsigned>(u));
          std::fprintf(stderr, "\n");
          break;
        }
        std::abort();
      }
    }
    VHMenuItemRun("ZNKT:KQVA:Close");
  }
  VHCloseDocument(view);
  VHAlerts().clear();
  return 0;
}
