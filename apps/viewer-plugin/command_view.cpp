// The command view: a floating dialog listing the command of every rectangle in table order, to
// reorder, edit and remove them, with the text found inside the selected rectangle on the page
// shown. At most one exists; the rectangle table outlives it.
#include <string>
#include <vector>

#include "apps/viewer-plugin/adm_dialog_base.h"
#include "apps/viewer-plugin/command_catalogue.h"
#include "apps/viewer-plugin/dialog_models.h"
#include "apps/viewer-plugin/dialog_templates.h"
#include "apps/viewer-plugin/rect_tool.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_modal.h"

namespace {

VwPageView ActiveView() {
  VwDocView doc = gView->ActiveDocView();
  return doc != nullptr ? gView->DocViewPageView(doc) : nullptr;
}

class CommandViewDialog;
CommandViewDialog* gCommandView = nullptr;

void PageChanged(VwPageView, void*);

class CommandViewDialog : public AdmDialogBase {
 public:
  bool Validate() override { return true; }

  // Rebuilds the list from the table, so it never shows entries the table no longer holds.
  void Refill() {
    const AdmListRef list = List();
    while (list.Count() > 0) list.Remove(list.Count() - 1);
    const auto keywords = CommandViewEntries(RectangleTableBase(), gRectCount);
    for (size_t i = 0; i < keywords.size(); ++i) {
      const AdmEntryRef entry = list.Insert(static_cast<int32_t>(i));
      entry.SetText(keywords[i].c_str());
      entry.Enable(true);
    }
    RefreshFoundText();
  }

  void RefreshFoundText() { GatherFoundText(); }

  void SelectEntry(int32_t index) {
    const AdmListRef list = List();
    if (index < 0 || index >= list.Count() || index >= gRectCount) return;
    if (const AdmEntryRef active = list.Active()) active.Select(false);
    list.Entry(index).Select(true);
    Dialog().Item(kItemViewList).Focus();
    UpdateControls();
  }

  void UpdateControls() {
    const int32_t selection = Selection();
    const CommandViewButtons buttons = CommandViewButtonsFor(selection, gRectCount);
    const std::pair<int32_t, bool> states[] = {{kItemViewEdit, buttons.edit},
                                               {kItemViewRemove, buttons.remove},
                                               {kItemViewMoveUp, buttons.up},
                                               {kItemViewMoveDown, buttons.down}};
    for (const auto& [id, enabled] : states) {
      const AdmItemRef item = Dialog().Item(id);
      const bool hadFocus = item.HasFocus();
      item.Enable(enabled);
      if (!enabled && hadFocus) Dialog().Item(kItemViewList).Focus();
    }
    const AdmItemRef found = Dialog().Item(kItemFoundText);
    const CPCoordinateRect* record = selection >= 0 ? RectangleInUse(selection) : nullptr;
    if (record == nullptr) {
      AdmItemSetText(found, "");
      return;
    }
    found.SetTextW(FoundTextForItem(*record, ActivePageRotation()));
    if (VwPageView view = ActiveView()) RectangleToolSelect(view, selection);
  }

  void Notify(AdmNotifierRef notifier) override {
    if (UIModalRunCount() > 0) {
      // A modal dialog (the properties of one of these rectangles, say) is up: the list waits.
      AdmDialogBase::Notify(notifier);
      return;
    }
    if (notifier.IsType(kAdmCloseHit)) {
      CloseView();
    } else if (notifier.IsType(kAdmUserChanged) || notifier.IsType(kAdmIntermediateChanged)) {
      const AdmItemRef item = notifier.Item();
      switch (item ? item.Id() : 0) {
        case kItemViewList:
          Dialog().Item(kItemViewList).Focus();
          UpdateControls();
          gSelectedRect = Selection();
          break;
        case kItemViewOk:
        case kUIIdCancel:
        case kItemViewClose:
          CloseView();
          break;
        case kItemViewMoveUp: Move(-1); break;
        case kItemViewMoveDown: Move(+1); break;
        case kItemViewEdit: Edit(); break;
        case kItemViewRemove: Remove(); break;
        default: break;
      }
    }
    AdmDialogBase::Notify(notifier);
  }

  void Close() override {
    if (gCommandView == this) gCommandView = nullptr;
    if (registeredWindow_ != nullptr && gWin != nullptr) gWin->UnregisterWindow(registeredWindow_);
    registeredWindow_ = nullptr;
    AdmDialogBase::Close();
  }

  // Closes the view and frees it once (after the notification that asked for it has run).
  void CloseView() { CloseAndFree(); }

  void RegisterWindow() {
    registeredWindow_ = Dialog().WindowRef();
    if (registeredWindow_ != nullptr && gWin != nullptr) gWin->RegisterWindow(registeredWindow_);
  }

 protected:
  int32_t InitDialog() override {
    Refill();
    // Registered once for the view's life; a rebuild of the list does not register again.
    if (pageChanged_ == nullptr) {
      pageChanged_ = MakeCallback(reinterpret_cast<void*>(&PageChanged));
      gView->Register(kVwNotifyPageChanged, gExtensionID, pageChanged_, nullptr);
    }
    SelectEntry(gSelectedRect);
    UpdateControls();
    return 0;
  }

  void DestroyProcedure() override {
    if (pageChanged_ != nullptr) {
      gView->Unregister(kVwNotifyPageChanged, gExtensionID, pageChanged_, nullptr);
      pageChanged_ = nullptr;
    }
  }

 private:
  AdmListRef List() const { return Dialog().Item(kItemViewList).List(); }

  int32_t Selection() const {
    const AdmEntryRef active = List().Active();
    if (!active || !active.IsSelected()) return -1;
    const int32_t index = active.Index();
    return index >= 0 && index < gRectCount ? index : -1;
  }

  void Move(int32_t delta) {
    const int32_t selection = Selection();
    const int32_t target = CommandViewMove(RectangleTableBase(), gRectCount, selection, delta);
    if (target < 0) return;
    const AdmListRef list = List();
    list.Entry(selection).SetText(CommandKeyword(RectangleTableAt(selection)->code));
    list.Entry(target).SetText(CommandKeyword(RectangleTableAt(target)->code));
    gSelectedRect = target;
    SelectEntry(target);
  }

  void Edit() {
    const int32_t selection = Selection();
    if (selection < 0) return;
    if (RectanglePropertiesRun(selection) != 1) return;
    Refill();
    SelectEntry(selection);
  }

  void Remove() {
    const int32_t selection = Selection();
    if (selection < 0) return;
    const int32_t count = gRectCount;
    // The tool's delete, so the freed record is zeroed whichever entry goes.
    if (RectangleDelete(selection) < 0) return;
    gSelectedRect = -1;
    if (VwPageView view = ActiveView()) {
      RectangleToolSelect(view, -1);
      gView->InvalidateView(view);
    }
    Refill();
    const int32_t next = CommandViewSelectionAfterRemove(selection, count);
    if (next >= 0) {
      SelectEntry(next);
    } else {
      UpdateControls();
    }
  }

  VwCallback pageChanged_ = nullptr;
  void* registeredWindow_ = nullptr;
};

void PageChanged(VwPageView, void*) {
  if (gCommandView == nullptr) return;
  gCommandView->RefreshFoundText();
  gCommandView->UpdateControls();
}

}  // namespace

bool CommandViewExists() { return gCommandView != nullptr; }

void CommandViewCreate() {
  if (gCommandView != nullptr || !AdmAvailable()) return;
  RegisterDialogTemplates();
  auto* view = new CommandViewDialog;
  if (!view->Ready()) {
    delete view;
    return;
  }
  gCommandView = view;
  if (view->Create(view->Context()->PlugInRef(), "ZNKT:IDD_COMMAND_VIEW", kCommandViewTemplateId,
                   kAdmFloating, 0) == 0) {
    // Not made (or closed while it was being made): nothing else refers to the object.
    if (gCommandView == view) {
      gCommandView = nullptr;
      view->CloseAndFree();
    }
    return;
  }
  view->RegisterWindow();
}

void CommandViewClose() {
  if (gCommandView != nullptr) gCommandView->CloseView();
}

void CommandViewSelect(int32_t index) {
  if (gCommandView != nullptr) gCommandView->SelectEntry(index);
}

void CommandViewRefresh() {
  if (gCommandView == nullptr) return;
  gCommandView->Refill();
  gCommandView->SelectEntry(gSelectedRect);
  gCommandView->UpdateControls();
}

// The window of the open view (tests and the host's screenshots); null while closed.
UIWindow CommandViewWindow() {
  return gCommandView != nullptr ? static_cast<UIWindow>(gCommandView->Dialog().WindowRef())
                                 : nullptr;
}
