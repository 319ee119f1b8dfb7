/*
 * Shows the back end's folder chooser modally over the owner, opening at a start folder worked out
 * from the caller's folder, then trims trailing slashes and remembers the pick for later choosers.
 */
#include "platform/ui/ui_folder.h"

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_chooser_start.h"
#include "platform/ui/ui_modal.h"

int UIChooseFolder(const UIFolderDialog& request, std::string* folderOut) {
  auto backend = UICurrentBackend();
  if (!backend) return 0;
  UIFolderDialog shown = request;
  shown.startFolder = UIChooserStartFolder(request.initialFolder);
  std::optional<std::string> chosen;
  {
    UIModalRun run(request.owner);
    if (run.Ended()) return 0;
    chosen = backend->ChooseFolder(shown);
  }
  if (!chosen) return 0;
  std::string folder = *chosen;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  UIChooserRemember(folder, true);
  if (folderOut != nullptr) *folderOut = folder;
  return 1;
}
