// Watching what windows show: a user-interface back end that hands every item change to a
// function, and a progress window whose item texts are recorded that way for one scope.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ui_backend.h"

namespace testsupport {

// Every dialog, box and chooser is cancelled; every item change goes to changed.
class ItemWatchingBackend : public UIBackend {
 public:
  explicit ItemWatchingBackend(std::function<void(UIWindow, int32_t)> changed)
      : changed_(std::move(changed)) {}
  intptr_t RunModalDialog(UIWindow, intptr_t) override { return -1; }
  int ShowMessageBox(UIWindow, const std::string&, const std::string&, uint32_t) override {
    return 0;
  }
  std::optional<std::string> ChooseFile(const UIFileDialog&) override { return std::nullopt; }
  void ItemChanged(UIWindow window, int32_t itemId) override { changed_(window, itemId); }

 private:
  std::function<void(UIWindow, int32_t)> changed_;
};

// A window with the progress dialog's page item (1027) and detail item (1032). Every item text
// it is given is recorded, in order, as "<item id>:<text>" while the scope lasts; the previous
// back end comes back at its end.
class RecordedProgressWindow {
 public:
  RecordedProgressWindow()
      : previous_(UISetBackend(std::make_shared<ItemWatchingBackend>(
            [this](UIWindow window, int32_t itemId) {
              texts_.push_back(std::to_string(itemId) + ":" + UIItemText(window, itemId));
            }))) {
    UIDialogTemplate progress;
    progress.id = 136;
    progress.items = {{1027, UIItemKind::kStatic, "", 0, 0, 10, 10, true},
                      {1032, UIItemKind::kStatic, "", 0, 0, 10, 10, true}};
    window_ = UICreateDialogWindow(nullptr, progress, nullptr, nullptr);
  }
  ~RecordedProgressWindow() {
    if (window_ != nullptr) UIDestroyWindow(window_);
    UISetBackend(previous_);
  }
  RecordedProgressWindow(const RecordedProgressWindow&) = delete;
  RecordedProgressWindow& operator=(const RecordedProgressWindow&) = delete;

  UIWindow window() const { return window_; }
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;  // before previous_: the back end writes here from the start
  std::shared_ptr<UIBackend> previous_;
  UIWindow window_ = nullptr;
};

}  // namespace testsupport
