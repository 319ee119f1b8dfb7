// The rectangle properties dialog: a modal dialog of the plug-in's module in which a person gives
// one rectangle its command and string parameter, reads the command's help, and sees the text
// found inside the rectangle on the page shown, the rectangle's position and the page rotation.
#include <string>

#include "apps/viewer-plugin/command_catalogue.h"
#include "apps/viewer-plugin/dialog_models.h"
#include "apps/viewer-plugin/dialog_templates.h"
#include "apps/viewer-plugin/rect_tool.h"
#include "pdflib/content/text_items.h"
#include "pdflib/coord/rect_text.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"

void TextViewParsePage(VwDocView view, int32_t number, CPParseContext* contextOut);

namespace {

struct PropertiesState {
  int32_t index;
};


void ShowFieldsForSlot(UIWindow window) {
  const SlotFields fields = FieldsForSlot(UIGetListSelection(window, kItemCommandList));
  UISetItemText(window, kItemHelpText, fields.help.c_str());
  UIEnableItem(window, kItemParameter, fields.stringEnabled ? 1 : 0);
  if (!fields.stringEnabled) UISetItemText(window, kItemParameter, "");
}

void FillItems(UIWindow window, int32_t index) {
  CPCoordinateRect* record = RectangleInUse(index);
  UIClearList(window, kItemCommandList);
  for (int32_t slot = 0; slot < CommandTableCount(); ++slot) {
    UIAddListEntry(window, kItemCommandList, CommandTableSlot(slot)->keyword);
  }
  UISetListSelection(window, kItemCommandList, CommandTableIndexOf(record->code));
  const int32_t rotation = ActivePageRotation();
  UISetItemTextUnits(window, kItemFoundText, FoundTextOfRectangle(index, rotation));
  UISetItemTextLimit(window, kItemParameter, kParameterMaxUnits);
  UISetItemTextWide(window, kItemParameter,
                    std::u16string(record->parameter, ParameterUnits(*record)).c_str());
  ShowFieldsForSlot(window);
  UISetItemText(window, kItemPosition, RectanglePositionText(*record).c_str());
  UISetItemText(window, kItemRotation, PageRotationText(rotation).c_str());
}

intptr_t PropertiesProc(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto* state = reinterpret_cast<PropertiesState*>(UIGetWindowUserData(window));
  switch (message) {
    case kUIMsgInitDialog:
      state = reinterpret_cast<PropertiesState*>(lParam);
      UISetWindowUserData(window, lParam);
      FillItems(window, state->index);
      return 1;
    case kUIMsgCommand:
      switch (UICommandItem(wParam)) {
        case kItemCommandList:
          ShowFieldsForSlot(window);
          return 1;
        case kUIIdOk: {
          // The table may have changed under a floating view; store only into a live record.
          CPCoordinateRect* record = RectangleInUse(state->index);
          if (record != nullptr) {
            ApplyRectangleProperties(record, UIGetListSelection(window, kItemCommandList),
                                     UIItemTextWide(window, kItemParameter),
                                     UIIsItemEnabled(window, kItemParameter) != 0);
          }
          UIEndDialog(window, 1);
          return 1;
        }
        case kUIIdCancel:
          UIEndDialog(window, 2);
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

}  // namespace

void RegisterDialogTemplates() {
  UIRegisterDialogTemplate(gModuleInstance, RectanglePropertiesTemplate());
  UIRegisterDialogTemplate(gModuleInstance, CommandViewTemplate());
}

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

std::u16string FoundTextOfRectangle(int32_t index, int32_t rotation) {
  const CPCoordinateRect* record = RectangleInUse(index);
  if (record == nullptr) return u"";
  const int32_t err = GatherFoundText();
  if (err > 0) return u"error!";
  if (err < 0) return u"";
  return FoundTextForItem(*record, rotation);
}

int32_t RectanglePropertiesRun(int32_t index) {
  if (RectangleInUse(index) == nullptr) {
    AlertOK("Could not obtain rect information");
    return 0;
  }
  RegisterDialogTemplates();
  PropertiesState state{index};
  return static_cast<int32_t>(UIDialogBoxParam(gModuleInstance, kPropertiesTemplateId, nullptr,
                                               PropertiesProc, reinterpret_cast<intptr_t>(&state)));
}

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
