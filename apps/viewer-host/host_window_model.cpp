// The host's side of the window: the model the graphical back end shows.
#include "apps/viewer-host/host_window_model.h"

#include <algorithm>
#include <cstdio>

#include "apps/viewer-host/host_adm.h"
#include "apps/viewer-host/host_internal.h"
#include "platform/viewer/viewer_window.h"

#ifdef QUORVEX_VIEWER_HAVE_QT
namespace {

// Builds the menu tree recursively: an entry with a submenu becomes a parent item (last field
// true) whose children come from that submenu, and a plain entry becomes a leaf with no children.
std::vector<VwWinMenuItem> Items(VwMenu menu) {
  std::vector<VwWinMenuItem> out;
  for (const VHMenuEntry& entry : VHMenuEntries(menu)) {
    VwWinMenuItem item{entry.title, entry.name, {}, entry.submenu != nullptr};
    if (entry.submenu != nullptr) item.children = Items(entry.submenu);
    out.push_back(std::move(item));
  }
  return out;
}

// The view table's active view, which can be null (the lambdas below test for that before using
// it).
VwDocView Active() {
  const VwDocView view = VHViewTable()->ActiveDocView();
  return view;
}

// Position of view in the host's document list, or -1 when it is absent; for documents a, b, c and
// view b it gives 1, and a null active view gives -1.
int IndexOf(VwDocView view) {
  const auto docs = VHDocuments();
  const auto found = std::find(docs.begin(), docs.end(), view);
  return found == docs.end() ? -1 : static_cast<int>(found - docs.begin());
}

}  // namespace

// Each model member is a callback into the host, so the window reads the host's current state
// whenever it asks instead of a copy taken at start.
int ViewerWindowRun(int argc, char** argv, const VwWinShots& shots,
                    const std::vector<VHOpenFailure>& failures) {
  VwWinModel model;
  // Top-level items carry the menu's title, an empty name and the parent flag.
  model.menus = [] {
    std::vector<VwWinMenuItem> out;
    for (VwMenu menu : VHTopMenus()) {
      out.push_back(VwWinMenuItem{VHMenuTitle(menu), "", Items(menu), true});
    }
    return out;
  };
  model.menuEnabled = [](const std::string& n) { return VHMenuItemEnabled(n); };
  model.menuMarked = [](const std::string& n) { return VHMenuItemMarked(n); };
  model.runMenu = [](const std::string& n) { VHMenuItemRun(n); };
  // Buttons of every toolbar are flattened into one list in toolbar order; fly-out buttons get
  // their own tip and image looked up by name.
  model.buttons = [] {
    std::vector<VwWinButton> out;
    for (const std::string& bar : VHToolbarNames()) {
      for (const VHButtonInfo& info : VHToolbarButtons(bar)) {
        VwWinButton button{info.name, info.tip, VHButtonImage(info.name), {}};
        for (const std::string& inner : info.flyout) {
          button.flyout.push_back(VwWinButton{inner, VHButtonTip(inner), VHButtonImage(inner), {}});
        }
        out.push_back(button);
      }
    }
    return out;
  };
  model.buttonEnabled = [](const std::string& n) { return VHButtonEnabled(n); };
  model.buttonMarked = [](const std::string& n) { return VHButtonMarked(n); };
  model.runButton = [](const std::string& n) { VHButtonRun(n); };
  model.documents = [] {
    std::vector<std::string> out;
    for (VwDocView view : VHDocuments()) out.push_back(VHDocumentPath(view));
    return out;
  };
  model.activeDocument = [] { return IndexOf(Active()); };
  // The window's own document commands wait, like every input, while a modal run is up.
  model.activate = [](int index) {
    if (VHInputBlocked()) return;
    const auto docs = VHDocuments();
    // An index outside the document list is ignored.
    if (index >= 0 && index < static_cast<int>(docs.size())) VHSetActive(docs[static_cast<size_t>(index)]);
  };
  model.open = [](const std::string& path) {
    if (VHInputBlocked()) return;
    VHOpenFailure failure;
    // On success the new document needs nothing more; a refused file is reported on standard error
    // and by the viewer's alert.
    if (VHOpenDocumentChecked(path, &failure) != nullptr) return;
    VHSayOpenFailure(failure);
    VHAlertOpenFailure(failure);
  };
  model.closeActive = [] {
    if (VHInputBlocked()) return;
    // With no active view there is nothing to close.
    if (VwDocView view = Active()) VHCloseDocument(view);
  };
  model.pageCount = [] { return VHPageCount(Active()); };
  model.page = [] {
    VwDocView view = Active();
    // 0 when no document is active.
    return view != nullptr ? view->page : 0;
  };
  model.zoom = [] { return VHZoom(Active()); };
  model.goToPage = [](int page) {
    if (!VHInputBlocked()) VHGoToPage(Active(), page);
  };
  model.stepZoom = [](int direction) {
    if (!VHInputBlocked()) VHStepZoom(Active(), direction);
  };
  model.startZoom = [] {
    if (!VHInputBlocked()) VHZoomToStart(Active());
  };
  model.rotation = [] { return Active() != nullptr ? VHPageRotation(Active()) : 0; };
  // The host measures the view's current page, so the requested page is set for the measurement
  // and the previous one restored after; an active view must exist, since view is dereferenced.
  model.pageSize = [](int page, int* width, int* height) {
    VwDocView view = Active();
    const int32_t current = view->page;
    view->page = page;
    VHPageSize(view, width, height);
    view->page = current;
  };
  model.draw = [] {
    std::vector<VwWinDrawItem> out;
    for (const VHDrawItem& item : VHDraw(Active())) {
      // The cast needs the window's Kind to list its kinds in VHDrawItem's order; the item's width
      // is not passed on.
      out.push_back(VwWinDrawItem{static_cast<VwWinDrawItem::Kind>(item.kind), item.rect.left,
                                  item.rect.top, item.rect.right, item.rect.bottom, item.rgb,
                                  item.text});
    }
    return out;
  };
  model.invalid = [] { return VHIsInvalid(Active()); };
  model.click = [](int32_t x, int32_t y, int32_t clicks) { VHClick(x, y, clicks); };
  model.mouseMove = [](int32_t x, int32_t y) { return VHMouseMove(x, y); };
  model.key = [](int32_t key) { VHKey(key); };
  model.setDragLoop = [](std::function<bool(int32_t*, int32_t*)> loop) {
    VHSetDragHook(std::move(loop));
  };
  model.setAlerts = [](std::function<int32_t(int32_t, const std::string&, const std::string&,
                                             const std::string&)> show) {
    // An empty function removes the answerer instead of wrapping it.
    if (!show) {
      VHSetAlertAnswerer(nullptr);
      return;
    }
    // The wrapper keeps its own copy of show and spreads the alert's fields into its four
    // arguments.
    VHSetAlertAnswerer([show](const VHAlert& alert) {
      return show(alert.icon, alert.message, alert.button1, alert.button2);
    });
  };
  model.setInvalidate = [](std::function<void()> hook) { VHSetInvalidateHook(std::move(hook)); };
  model.setFocus = [](std::function<void(void*)> hook) { VHSetFocusHook(std::move(hook)); };
  model.closing = [] { VHAdmDestroyFloatingDialogs(); };
  // failures is captured by copy, so the alerts for files that did not open are shown once the
  // window has started.
  model.started = [failures] {
    for (const VHOpenFailure& failure : failures) VHAlertOpenFailure(failure);
  };
  return VwRunWindow(argc, argv, model, shots);
}

void ViewerWindowEnd() { VwEndWindow(); }

#else

// Built without a graphical back end: one line on standard error and status 1, whatever the
// arguments.
int ViewerWindowRun(int, char**, const VwWinShots&, const std::vector<VHOpenFailure>&) {
  std::fprintf(stderr, "quorvexviewer: no display available (built without a graphical back end)\n");
  return 1;
}

void ViewerWindowEnd() {}

#endif
