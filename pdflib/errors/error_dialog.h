// The error report dialog: its record, its procedure and its template for front ends.
#pragma once

#include "platform/ui/ui.h"
#include "core/types.h"

constexpr int32_t kErrorReportDialogId = 137;

// Items of the error report dialog.
enum : int32_t {
  kErrorItemMessage = 1034,     // the number's text
  kErrorItemText = 1015,        // the caller's text
  kErrorItemDetail = 1019,      // the detail
  kErrorItemNumber = 1010,      // "Error Number: %ld"
  kErrorItemLine = 1011,        // "Line Number: %ld"
  kErrorItemSourceFile = 1012,  // "Source File: %s"
  kErrorItemUnused = 1018,      // nothing fills it
  kErrorItemButton1 = 1,        // OK
  kErrorItemButton2 = 1013,
  kErrorItemButton3 = 1016,
  kErrorItemButton4 = 1017,
};

// What the reporter hands the dialog; it lives on the reporter's stack during the dialog.
struct ErrorReportDialogData {
  ErrorNumber code;
  const char* messageText;
  UIModule resourceModule;
  UIWindow owner;
  int32_t line;
  const char* sourceFileName;
  const char* text;
  const void* detail;  // narrow, or UTF-16 when wideDetail is 1
  const char* button1Text;
  const char* button2Text;
  const char* button3Text;
  const char* button4Text;
  int32_t wideDetail;
};

// lParam of the init-dialog message is the ErrorReportDialogData*.
intptr_t ErrorReportDialogProc(UIWindow window, uint32_t message, uintptr_t wParam,
                               intptr_t lParam);

enum class ErrorReportDialogStyle { kWindowedApp, kCommandLineApp };

// The template a front end registers (UIRegisterDialogTemplate) under the resource module.
UIDialogTemplate GetErrorReportDialogTemplate(ErrorReportDialogStyle style);
