// The calls of ui.h that go to the current back end.
#include <mutex>

#include "platform/sys/clock.h"
#include "platform/sys/thread.h"
#include "platform/ui/ui_queue.h"

#include "platform/ui/ui_chooser_start.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_modal.h"

namespace {

// gBackendLock guards only the slot that holds the back end, and each call takes a shared_ptr copy
// of it. A back end that UISetBackend replaces therefore stays alive until every call already
// running on it has returned.
std::mutex gBackendLock;

// A function-local static, so the headless back end exists on first use, even before any
// UISetBackend.
std::shared_ptr<UIBackend>& Backend() {
  static std::shared_ptr<UIBackend> backend = UIMakeHeadlessBackend();
  return backend;
}

}  // namespace

std::shared_ptr<UIBackend> UISetBackend(std::shared_ptr<UIBackend> backend) {
  // Null is replaced before the lock is taken, so the slot never holds null and callers never
  // check for it.
  if (!backend) backend = UIMakeHeadlessBackend();
  std::lock_guard<std::mutex> lock(gBackendLock);
  // After the swap the parameter holds the previous back end, which is what gets returned.
  std::swap(Backend(), backend);
  return backend;
}

std::shared_ptr<UIBackend> UICurrentBackend() {
  std::lock_guard<std::mutex> lock(gBackendLock);
  return Backend();
}

intptr_t UIDialogBoxParam(UIModule module, int32_t templateId, UIWindow owner, UIDialogProc proc,
                          intptr_t param) {
  auto dialogTemplate = UIFindDialogTemplate(module, templateId);
  if (!dialogTemplate) return -1;
  UIWindow window = UICreateDialogWindow(module, *dialogTemplate, owner, proc);
  intptr_t result = -1;
  {
    UIModalRun run(owner, window);
    // When run.Ended() is true the back end is never asked and the result stays -1, the same as
    // when no template is found.
    if (!run.Ended()) result = UICurrentBackend()->RunModalDialog(window, param);
  }
  // The window is destroyed whatever the back end returned, including -1, so the record never
  // outlives the call.
  UIDestroyWindow(window);
  return result;
}

int UIMessageBox(UIWindow owner, const char* text, const char* caption, uint32_t flags) {
  UIModalRun run(owner);
  if (run.Ended()) return 0;
  // A null text or caption reaches the back end as an empty string.
  return UICurrentBackend()->ShowMessageBox(owner, text != nullptr ? text : "",
                                            caption != nullptr ? caption : "", flags);
}

void UIBeep(uint32_t frequencyHz, uint32_t durationMs) {
  UICurrentBackend()->Beep(frequencyHz, durationMs);
}

int UIChooseFile(const UIFileDialog& request, std::string* pathOut) {
  UIFileDialog shown = request;
  // The back end sees a copy of the request whose startFolder comes from UIChooserStartFolder; the
  // caller's request is left as it was.
  shown.startFolder = UIChooserStartFolder(request.fieldPath);
  std::optional<std::string> chosen;
  {
    UIModalRun run(request.owner);
    if (run.Ended()) return 0;
    chosen = UICurrentBackend()->ChooseFile(shown);
  }
  if (!chosen || chosen->empty()) return 0;
  // A negative maxChars means no limit. Otherwise a longer path counts as a cancel: maxChars 5
  // with "/a/b/c" (6 chars) gives 0.
  if (request.maxChars >= 0 && chosen->size() > static_cast<size_t>(request.maxChars)) return 0;
  // Only an accepted path is remembered, so a cancel or a rejected path leaves the next chooser's
  // start folder unchanged.
  UIChooserRemember(*chosen, false);
  if (pathOut != nullptr) *pathOut = std::move(*chosen);
  return 1;
}

void UIBackend::WaitServing(const std::function<bool()>& done, uint32_t timeoutMs) {
  const uint32_t start = PlatformTickCount();
  // Messages sent or posted to this thread are served meanwhile: a worker may be waiting for
  // one of its windows.
  while (!done()) {
    const uint32_t elapsed = PlatformTicksElapsed(start, PlatformTickCount());
    // kPlatformWaitForever disables the timeout, so only done ends the loop.
    if (timeoutMs != kPlatformWaitForever && elapsed >= timeoutMs) break;
    // Waits briefly for a message, then dispatches every queued one before done is checked again.
    UIWaitMessage(10);
    UIMessage message;
    while (UIPeekMessage(&message)) UIDispatchMessage(message);
  }
}
