/*
 * Keeps one process-wide table of dialog templates keyed by module and template id, all reads and
 * writes under a single mutex.
 */
#include <map>
#include <mutex>

#include "platform/ui/ui.h"

namespace {

std::mutex gTemplatesLock;

// A function-local static, so the table is built on first use whatever the order of static
// initialisation.
std::map<std::pair<UIModule, int32_t>, UIDialogTemplate>& Templates() {
  static std::map<std::pair<UIModule, int32_t>, UIDialogTemplate> templates;
  return templates;
}

}  // namespace

void UIRegisterDialogTemplate(UIModule module, const UIDialogTemplate& dialogTemplate) {
  std::lock_guard<std::mutex> lock(gTemplatesLock);
  // Registering the same module and id again replaces the earlier template.
  Templates()[{module, dialogTemplate.id}] = dialogTemplate;
}

void UIUnregisterDialogTemplate(UIModule module, int32_t templateId) {
  std::lock_guard<std::mutex> lock(gTemplatesLock);
  Templates().erase({module, templateId});
}

std::optional<UIDialogTemplate> UIFindDialogTemplate(UIModule module, int32_t templateId) {
  std::lock_guard<std::mutex> lock(gTemplatesLock);
  auto found = Templates().find({module, templateId});
  if (found == Templates().end()) return std::nullopt;
  // Returns a copy, so later registrations do not change a template already found.
  return found->second;
}
