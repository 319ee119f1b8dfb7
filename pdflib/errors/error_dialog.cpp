/*
 * Fills, runs and lays out the modal error report dialog for a front end.
 * GetErrorReportDialogTemplate builds the item layout, and the front end registers it.
 * ErrorReportDialogProc then gets the caller's ErrorReportDialogData through the init-dialog
 * message. InitDialog copies that record's fields into the static items and shows only the extra
 * buttons that were given text. Only a button press ends the dialog, and the pressed item's id
 * becomes the end code.
 */
#include "pdflib/errors/error_dialog.h"

#include <cstdio>
#include <string>
#include <utility>

namespace {

bool HasText(const char* text) { return text != nullptr && text[0] != '\0'; }

// The text is cut to fit the 63 characters of line, so a very long format result is shortened
// rather than overflowing.
void SetNumberItem(UIWindow window, int32_t itemId, const char* format, long value) {
  char line[64];
  std::snprintf(line, sizeof line, format, value);
  UISetItemText(window, itemId, line);
}

void InitDialog(UIWindow window, const ErrorReportDialogData* data) {
  // The record pointer is stored as window data even when it is null; it points at the reporter's
  // stack, so it is valid only while the dialog runs.
  UISetWindowUserData(window, reinterpret_cast<intptr_t>(data));
  if (data == nullptr) return;
  SetNumberItem(window, kErrorItemNumber, "Error Number: %ld", static_cast<long>(data->code));
  SetNumberItem(window, kErrorItemLine, "Line Number: %ld", static_cast<long>(data->line));
  // The source line is always set, with "Source File: " alone when no name was given, while the
  // items below keep their empty template text unless the record has something to show.
  const std::string source =
      std::string("Source File: ") + (data->sourceFileName != nullptr ? data->sourceFileName : "");
  UISetItemText(window, kErrorItemSourceFile, source.c_str());
  if (HasText(data->messageText)) UISetItemText(window, kErrorItemMessage, data->messageText);
  if (HasText(data->text)) UISetItemText(window, kErrorItemText, data->text);
  if (data->detail != nullptr) {
    // wideDetail selects how detail is read: nonzero means UTF-16, checked for emptiness by its
    // first code unit.
    if (data->wideDetail) {
      const auto* wide = static_cast<const char16_t*>(data->detail);
      if (wide[0] != u'\0') UISetItemTextWide(window, kErrorItemDetail, wide);
    } else if (HasText(static_cast<const char*>(data->detail))) {
      UISetItemText(window, kErrorItemDetail, static_cast<const char*>(data->detail));
    }
  }
  const std::pair<int32_t, const char*> buttons[] = {
      {kErrorItemButton1, data->button1Text},
      {kErrorItemButton2, data->button2Text},
      {kErrorItemButton3, data->button3Text},
      {kErrorItemButton4, data->button4Text},
  };
  // A button whose text is null or empty keeps its template state: button 1 stays visible as "OK",
  // and buttons 2 to 4 stay hidden.
  for (const auto& [id, text] : buttons) {
    if (!HasText(text)) continue;
    UISetItemText(window, id, text);
    UIShowItem(window, id, 1);
  }
}

UIItemTemplate Item(int32_t id, UIItemKind kind, const char* text, int16_t x, int16_t y,
                    int16_t width, int16_t height, bool visible = true) {
  return UIItemTemplate{id, kind, text, x, y, width, height, visible};
}

}  // namespace

intptr_t ErrorReportDialogProc(UIWindow window, uint32_t message, uintptr_t wParam,
                               intptr_t lParam) {
  switch (message) {
    case kUIMsgInitDialog:
      InitDialog(window, reinterpret_cast<const ErrorReportDialogData*>(lParam));
      return 1;
    case kUIMsgCommand: {
      // The item id is in the low 16 bits of wParam, for example 0x00001013 gives 1013, which is
      // kErrorItemButton2.
      const auto id = static_cast<int32_t>(wParam & 0xFFFF);
      // Only the buttons end the report: Escape and the close box must not hide an error.
      if (id == kErrorItemButton1 || id == kErrorItemButton2 || id == kErrorItemButton3 ||
          id == kErrorItemButton4) {
        // The pressed button's id is the end code, which the reporter maps to a result from 1 to
        // 4.
        UIEndDialog(window, id);
        return 1;
      }
      return 1;
    }
    case kUIMsgClose:
      // Returning 1 marks the close message handled without ending the dialog, so the close box
      // does nothing.
      return 1;
    default:
      // Zero leaves every other message to default processing.
      return 0;
  }
}

UIDialogTemplate GetErrorReportDialogTemplate(ErrorReportDialogStyle style) {
  // Only the windowed style gets the longer caption and the three group boxes; the command-line
  // style keeps the same items and positions under the caption "Error".
  const bool windowed = style == ErrorReportDialogStyle::kWindowedApp;
  UIDialogTemplate dialog;
  dialog.id = kErrorReportDialogId;
  dialog.caption = windowed ? "VORN Quorvex - An error has occurred" : "Error";
  dialog.width = 320;
  dialog.height = 200;
  auto& items = dialog.items;
  if (windowed) {
    items.push_back(Item(-1, UIItemKind::kGroupBox, "Error Description", 7, 7, 250, 38));
    items.push_back(Item(-1, UIItemKind::kGroupBox, "More Information", 7, 50, 250, 90));
    // Starts a little above its first item: its title takes a line of the dialog font.
    items.push_back(Item(-1, UIItemKind::kGroupBox, "Debugging information", 7, 143, 250, 50));
  }
  // The statics sit at x 14, inside the group boxes at x 7 that are 250 wide, and are stacked
  // inside the box that titles them.
  items.push_back(Item(kErrorItemMessage, UIItemKind::kStatic, "", 14, 18, 236, 22));
  items.push_back(Item(kErrorItemText, UIItemKind::kStatic, "", 14, 61, 236, 30));
  items.push_back(Item(kErrorItemDetail, UIItemKind::kStatic, "", 14, 94, 236, 42));
  items.push_back(Item(kErrorItemNumber, UIItemKind::kStatic, "", 14, 155, 236, 10));
  items.push_back(Item(kErrorItemLine, UIItemKind::kStatic, "", 14, 166, 236, 10));
  items.push_back(Item(kErrorItemSourceFile, UIItemKind::kStatic, "", 14, 177, 236, 10));
  // This 4-unit-high item is never written by InitDialog.
  items.push_back(Item(kErrorItemUnused, UIItemKind::kStatic, "", 14, 188, 236, 4));
  // The buttons form a column at x 263, 18 units apart (7, 25, 43, 61), and only the default
  // button starts visible.
  items.push_back(Item(kErrorItemButton1, UIItemKind::kDefaultButton, "OK", 263, 7, 50, 14));
  items.push_back(Item(kErrorItemButton2, UIItemKind::kButton, "Button2", 263, 25, 50, 14, false));
  items.push_back(Item(kErrorItemButton3, UIItemKind::kButton, "Button3", 263, 43, 50, 14, false));
  items.push_back(Item(kErrorItemButton4, UIItemKind::kButton, "Button4", 263, 61, 50, 14, false));
  return dialog;
}
