#include "apps/demo/demo_form.h"

#include <cstdio>
#include <string>

#include "platform/com/com_client.h"

namespace {

constexpr const char16_t* kProgId = u"VORNQuorvex.VORNQuorvex";

}  // namespace

// Pixel positions of the form converted to dialog units (a 6 x 13 pixel base at 96 dpi); the
// label is wider than its 112 pixels so that its text fits in the toolkit's font.
UIDialogTemplate DemoFormTemplate() {
  UIDialogTemplate form;
  form.id = kDemoFormTemplate;
  form.caption = "Automation Controller Demo";
  form.width = 211;   // 317 pixels
  form.height = 34;   // 56 pixels
  form.items = {
      {kDemoPanel, UIItemKind::kGroupBox, "", 0, 0, 211, 34},
      {kDemoLabel, UIItemKind::kStatic, "VORN Quorvex Version:", 5, 4, 100, 8},
      {kDemoInsertButton, UIItemKind::kDefaultButton, "Run...", 155, 7, 50, 15},
      {kDemoEdit, UIItemKind::kEdit, "", 5, 14, 123, 13},
  };
  return form;
}

void DemoRegisterForm() { UIRegisterDialogTemplate(nullptr, DemoFormTemplate()); }

void DemoInsertClick(UIWindow form) {
  IDispatch* object = nullptr;
  if (Failed(ComCreateObjectByProgID(kProgId, &object))) {
    UIMessageBox(form, kDemoCouldNotStart, kDemoTitle, kUIMbOk);
    CoFreeUnusedLibraries();
    return;
  }
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = ComInvokeByName(object, u"GetVersionNumber", DISPATCH_METHOD, nullptr, 0, &result);
  if (Succeeded(hr)) hr = VariantChangeType(&result, &result, 0, VT_BSTR);
  if (Succeeded(hr)) {
    const std::u16string text(result.bstrVal != nullptr ? result.bstrVal : u"",
                              SysStringLen(result.bstrVal));
    UISetItemTextWide(form, kDemoEdit, text.c_str());
  } else {
    // The call failed: shown as the platform's default handling shows an error, with its code.
    char message[96];
    std::snprintf(message, sizeof message, "GetVersionNumber failed (HRESULT 0x%08X).",
                  static_cast<unsigned>(hr));
    UIMessageBox(form, message, kDemoTitle, kUIMbOk | kUIMbIconHand);
  }
  VariantClear(&result);
  object->Release();
  CoFreeUnusedLibraries();
}

intptr_t DemoFormProc(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t) {
  switch (message) {
    case kUIMsgInitDialog:
      return 1;
    case kUIMsgCommand:
      if (UICommandItem(wParam) == kDemoInsertButton) {
        DemoInsertClick(window);
        return 1;
      }
      if (UICommandItem(wParam) == kUIIdCancel) {
        UIEndDialog(window, 0);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

int DemoRun() {
  DemoRegisterForm();
  const intptr_t result = UIDialogBoxParam(nullptr, kDemoFormTemplate, nullptr, DemoFormProc, 0);
  return result < 0 ? 1 : 0;
}
