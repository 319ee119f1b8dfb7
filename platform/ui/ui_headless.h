// The headless back end: the default without a display and in every test. Nothing is shown;
// a script installed by a test plays the user. Without a script a modal dialog returns -1,
// a modeless dialog is not created, a message box gives 0 and a file chooser cancels.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ui_backend.h"

struct UIHeadlessScript {
  // A modal dialog is up and initialised. The callback plays the user through the calls of ui.h
  // (read texts and visibility, UIPressButton, UIPressEscape, UIClickClose ...). When it returns
  // and the dialog has not ended, the dialog gives -1: nobody could answer it.
  std::function<void(UIWindow window, UIModule module, int32_t templateId)> dialog;
  // Returns the pressed button's id.
  std::function<int(UIWindow owner, const std::string& text, const std::string& caption,
                    uint32_t flags)>
      messageBox;
  // Returns the chosen path, or nothing for cancel.
  std::function<std::optional<std::string>(const UIFileDialog& request)> chooseFile;
  // A modeless dialog is being created; true accepts it (it is then initialised and lives until
  // it is destroyed), false refuses it. Without this callback no modeless dialog is created.
  // The test keeps the window and plays the user from its own thread, which owns the dialog.
  std::function<bool(UIWindow window, UIModule module, int32_t templateId)> modeless = {};
  // A beep was asked for (tests record it).
  std::function<void(uint32_t frequencyHz, uint32_t durationMs)> beep = {};
  // Returns the chosen folder, or nothing for cancel.
  std::function<std::optional<std::string>(const UIFolderDialog& request)> chooseFolder = {};
  // A program's top-level window is being created; true accepts it. Without this callback no
  // top-level window exists (the program then runs windowless).
  std::function<bool(UIWindow window, const std::string& className)> topLevel = {};
};

// Thread-safe; a call already running keeps the script it started with.
void UISetHeadlessScript(UIHeadlessScript script);
void UIResetHeadlessScript();

std::shared_ptr<UIBackend> UIMakeHeadlessBackend();

// Installs a script for the life of the object.
class UIScopedHeadlessScript {
 public:
  explicit UIScopedHeadlessScript(UIHeadlessScript script) {
    UISetHeadlessScript(std::move(script));
  }
  ~UIScopedHeadlessScript() { UIResetHeadlessScript(); }
  UIScopedHeadlessScript(const UIScopedHeadlessScript&) = delete;
  UIScopedHeadlessScript& operator=(const UIScopedHeadlessScript&) = delete;
};
