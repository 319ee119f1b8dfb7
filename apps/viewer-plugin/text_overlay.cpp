// The page parsed for the overlays and the two overlays drawn over a page view: each run's text
// at its start point (Show Text) and a small cross there (Show Run Start).
#include <set>
#include <utility>
#include <vector>

#include "apps/viewer-plugin/rect_tool.h"
#include "apps/viewer-plugin/viewer_source.h"
#include "pdflib/content/text_items.h"

// The one parsed page kept by TextViewParsePage, with the document view and page number it came
// from. Its context is destroyed when the next parse starts or that document view closes.
CPParseContext TextViewCachedPage = nullptr;
VwDocView TextViewCachedPageView = nullptr;
int32_t TextViewCachedPageNumber = -1;

namespace {

// Pages whose failed parse was already noted: the note makes the viewer draw again, so noting
// at every drawing would never end.
std::set<std::pair<VwDocView, int32_t>> gNotedPages;

void DropCachedPage() {
  if (TextViewCachedPage != nullptr) CPDestroyParseContext(TextViewCachedPage);
  TextViewCachedPage = nullptr;
}

}  // namespace

// Parses the page again on every call and destroys the cached context first, so a context handed
// out earlier must not be used after the next call.
void TextViewParsePage(VwDocView view, int32_t number, CPParseContext* contextOut) {
  *contextOut = nullptr;
  DropCachedPage();
  VwDoc document = gView->DocViewDoc(view);
  VwPage page = nullptr;
  // If acquiring the page raises or gives null, *contextOut stays null and no cached page remains.
  if (Frame([&] { page = gModel->AcquirePage(document, number); }) != 0 || page == nullptr) return;
  CPParseContext context = nullptr;
  // Only a successful parse is cached; the page is released either way, and the context stays with
  // the cache.
  if (CPParseViewerPage(document, page, &context) == 0) {
    TextViewCachedPage = context;
    TextViewCachedPageView = view;
    TextViewCachedPageNumber = number;
    *contextOut = context;
  }
  Frame([&] { gModel->ReleasePage(page); });
}

// Drops the parsed page only when it belongs to the closing view, and forgets that view's noted
// pages so they do not outlive it.
void DocumentClosing(VwDocView view, void*) {
  if (view == TextViewCachedPageView) {
    DropCachedPage();
    TextViewCachedPageView = nullptr;
  }
  for (auto it = gNotedPages.begin(); it != gNotedPages.end();) {
    // erase returns the following element, so the loop stays valid while removing.
    it = it->first == view ? gNotedPages.erase(it) : std::next(it);
  }
}

void TextOverlayDraw(VwPageView view) {
  // Nothing is parsed when both overlays are off.
  if (!gShowText && !gShowRunStart) return;
  VwDocView docView = gView->PageViewDocView(view);
  const int32_t number = gView->PageViewPageNumber(view);
  if (docView == nullptr || number < 0) return;
  CPParseContext context = nullptr;
  TextViewParsePage(docView, number, &context);
  if (context == nullptr) {
    // insert answers true only for a pair not yet in the set, so each page of a view is noted
    // once.
    if (gNotedPages.insert({docView, number}).second) gView->AlertNote("page was not parsed.");
    return;
  }
  VwPort* port = gView->AcquirePort(view);
  if (port == nullptr || port->context == nullptr) return;
  VwDrawContext* dc = port->context;
  const VwDrawOps& ops = *dc->ops;
  constexpr uint32_t kRed = 0xFF0000;
  // The pen, font and background mode are saved here and restored after the loop, so the view's
  // drawing state is unchanged afterwards.
  const int32_t oldBackground = ops.SetBackgroundTransparent(dc, 1);
  void* oldPen = ops.SelectPen(dc, kRed, 1);
  void* oldFont = ops.SelectFont(dc, 18, 700, "Arial");
  ops.SetTextColor(dc, kRed);
  int32_t count = 0;
  CPGetMarkingObjectCount(context, &count);
  std::vector<char16_t> text;
  for (int32_t i = 0; i < count; ++i) {
    CPMarkingObject* item = nullptr;
    if (CPGetMarkingObject(context, i, &item) != 0 || item == nullptr) continue;
    Fixed px = 0, py = 0;
    CPGetMarkingObjectPosition(item, &px, &py);
    // A point rectangle, so converting it gives the run start in device units at its left and
    // bottom.
    const VwFixedRect at{px, py, px, py};
    VwDevRect device{};
    if (Frame([&] { gView->PageRectToDevice(view, &at, &device); }) != 0) continue;
    const int32_t x = device.left, y = device.bottom;
    if (gShowText) {
      // The buffer is sized to the run's text units, and the count the copy returns is what is
      // drawn.
      text.resize(CPMarkingObjectTextUnits(item));
      const auto units = static_cast<int32_t>(
          CPCopyMarkingObjectText(item, text.data(), static_cast<uint32_t>(text.size())));
      VwDevRect rect{x, y - 250, x, y};
      const uint32_t flags = kVwTextBottom | kVwTextSingleLine | kVwTextNoPrefix;
      // The first call carries kVwTextCalcRect with a zero-width rectangle rising 250 units above
      // the point; the second draws into rect as the first left it, bottom-aligned on the run
      // start.
      ops.DrawText(dc, text.data(), units, &rect, flags | kVwTextCalcRect);
      ops.DrawText(dc, text.data(), units, &rect, flags);
    }
    if (gShowRunStart) {
      // Two diagonals, each spanning 6 units across and 6 down, cross at the run start.
      ops.Line(dc, x - 3, y - 3, x + 3, y + 3);
      ops.Line(dc, x - 3, y + 3, x + 3, y - 3);
    }
  }
  ops.RestorePen(dc, oldPen);
  ops.RestoreFont(dc, oldFont);
  ops.SetBackgroundTransparent(dc, oldBackground);
  gView->ReleasePort(view, port);
}

// Rectangles are drawn before the text overlays, so the overlays lie on top.
void PageViewDrawn(VwPageView view, void*) {
  RectangleToolDrawAll(view);
  TextOverlayDraw(view);
}
