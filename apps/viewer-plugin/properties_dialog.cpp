// The rectangle properties dialog: a modal dialog of the plug-in's module in which a person gives
// one rectangle its command and string parameter, reads the command's help, and sees the text
// found inside the rectangle on the page shown, the rectangle's position and the page rotation.
#include <string>

#include "apps/viewer-plugin/adm_dialog_base.h"
#include "apps/viewer-plugin/command_catalogue.h"
#include "apps/viewer-plugin/dialog_models.h"
#include "apps/viewer-plugin/dialog_templates.h"
#include "apps/viewer-plugin/rect_tool.h"
#include "pdflib/content/text_items.h"
#include "pdflib/coord/rect_text.h"
#include "platform/ui/ui.h"

// A context of nullptr means the page could not be parsed; GatherFoundText treats that as -1.
void TextViewParsePage(VwDocView view, int32_t number, CPParseContext* contextOut);

namespace {

// The modal dialog of one rectangle. Its list, texts and string field are made at run time in
// the template items' places.
class RectanglePropertiesDialog : public AdmDialogBase {
 public:
  explicit RectanglePropertiesDialog(int32_t index) : index_(index) {}

  bool Validate() override { return true; }

  // SelectedSlot may be -1 when no entry is selected. Whether the parameter is enabled is passed
  // on with its text.
  void Apply() override {
    // The table may have changed under a floating view; store only into a live record.
    CPCoordinateRect* record = RectangleInUse(index_);
    if (record == nullptr || !list_) return;
    const AdmItemRef parameter = Dialog().Item(kItemParameter);
    ApplyRectangleProperties(record, SelectedSlot(), parameter.TextW(kParameterMaxUnits),
                             parameter.IsEnabled());
  }

  // Cancel ends the modal loop itself. A change of the command list refreshes the help and the
  // parameter's state. Every notification still reaches the base class.
  void Notify(AdmNotifierRef notifier) override {
    if (notifier.IsType(kAdmUserChanged)) {
      const AdmItemRef item = notifier.Item();
      const int32_t id = item ? item.Id() : 0;
      if (id == kUIIdCancel) Dialog().EndModal(kUIIdCancel, true);
      if (id == kItemCommandList) ShowFieldsForSlot();
    }
    AdmDialogBase::Notify(notifier);
  }

 protected:
  // Returns 0 without building anything when the rectangle is gone. The rotation is read once and
  // used for both the found text and the rotation text. The list and the help and parameter items
  // must exist before ShowFieldsForSlot reads and sets them.
  int32_t InitDialog() override {
    CPCoordinateRect* record = RectangleInUse(index_);
    if (record == nullptr) {
      AlertOK("Could not obtain rect information");
      return 0;
    }
    const int32_t rotation = ActivePageRotation();
    // Replaced in this order, each filled right after it is made.
    list_ = Replace(kItemCommandList, kAdmPopupListType);
    const AdmListRef list = list_.List();
    for (int32_t slot = 0; slot < CommandTableCount(); ++slot) {
      const AdmEntryRef entry = list.Insert(-1);
      entry.SetText(CommandTableSlot(slot)->keyword);
      entry.Enable(true);
    }
    // When no entry answers the record's code, nothing is selected and SelectedSlot gives -1.
    if (const AdmEntryRef chosen = list.Entry(CommandTableIndexOf(record->code))) {
      chosen.Select(true);
    }
    Replace(kItemFoundText, kAdmTextStaticType).SetTextW(FoundTextOfRectangle(index_, rotation));
    const AdmItemRef parameter = Replace(kItemParameter, kAdmTextEditType);
    parameter.SetMaxTextLength(kParameterMaxUnits);
    // The pointer is fetched again after the found text was gathered, because that gathering
    // rewrote the table's texts.
    record = RectangleInUse(index_);  // gathering the found text rewrote the table's texts
    parameter.SetTextW(std::u16string(record->parameter, ParameterUnits(*record)));
    Replace(kItemHelpText, kAdmTextStaticType);
    ShowFieldsForSlot();
    Replace(kItemCounter, kAdmTextStaticType);
    AdmItemSetText(Replace(kItemPosition, kAdmTextStaticType),
                   RectanglePositionText(*record).c_str());
    AdmItemSetText(Replace(kItemRotation, kAdmTextStaticType),
                   PageRotationText(rotation).c_str());
    return 0;
  }

  void DestroyProcedure() override {}

 private:
  // Keeps the item's id and bounds but changes its type. Any reference to the old item is dead
  // after Destroy.
  AdmItemRef Replace(int32_t itemId, const char* type) {
    const AdmItemRef old = Dialog().Item(itemId);
    const AdmRect bounds = old.Bounds();
    old.Destroy();
    return AdmItemRef::Create(Dialog(), itemId, type, bounds);
  }

  // Gives -1 when the list has no active entry or when the active entry is not selected.
  int32_t SelectedSlot() const {
    const AdmEntryRef active = list_.List().Active();
    return active && active.IsSelected() ? active.Index() : -1;
  }

  // A command without a string parameter disables the field and empties it, so no old text remains
  // in a field that cannot be edited.
  void ShowFieldsForSlot() {
    const SlotFields fields = FieldsForSlot(SelectedSlot());
    AdmItemSetText(Dialog().Item(kItemHelpText), fields.help.c_str());
    const AdmItemRef parameter = Dialog().Item(kItemParameter);
    parameter.Enable(fields.stringEnabled);
    if (!fields.stringEnabled) AdmItemSetText(parameter, "");
  }

  int32_t index_;
  AdmItemRef list_;
};

}  // namespace

void RegisterDialogTemplates() {
  UIRegisterDialogTemplate(gModuleInstance, RectanglePropertiesTemplate());
  UIRegisterDialogTemplate(gModuleInstance, CommandViewTemplate());
}

// If the page calls raise inside the frame, the error is dropped and the rotation read so far, 0
// if none, is returned.
int32_t ActivePageRotation() {
  VwDocView doc = gView->ActiveDocView();
  VwPageView view = doc != nullptr ? gView->DocViewPageView(doc) : nullptr;
  if (view == nullptr) return 0;
  int32_t rotation = 0;
  Frame([&] {
    VwPage page = gView->PageViewPage(view);
    rotation = gModel->PageRotation(page);
    gModel->ReleasePage(page);
  });
  return rotation;
}

// The texts are cleared first and filled only when the clear returned 0. Either step's error is
// returned, and a failed fill can leave the texts cleared.
int32_t GatherFoundText() {
  VwDocView doc = gView->ActiveDocView();
  VwPageView view = doc != nullptr ? gView->DocViewPageView(doc) : nullptr;
  CPCoordinateRect* table = RectangleTableBase();
  if (view == nullptr || table == nullptr) return -1;
  CPParseContext context = nullptr;
  TextViewParsePage(doc, gView->PageViewPageNumber(view), &context);
  if (context == nullptr) return -1;
  int32_t items = 0;
  CPGetMarkingObjectCount(context, &items);
  ErrorNumber err = CPClearCoordinateRectText(table, gRectCount);
  if (err == 0) err = CPFillCoordinateRectText(context, items, table, gRectCount);
  return err;
}

// A positive result from GatherFoundText shows "error!", while a negative one (no page view or no
// parse) shows nothing.
std::u16string FoundTextOfRectangle(int32_t index, int32_t rotation) {
  const CPCoordinateRect* record = RectangleInUse(index);
  if (record == nullptr) return u"";
  const int32_t err = GatherFoundText();
  if (err > 0) return u"error!";
  if (err < 0) return u"";
  return FoundTextForItem(*record, rotation);
}

// Templates are registered again on each run, which replaces them. A viewer without a dialog
// manager gets 0 with no alert. The dialog object is deleted once the modal Create has returned
// its result.
int32_t RectanglePropertiesRun(int32_t index) {
  if (RectangleInUse(index) == nullptr) {
    AlertOK("Could not obtain rect information");
    return 0;
  }
  if (!AdmAvailable()) return 0;  // a viewer without a dialog manager
  RegisterDialogTemplates();
  auto* dialog = new RectanglePropertiesDialog(index);
  int32_t result = 0;
  if (dialog->Ready()) {
    result = dialog->Create(dialog->Context()->PlugInRef(), "ZNKT:IDD_RECTANGLE_PROPERTIES",
                            kPropertiesTemplateId, kAdmModal, 0);
  }
  delete dialog;
  return result;
}

// The command view is refreshed only after OK. The rectangle is checked again before it is
// selected, because the table may have changed while the dialog was up.
void RectanglePropertiesOpen(int32_t index) {
  if (RectanglePropertiesRun(index) != 1) return;
  if (!CommandViewExists()) return;
  CommandViewRefresh();
  if (RectangleInUse(index) == nullptr) {
    AlertOK("Could not obtain rect ptr");
    return;
  }
  CommandViewSelect(index);
}
