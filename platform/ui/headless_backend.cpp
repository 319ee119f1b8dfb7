/*
 * Implements a UIBackend that shows nothing and hands each dialog, message box, chooser, top-level
 * window and beep to the callbacks of a script set by tests. The script lives in a global shared
 * pointer guarded by a mutex; each call copies the pointer under the lock and calls without it, so
 * a script replaced or reset meanwhile stays alive until the call returns. Without a script or the
 * matching callback each call returns its refusal value (-1, false, 0, nullopt) or does nothing.
 */
#include <mutex>

#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_toplevel.h"

namespace {

std::mutex gScriptLock;
std::shared_ptr<const UIHeadlessScript> gScript;

std::shared_ptr<const UIHeadlessScript> CurrentScript() {
  std::lock_guard<std::mutex> lock(gScriptLock);
  return gScript;
}

class HeadlessBackend : public UIBackend {
 public:
  intptr_t RunModalDialog(UIWindow window, intptr_t param) override {
    auto script = CurrentScript();
    // With nothing to play the dialog, it is not initialised at all.
    if (!script || !script->dialog) return -1;
    UIInitDialogWindow(window, param);
    // A procedure may end its dialog while initialising; then nobody gets to see it.
    if (!UIIsDialogEnded(window)) {
      script->dialog(window, UIGetWindowModule(window), UIGetDialogTemplateId(window));
    }
    // Whatever result the dialog ended with, either during initialisation or from the script's
    // callback.
    return UIDialogResult(window);
  }

  bool CreateModelessDialog(UIWindow window, intptr_t param) override {
    auto script = CurrentScript();
    if (!script || !script->modeless) return false;
    // Unlike the modal case, the script decides before initialisation; when it refuses,
    // UIInitDialogWindow is never called.
    if (!script->modeless(window, UIGetWindowModule(window), UIGetDialogTemplateId(window))) {
      return false;
    }
    UIInitDialogWindow(window, param);
    return true;
  }

  int ShowMessageBox(UIWindow owner, const std::string& text, const std::string& caption,
                     uint32_t flags) override {
    auto script = CurrentScript();
    if (!script || !script->messageBox) return 0;
    return script->messageBox(owner, text, caption, flags);
  }

  std::optional<std::string> ChooseFile(const UIFileDialog& request) override {
    auto script = CurrentScript();
    if (!script || !script->chooseFile) return std::nullopt;
    return script->chooseFile(request);
  }

  std::optional<std::string> ChooseFolder(const UIFolderDialog& request) override {
    auto script = CurrentScript();
    if (!script || !script->chooseFolder) return std::nullopt;
    return script->chooseFolder(request);
  }

  bool CreateTopLevelWindow(UIWindow window) override;

  void Beep(uint32_t frequencyHz, uint32_t durationMs) override {
    auto script = CurrentScript();
    if (script && script->beep) script->beep(frequencyHz, durationMs);
  }
};

bool HeadlessBackend::CreateTopLevelWindow(UIWindow window) {
  auto script = CurrentScript();
  // The callback gets the window's class name; its answer is returned as is.
  return script && script->topLevel && script->topLevel(window, UIGetWindowClassName(window));
}

}  // namespace

void UISetHeadlessScript(UIHeadlessScript script) {
  // Built before the lock is taken, so only the pointer swap happens while holding it.
  auto shared = std::make_shared<const UIHeadlessScript>(std::move(script));
  std::lock_guard<std::mutex> lock(gScriptLock);
  gScript = std::move(shared);
}

void UIResetHeadlessScript() {
  std::shared_ptr<const UIHeadlessScript> old;
  {
    std::lock_guard<std::mutex> lock(gScriptLock);
    old = std::move(gScript);
  }
  // old is released here, outside the lock: its callbacks may own objects that call back in.
}

std::shared_ptr<UIBackend> UIMakeHeadlessBackend() { return std::make_shared<HeadlessBackend>(); }
