// Dialog classes: the shared procedure, message-map dispatch and data exchange.
#include "platform/ui/ui_dialog_class.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// Guards the window-to-object map, which Procedure reads on each message and which DoModal,
// DestroyWindow and the destroy message write.
std::mutex gObjectsLock;

// A function-local static, so the map exists on first use whatever the order of static
// initialisation.
std::map<UIWindow, UIDialogClass*>& Objects() {
  static std::map<UIWindow, UIDialogClass*> objects;
  return objects;
}

// Null for a window not registered, either before its init dialog message or after Forget;
// Procedure then drops the message.
UIDialogClass* ObjectOf(UIWindow window) {
  std::lock_guard<std::mutex> lock(gObjectsLock);
  auto found = Objects().find(window);
  return found != Objects().end() ? found->second : nullptr;
}

// Erasing an absent window does nothing, so DoModal, DestroyWindow and the destroy message may
// each forget the same window.
void Forget(UIWindow window) {
  std::lock_guard<std::mutex> lock(gObjectsLock);
  Objects().erase(window);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An optional sign and decimal digits, blanks allowed around; false for anything else or a
// value outside 32 bits.
bool ParseInt(const std::string& text, int32_t* value) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  size_t end = text.size();
  while (end > at && IsBlank(text[end - 1])) --end;
  const std::string body = text.substr(at, end - at);
  if (body.empty()) return false;
  // The sign is skipped before the digit check: " -42 " trims to "-42" and gives -42, while a lone
  // "+" leaves no digits and fails.
  size_t digits = body[0] == '-' || body[0] == '+' ? 1 : 0;
  if (digits == body.size()) return false;
  for (size_t i = digits; i < body.size(); ++i) {
    if (body[i] < '0' || body[i] > '9') return false;
  }
  // Cleared so that only an ERANGE from this strtoll call counts; "2147483648" fits a long long
  // but is above INT32_MAX, so it fails the range test instead.
  errno = 0;
  const long long parsed = std::strtoll(body.c_str(), nullptr, 10);
  if (errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

std::string Format(const char* pattern, int32_t a, int32_t b = 0) {
  char text[128];
  // Both arguments go as int to match %d, and a pattern with a single %d ignores b.
  std::snprintf(text, sizeof text, pattern, static_cast<int>(a), static_cast<int>(b));
  return text;
}

size_t CharacterCount(const std::string& text) {
  size_t count = 0;
  // Counts UTF-8 code points by skipping continuation bytes, so a two-byte character counts once.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

}  // namespace

// failed_ is set first, so every later exchange call returns at once; the focus moves only after
// the user dismisses the message box.
void UIDataExchange::Fail(int32_t itemId, const std::string& message) {
  failed_ = true;
  UIMessageBox(window_, message.c_str(), "", kUIMbOk | kUIMbIconExclamation);
  UISetFocusItem(window_, itemId);
}

void UIDataExchange::Text(int32_t itemId, std::string& value) {
  if (failed_) return;
  if (save_) {
    value = UIItemText(window_, itemId);
  } else {
    UISetItemText(window_, itemId, value.c_str());
  }
}

// Loading sets the limit before the text. Saving counts characters, not bytes: with maxChars 5, a
// five-character text of six bytes passes.
void UIDataExchange::Text(int32_t itemId, std::string& value, int32_t maxChars) {
  if (failed_) return;
  if (!save_) {
    UISetItemTextLimit(window_, itemId, maxChars);
    Text(itemId, value);
    return;
  }
  const std::string text = UIItemText(window_, itemId);
  if (CharacterCount(text) > static_cast<size_t>(maxChars)) {
    Fail(itemId, Format(kUITextEnterMaxChars, maxChars));
    return;
  }
  value = text;
}

// A save whose text does not parse leaves value as it was.
void UIDataExchange::Int(int32_t itemId, int32_t& value) {
  if (failed_) return;
  if (!save_) {
    UISetItemText(window_, itemId, std::to_string(value).c_str());
    return;
  }
  int32_t parsed = 0;
  if (!ParseInt(UIItemText(window_, itemId), &parsed)) {
    Fail(itemId, kUITextEnterInteger);
    return;
  }
  value = parsed;
}

// The range is checked only on saving. The parsed number is stored before the check, so with
// limits 1 and 10, "12" leaves 12 in value and then fails.
void UIDataExchange::Int(int32_t itemId, int32_t& value, int32_t minimum, int32_t maximum) {
  if (failed_) return;
  Int(itemId, value);
  if (failed_ || !save_) return;
  if (value < minimum || value > maximum) {
    Fail(itemId, Format(kUITextEnterIntegerRange, minimum, maximum));
  }
}

void UIDataExchange::Check(int32_t itemId, int32_t& value) {
  if (failed_) return;
  if (save_) {
    // Stores what UIIsItemChecked returns; loading treats any nonzero value as checked.
    value = UIIsItemChecked(window_, itemId);
  } else {
    UISetItemChecked(window_, itemId, value != 0);
  }
}

void UIDataExchange::Radio(int32_t firstId, int32_t& value) {
  if (failed_) return;
  if (save_) {
    value = UIGetRadioGroup(window_, firstId);
  } else {
    UISetRadioGroup(window_, firstId, value);
  }
}

void UIDataExchange::ListString(int32_t itemId, std::string& value) {
  if (failed_) return;
  if (save_) {
    // The bounds test turns a selection of -1, or one past the entries, into an empty string.
    const int32_t selection = UIGetListSelection(window_, itemId);
    const auto entries = UIGetListEntries(window_, itemId);
    value = selection >= 0 && selection < static_cast<int32_t>(entries.size())
                ? entries[static_cast<size_t>(selection)]
                : std::string();
  } else {
    // A prefix match, so "Ab" selects "Abc"; when nothing matches, the current selection is left
    // as it was.
    const int32_t found = UIFindListEntryByPrefix(window_, itemId, value);
    if (found >= 0) UISetListSelection(window_, itemId, found);
  }
}

// OK and Cancel clicks go to the virtual OnOK and OnCancel, so a derived class's overrides run
// through these entries.
const UIMessageMapEntry kBaseEntries[] = {
    UIOnCommand<UIDialogClass>(kUIIdOk, &UIDialogClass::OnOK),
    UIOnCommand<UIDialogClass>(kUIIdCancel, &UIDialogClass::OnCancel),
};
// A null base ends the chain that Dispatch walks.
const UIMessageMap UIDialogClass::kBaseMap{nullptr, kBaseEntries,
                                           sizeof(kBaseEntries) / sizeof(kBaseEntries[0])};

// Destroys a still-open window, which also removes it from the map, so later messages for it no
// longer reach this object.
UIDialogClass::~UIDialogClass() { DestroyWindow(); }

const UIMessageMap* UIDialogClass::GetMessageMap() const { return &kBaseMap; }

intptr_t UIDialogClass::DoModal() {
  // this travels as the param and comes back as lParam of the init dialog message in Procedure.
  const intptr_t result = UIDialogBoxParam(module_, templateId_, owner_, &UIDialogClass::Procedure,
                                           reinterpret_cast<intptr_t>(this));
  // The modal window is gone once the call returns.
  if (window_ != nullptr) Forget(window_);
  window_ = nullptr;
  return result;
}

bool UIDialogClass::CreateChild(UIWindow parent, int32_t tabItemId) {
  // window_ is set by Procedure during the init dialog message inside the call, not from its
  // return value.
  owner_ = parent;
  return UICreateChildDialog(module_, templateId_, parent, tabItemId, &UIDialogClass::Procedure,
                             reinterpret_cast<intptr_t>(this)) != nullptr;
}

void UIDialogClass::DestroyWindow() {
  if (window_ == nullptr) return;
  UIWindow window = window_;
  // Forgotten and cleared before destruction, so messages sent while the window is destroyed are
  // dropped and a second call returns early.
  Forget(window);
  window_ = nullptr;
  UIDestroyWindowFromAnyThread(window);
}

bool UIDialogClass::UpdateData(bool save) {
  if (window_ == nullptr) return false;
  // A fresh exchange per call, so an earlier failure does not carry over.
  UIDataExchange exchange(window_, save);
  DoDataExchange(exchange);
  return !exchange.Failed();
}

void UIDialogClass::EndDialog(intptr_t result) { UIEndDialog(window_, result); }

bool UIDialogClass::OnInitDialog() {
  UpdateData(false);
  return true;
}

void UIDialogClass::OnOK() {
  // A failed validation keeps the dialog open with the focus on the item that failed.
  if (!UpdateData(true)) return;
  EndDialog(kUIIdOk);
}

void UIDialogClass::OnCancel() { EndDialog(kUIIdCancel); }

intptr_t UIDialogClass::Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The class's own map comes before its bases, and the first matching entry wins, so a derived
  // entry hides a base entry for the same command.
  for (const UIMessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
    for (size_t i = 0; i < map->count; ++i) {
      const UIMessageMapEntry& entry = map->entries[i];
      if (entry.message != message) continue;
      if (message == kUIMsgCommand) {
        // A command matches on both item id and notification: UICommandParam(kUIIdOk,
        // kUINotifyClicked) reaches OnOK.
        if (entry.itemId != UICommandItem(wParam) || entry.notify != UICommandNotify(wParam)) {
          continue;
        }
        (this->*entry.command)();
        return 1;
      }
      // A non-command entry matches on the message alone, whatever wParam holds.
      return (this->*entry.handler)(wParam, lParam);
    }
  }
  return 0;
}

intptr_t UIDialogClass::Procedure(UIWindow window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam) {
  if (message == kUIMsgInitDialog) {
    auto* object = reinterpret_cast<UIDialogClass*>(lParam);
    {
      std::lock_guard<std::mutex> lock(gObjectsLock);
      // Registered before OnInitDialog, so messages sent while it runs are dispatched to the
      // object.
      Objects()[window] = object;
    }
    object->window_ = window;
    return object->OnInitDialog() ? 1 : 0;
  }
  UIDialogClass* object = ObjectOf(window);
  if (object == nullptr) return 0;
  if (message == kUIMsgDestroy) {
    // Dispatched before forgetting, so a destroy handler still sees window_; afterwards later
    // messages are dropped and DestroyWindow does nothing.
    const intptr_t result = object->Dispatch(message, wParam, lParam);
    Forget(window);
    object->window_ = nullptr;
    return result;
  }
  return object->Dispatch(message, wParam, lParam);
}
