// The command view: a floating dialog listing the command of every rectangle in table order, to
// reorder, edit and remove them, with the text found inside the selected rectangle on the page
// shown. At most one exists; the rectangle table outlives it.
#include <string>
#include <vector>

#include "apps/viewer-plugin/command_catalogue.h"
#include "apps/viewer-plugin/dialog_models.h"
#include "apps/viewer-plugin/dialog_templates.h"
#include "apps/viewer-plugin/rect_tool.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"

namespace {

struct CommandView {
  UIWindow window = nullptr;
  VwCallback pageChanged = nullptr;
  int depth = 0;              // procedure calls running for this view
  bool closePending = false;  // a close asked for from inside a notification
};

CommandView* gCommandView = nullptr;

VwPageView ActiveView() {
  VwDocView doc = gView->ActiveDocView();
  return doc != nullptr ? gView->DocViewPageView(doc) : nullptr;
}

int32_t Selection(UIWindow window) {
  const int32_t index = UIGetListSelection(window, kItemViewList);
  return index >= 0 && index < gRectCount ? index : -1;
}

void UpdateControls(UIWindow window) {
  const int32_t selection = Selection(window);
  const CommandViewButtons buttons = CommandViewButtonsFor(selection, gRectCount);
  const std::pair<int32_t, bool> states[] = {{kItemViewEdit, buttons.edit},
                                             {kItemViewRemove, buttons.remove},
                                             {kItemViewMoveUp, buttons.up},
                                             {kItemViewMoveDown, buttons.down}};
  const int32_t focus = UIGetFocusItem(window);
  for (const auto& [item, enabled] : states) {
    UIEnableItem(window, item, enabled ? 1 : 0);
    if (!enabled && focus == item) UISetFocusItem(window, kItemViewList);
  }
  if (selection < 0) {
    UISetItemText(window, kItemFoundText, "");
    return;
  }
  const CPCoordinateRect* record = RectangleInUse(selection);
  UISetItemTextUnits(window, kItemFoundText,
                     record != nullptr ? FoundTextForItem(*record, ActivePageRotation())
                                       : std::u16string());
  if (VwPageView view = ActiveView()) RectangleToolSelect(view, selection);
}

void RefreshFoundText() { GatherFoundText(); }

void SelectEntry(UIWindow window, int32_t index) {
  if (index < 0 || index >= gRectCount) return;
  UISetListSelection(window, kItemViewList, index);
  UISetFocusItem(window, kItemViewList);
  UpdateControls(window);
}

// Rebuilds the list from the table, so it never shows entries the table no longer holds.
void Refill(UIWindow window) {
  UIClearList(window, kItemViewList);
  for (const std::string& keyword : CommandViewEntries(RectangleTableBase(), gRectCount)) {
    UIAddListEntry(window, kItemViewList, keyword);
  }
  RefreshFoundText();
}

void PageChanged(VwPageView, void*) {
  if (gCommandView == nullptr || gCommandView->window == nullptr) return;
  RefreshFoundText();
  UpdateControls(gCommandView->window);
}

void Move(UIWindow window, int32_t delta) {
  const int32_t selection = Selection(window);
  const int32_t target = CommandViewMove(RectangleTableBase(), gRectCount, selection, delta);
  if (target < 0) return;
  Refill(window);
  gSelectedRect = target;
  SelectEntry(window, target);
}

void Edit(UIWindow window) {
  const int32_t selection = Selection(window);
  if (selection < 0) return;
  if (RectanglePropertiesRun(selection) != 1) return;
  Refill(window);
  SelectEntry(window, selection);
}

void Remove(UIWindow window) {
  const int32_t selection = Selection(window);
  if (selection < 0) return;
  const int32_t count = gRectCount;
  // The tool's delete, so the freed record is zeroed whichever entry goes.
  if (RectangleDelete(selection) < 0) return;
  gSelectedRect = -1;
  if (VwPageView view = ActiveView()) {
    RectangleToolSelect(view, -1);
    gView->InvalidateView(view);
  }
  Refill(window);
  const int32_t next = CommandViewSelectionAfterRemove(selection, count);
  if (next >= 0) {
    SelectEntry(window, next);
  } else {
    UpdateControls(window);
  }
}

void Destroy(CommandView* view) {
  gCommandView = nullptr;
  if (view->pageChanged != nullptr) {
    gView->Unregister(kVwNotifyPageChanged, gExtensionID, view->pageChanged, nullptr);
  }
  if (view->window != nullptr) {
    if (gWin != nullptr) gWin->UnregisterWindow(view->window);
    UIWindow window = view->window;
    view->window = nullptr;
    UISetWindowUserData(window, 0);
    UIDestroyWindowFromAnyThread(window);
  }
  delete view;
}

void RequestClose(CommandView* view) {
  // Inside a notification the object and window stay until the procedure has returned.
  if (view->depth > 0) {
    view->closePending = true;
  } else {
    Destroy(view);
  }
}

intptr_t Handle(CommandView* view, UIWindow window, uint32_t message, uintptr_t wParam) {
  switch (message) {
    case kUIMsgInitDialog:
      Refill(window);
      SelectEntry(window, gSelectedRect);
      UpdateControls(window);
      return 1;
    case kUIMsgClose:
      RequestClose(view);
      return 1;
    case kUIMsgCommand:
      switch (UICommandItem(wParam)) {
        case kItemViewList:
          UISetFocusItem(window, kItemViewList);
          UpdateControls(window);
          gSelectedRect = Selection(window);
          return 1;
        case kItemViewOk:
        case kUIIdCancel:
        case kItemViewClose:
          RequestClose(view);
          return 1;
        case kItemViewMoveUp: Move(window, -1); return 1;
        case kItemViewMoveDown: Move(window, +1); return 1;
        case kItemViewEdit: Edit(window); return 1;
        case kItemViewRemove: Remove(window); return 1;
        default: return 0;
      }
    default:
      return 0;
  }
}

intptr_t CommandViewProc(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto* view = reinterpret_cast<CommandView*>(UIGetWindowUserData(window));
  if (message == kUIMsgInitDialog) {
    view = reinterpret_cast<CommandView*>(lParam);
    view->window = window;
    UISetWindowUserData(window, lParam);
  }
  if (view == nullptr) return 0;
  ++view->depth;
  const intptr_t result = Handle(view, window, message, wParam);
  if (--view->depth == 0 && view->closePending) Destroy(view);
  return result;
}

}  // namespace

bool CommandViewExists() { return gCommandView != nullptr; }

void CommandViewCreate() {
  if (gCommandView != nullptr) return;
  RegisterDialogTemplates();
  auto* view = new CommandView;
  gCommandView = view;
  // Registered once for the view's life; a rebuild of the list does not register again.
  view->pageChanged = MakeCallback(reinterpret_cast<void*>(&PageChanged));
  gView->Register(kVwNotifyPageChanged, gExtensionID, view->pageChanged, nullptr);
  UIWindow window = UICreateDialogParam(gModuleInstance, kCommandViewTemplateId, nullptr,
                                        CommandViewProc, reinterpret_cast<intptr_t>(view));
  if (window == nullptr) {
    view->window = nullptr;
    Destroy(view);
    return;
  }
  if (gWin != nullptr) gWin->RegisterWindow(window);
  if (view->closePending) Destroy(view);
}

void CommandViewClose() {
  if (gCommandView != nullptr) RequestClose(gCommandView);
}

void CommandViewSelect(int32_t index) {
  if (gCommandView != nullptr && gCommandView->window != nullptr) {
    SelectEntry(gCommandView->window, index);
  }
}

void CommandViewRefresh() {
  if (gCommandView == nullptr || gCommandView->window == nullptr) return;
  Refill(gCommandView->window);
  SelectEntry(gCommandView->window, gSelectedRect);
  UpdateControls(gCommandView->window);
}

// The window of the open view (tests and the host's screenshots); null while closed.
UIWindow CommandViewWindow() { return gCommandView != nullptr ? gCommandView->window : nullptr; }
