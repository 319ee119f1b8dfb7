// The back-end side of the user-interface layer. The layer keeps every window's state (items,
// texts, visibility, user data, end code) in its own record, so callers and tests see the same
// thing whatever shows it; a back end only shows that state and feeds user actions back through
// the ordinary calls of ui.h (UIPressButton, UISendMessage ...).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ui.h"
#include "platform/ui/ui_folder.h"

class UIBackend {
 public:
  virtual ~UIBackend() = default;

  // Runs a modal dialog whose window the layer has just created from its template. The back end
  // initialises it (UIInitDialogWindow) when it can show it, returns once UIIsDialogEnded is 1,
  // and gives UIDialogResult. It returns -1 without initialising when it cannot show it.
  virtual intptr_t RunModalDialog(UIWindow window, intptr_t param) = 0;
  // The pressed button's id, or 0 when no box can be shown.
  virtual int ShowMessageBox(UIWindow owner, const std::string& text, const std::string& caption,
                             uint32_t flags) = 0;
  // The chosen path, or nothing on cancel.
  virtual std::optional<std::string> ChooseFile(const UIFileDialog& request) = 0;
  virtual void Beep(uint32_t /*frequencyHz*/, uint32_t /*durationMs*/) {}
  // The chosen folder, or nothing on cancel.
  virtual std::optional<std::string> ChooseFolder(const UIFolderDialog& /*request*/) {
    return std::nullopt;
  }
  // Shows a top-level window (platform/ui/ui_toplevel.h) whose record the layer has just made;
  // false when it cannot (the layer then destroys the record).
  virtual bool CreateTopLevelWindow(UIWindow /*window*/) { return false; }

  // Shows a modeless dialog whose window the layer has just created from its template: the back
  // end initialises it (UIInitDialogWindow) and returns true, or returns false without
  // initialising when it cannot show it (the layer then destroys the window).
  virtual bool CreateModelessDialog(UIWindow /*window*/, intptr_t /*param*/) { return false; }
  // Told before a window's record goes, on the window's own thread.
  virtual void WindowDestroying(UIWindow /*window*/) {}
  // A message was posted or sent to the thread's queue (platform/ui/ui_queue.h); a back end
  // with an event loop of its own wakes it. May come from any thread.
  virtual void MessagesWaiting(uint32_t /*threadId*/) {}

  // Told after the layer changed a window's record; may come from any thread.
  virtual void ItemChanged(UIWindow /*window*/, int32_t /*itemId*/) {}
  virtual void DialogEnded(UIWindow /*window*/) {}
  // An item was added to or removed from a live window (UIAddItem, UIRemoveItem); a back end
  // that shows the window makes or deletes the item's widget. May come from any thread.
  virtual void ItemAdded(UIWindow /*window*/, int32_t /*itemId*/) {}
  virtual void ItemRemoved(UIWindow /*window*/, int32_t /*itemId*/) {}


  // A child dialog on a tab item was created and initialised on the calling thread.
  virtual void ChildDialogCreated(UIWindow /*window*/) {}
  // The program is ending (UIEndModalRuns): the boxes and choosers shown now end as Escape ends
  // them, and none shows any more. May come from any thread.
  virtual void EndModalRuns() {}
  // The calling thread waits (a shell open, say) until done gives true or timeoutMs pass; a back
  // end with an event loop keeps serving it meanwhile. The default sleeps in short steps.
  virtual void WaitServing(const std::function<bool()>& done, uint32_t timeoutMs);
};

// Installs a back end for the whole process and returns the previous one; null installs the
// headless back end again.
std::shared_ptr<UIBackend> UISetBackend(std::shared_ptr<UIBackend> backend);
std::shared_ptr<UIBackend> UICurrentBackend();

// Window records, for back ends.
UIWindow UICreateDialogWindow(UIModule module, const UIDialogTemplate& dialogTemplate,
                              UIWindow owner, UIDialogProc proc);
// Frees the record at once, on any thread and without messages (UIDestroyWindowFromAnyThread is
// the callers' form).
void UIDestroyWindow(UIWindow window);
// The thread that created the window (PlatformThreadCurrentId), 0 for a null or unknown one.
uint32_t UIGetWindowThreadId(UIWindow window);
// Sends kUIMsgInitDialog with param and returns the procedure's result.
intptr_t UIInitDialogWindow(UIWindow window, intptr_t param);
intptr_t UIDialogResult(UIWindow window);  // the end code, -1 while not ended
// A slot the back end owns (its native window, say).
void UISetBackendData(UIWindow window, void* data);
void* UIGetBackendData(UIWindow window);
