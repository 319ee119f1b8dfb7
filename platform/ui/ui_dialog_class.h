// Dialog classes over the dialog procedures: a message map per class (message, notification and
// item id to a member; the base class's map is searched after the class's own) and data exchange
// between members and items in both directions, with validation. A back end sees the same kind
// of window as for a plain dialog procedure.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ui.h"

class UIDialogClass;

// Validation texts shown when a value read from an item fails its limits.
inline constexpr const char* kUITextEnterInteger = "Please enter an integer.";
inline constexpr const char* kUITextEnterIntegerRange =
    "Please enter an integer between %d and %d.";
inline constexpr const char* kUITextEnterMaxChars = "Please enter no more than %d characters.";

// Moves values between members and items. Saving reads items into members; loading writes
// members into items. The first failed validation shows its message, puts the focus on the item
// and makes the rest of the exchange do nothing.
class UIDataExchange {
 public:
  UIDataExchange(UIWindow window, bool save) : window_(window), save_(save) {}
  bool Saving() const { return save_; }
  bool Failed() const { return failed_; }
  UIWindow Window() const { return window_; }

  void Text(int32_t itemId, std::string& value);
  // Text with at most maxChars characters: loading also limits what the user can type.
  void Text(int32_t itemId, std::string& value, int32_t maxChars);
  void Int(int32_t itemId, int32_t& value);
  void Int(int32_t itemId, int32_t& value, int32_t minimum, int32_t maximum);
  void Check(int32_t itemId, int32_t& value);
  // The index of the checked button of the radio group that starts at firstId (-1: none).
  void Radio(int32_t firstId, int32_t& value);
  // Saving: the selected entry's text (empty when none). Loading: selects the first entry that
  // begins with value, without regard to case; none selected when no entry does.
  void ListString(int32_t itemId, std::string& value);

 private:
  void Fail(int32_t itemId, const std::string& message);

  UIWindow window_;
  bool save_;
  bool failed_ = false;
};

// A handler of the message map. Command handlers take nothing; message handlers the wParam and
// lParam and give the procedure's result.
using UIMapCommand = void (UIDialogClass::*)();
using UIMapMessage = intptr_t (UIDialogClass::*)(uintptr_t wParam, intptr_t lParam);

struct UIMessageMapEntry {
  uint32_t message = 0;  // kUIMsgCommand for commands
  uint16_t notify = 0;   // commands only
  int32_t itemId = 0;    // commands only
  UIMapCommand command = nullptr;
  UIMapMessage handler = nullptr;
};

struct UIMessageMap {
  const UIMessageMap* base;  // searched after this one
  const UIMessageMapEntry* entries;
  size_t count;
};

// Entry makers for a class's map, MFC style: member functions of the derived class.
template <typename T>
UIMessageMapEntry UIOnCommand(int32_t itemId, void (T::*member)(),
                              uint16_t notify = kUINotifyClicked) {
  return {kUIMsgCommand, notify, itemId, static_cast<UIMapCommand>(member), nullptr};
}
template <typename T>
UIMessageMapEntry UIOnMessage(uint32_t message, intptr_t (T::*member)(uintptr_t, intptr_t)) {
  return {message, 0, 0, nullptr, static_cast<UIMapMessage>(member)};
}

class UIDialogClass {
 public:
  UIDialogClass(UIModule module, int32_t templateId, UIWindow owner = nullptr)
      : module_(module), templateId_(templateId), owner_(owner) {}
  virtual ~UIDialogClass();
  UIDialogClass(const UIDialogClass&) = delete;
  UIDialogClass& operator=(const UIDialogClass&) = delete;

  // Runs the dialog modally: the code it was ended with, or -1 when it cannot be shown.
  intptr_t DoModal();
  // A child dialog on a tab item of parent (created and initialised at once); false when it
  // cannot be made.
  bool CreateChild(UIWindow parent, int32_t tabItemId);
  void DestroyWindow();

  UIWindow Window() const { return window_; }
  UIModule Module() const { return module_; }
  UIWindow Owner() const { return owner_; }
  int32_t TemplateId() const { return templateId_; }

  // Runs DoDataExchange: true when every value passed its validation.
  bool UpdateData(bool save);
  void EndDialog(intptr_t result);

  virtual const UIMessageMap* GetMessageMap() const;
  virtual void DoDataExchange(UIDataExchange& /*exchange*/) {}
  // Loads the members into the items; true lets the back end pick the focus.
  virtual bool OnInitDialog();
  // Saves the items into the members and ends the dialog with OK when they pass.
  virtual void OnOK();
  virtual void OnCancel();

  // The procedure every dialog class runs on; its param is the object.
  static intptr_t Procedure(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);

 protected:
  static const UIMessageMap kBaseMap;

 private:
  intptr_t Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam);

  UIModule module_;
  int32_t templateId_;
  UIWindow owner_;
  UIWindow window_ = nullptr;
};

// The map a class defines: its own entries, then base's. Use in a class body:
//   const UIMessageMap* GetMessageMap() const override;
// and in its source file, with a static array of entries:
//   UI_DEFINE_MESSAGE_MAP(Class, Base, entries)
#define UI_DEFINE_MESSAGE_MAP(Class, Base, entries)                                      \
  const UIMessageMap* Class::GetMessageMap() const {                                    \
    static const UIMessageMap map{this->Base::GetMessageMap(), (entries),               \
                                  sizeof(entries) / sizeof((entries)[0])};              \
    return &map;                                                                         \
  }
