// The automation demo's one form: a button that creates the automation object by its ProgID,
// asks it late-bound for its version text and shows that text.
#pragma once

#include <cstdint>

#include "platform/ui/ui.h"

inline constexpr int32_t kDemoFormTemplate = 100;
inline constexpr int32_t kDemoPanel = 1000;
inline constexpr int32_t kDemoLabel = 1001;
// The default button: Enter anywhere on the form sends its command.
inline constexpr int32_t kDemoInsertButton = kUIIdOk;
inline constexpr int32_t kDemoEdit = 1002;

inline constexpr const char* kDemoTitle = "quorvexdemo";
inline constexpr const char* kDemoCouldNotStart = "Could not start VORNQuorvex.";

UIDialogTemplate DemoFormTemplate();
void DemoRegisterForm();

// The button's click handler: creates the object, shows its version in the edit box, or a
// message box on failure; ends by freeing unused libraries.
void DemoInsertClick(UIWindow form);

intptr_t DemoFormProc(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Registers the form and runs it until it is closed; returns the program's exit status.
int DemoRun();
