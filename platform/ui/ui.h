// The user-interface layer: dialogs built from templates defined in code, dialog procedures,
// item texts, message boxes and file choosers. Callers use these free functions only; each call
// goes to the current back end (headless by default, see ui_headless.h and ui_backend.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/types.h"

// Messages of dialog procedures.
enum : uint32_t {
  kUIMsgDestroy = 0x0002,     // the window is being destroyed (sent on its own thread)
  kUIMsgClose = 0x0010,       // close box; left unhandled (0) it becomes a command kUIIdCancel
  kUIMsgInitDialog = 0x0110,  // lParam: the param given to UIDialogBoxParam
  kUIMsgCommand = 0x0111,     // wParam: the item id (low 16 bits)
  kUIMsgUser = 0x0400,        // first private message number
};

// Standard item ids and message-box results.
enum : int32_t {
  kUIIdOk = 1,
  kUIIdCancel = 2,  // also what Escape sends
  kUIIdAbort = 3,
  kUIIdRetry = 4,
  kUIIdIgnore = 5,
  kUIIdYes = 6,
  kUIIdNo = 7,
};

// Message-box flags.
enum : uint32_t {
  kUIMbOk = 0x0,
  kUIMbOkCancel = 0x1,
  kUIMbYesNoCancel = 0x3,
  kUIMbYesNo = 0x4,
  kUIMbIconHand = 0x10,
  kUIMbIconQuestion = 0x20,
  kUIMbIconExclamation = 0x30,
  kUIMbIconInformation = 0x40,
  kUIMbSetForeground = 0x10000,
};

enum class UIItemKind : uint8_t {
  kStatic,
  kButton,
  kDefaultButton,
  kGroupBox,
  kEdit,
  kCheckBox,
  kRadioButton,
  kListBox,
  kComboBox,
  kProgressBar,
  kTab,       // a tab control; child dialogs are placed on it (ui_controls.h)
  kPicture,   // a picture registered for the module; its template text is the picture id
  kTextView,  // read-only multi-line text, shown as stored
  kRichText,  // read-only formatted text: the item's text is HTML, shown formatted
};

// Positions and sizes are in dialog units, as in the templates the front ends were drawn with.
struct UIItemTemplate {
  int32_t id = 0;
  UIItemKind kind = UIItemKind::kStatic;
  std::string text;  // UTF-8
  int16_t x = 0, y = 0, width = 0, height = 0;
  bool visible = true;
  bool readOnly = false;  // edits: the user cannot type
};

struct UIDialogTemplate {
  int32_t id = 0;
  std::string caption;  // UTF-8
  int16_t width = 0, height = 0;
  std::vector<UIItemTemplate> items;
};

using UIDialogProc = intptr_t (*)(UIWindow window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam);

// Templates, per module (null: the main program). Registering an id again replaces it.
void UIRegisterDialogTemplate(UIModule module, const UIDialogTemplate& dialogTemplate);
void UIUnregisterDialogTemplate(UIModule module, int32_t templateId);
std::optional<UIDialogTemplate> UIFindDialogTemplate(UIModule module, int32_t templateId);

// Runs a modal dialog and returns the code given to UIEndDialog, or -1 when the dialog cannot
// be created (no template, or a back end that cannot show it).
intptr_t UIDialogBoxParam(UIModule module, int32_t templateId, UIWindow owner, UIDialogProc proc,
                          intptr_t param);
// Ends a modal dialog with result (taken once the procedure returns). 0 for a null window.
int UIEndDialog(UIWindow window, intptr_t result);
// 1 once UIEndDialog has been called for the window.
int UIIsDialogEnded(UIWindow window);

// Modeless dialog: created on the calling thread, which then owns it and serves its messages
// (platform/ui/ui_queue.h); init-dialog gets param. Null when there is no template or the back
// end cannot show it (the headless one without a script accepting it).
UIWindow UICreateDialogParam(UIModule module, int32_t templateId, UIWindow owner, UIDialogProc proc,
                             intptr_t param);
// Destroys a window: on its own thread at once (kUIMsgDestroy first); from another thread the
// owning thread is asked through its queue and destroys it when it next takes its messages.
// 1 when done or asked, 0 for a null or unknown window.
int UIDestroyWindowFromAnyThread(UIWindow window);

// Calls the window's procedure; unknown or null windows give 0. From a thread other than the
// window's own, the message waits in that thread's queue and the caller waits for the reply
// (serving messages sent to itself meanwhile); it gives 0 at once when that thread has ended.
intptr_t UISendMessage(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// What a user does: press a button (a command with its id), press Escape (command kUIIdCancel),
// click the close box (kUIMsgClose with its default processing).
void UIPressButton(UIWindow window, int32_t itemId);
void UIPressEscape(UIWindow window);
void UIClickClose(UIWindow window);

void UISetWindowUserData(UIWindow window, intptr_t value);
intptr_t UIGetWindowUserData(UIWindow window);
int32_t UIGetDialogTemplateId(UIWindow window);  // 0 for a null or unknown window
std::string UIGetWindowCaption(UIWindow window);
UIWindow UIGetWindowOwner(UIWindow window);
UIModule UIGetWindowModule(UIWindow window);

// Items. Any thread may set texts; every call on a null or closed window does nothing (0).
// Texts are UTF-8 (bytes that are not UTF-8 count as Latin-1) or UTF-16.
int UISetItemText(UIWindow window, int32_t itemId, const char* text);
int UISetItemTextWide(UIWindow window, int32_t itemId, const char16_t* text);
// The whole text, zero units included (text found on a page may hold them).
int UISetItemTextUnits(UIWindow window, int32_t itemId, const std::u16string& text);
// Copies at most size - 1 bytes (units) and a terminator; returns the full length of the text,
// or -1 when there is no such item.
int32_t UIGetItemText(UIWindow window, int32_t itemId, char* buffer, int32_t size);
int32_t UIGetItemTextWide(UIWindow window, int32_t itemId, char16_t* buffer, int32_t size);
std::string UIItemText(UIWindow window, int32_t itemId);
std::u16string UIItemTextWide(UIWindow window, int32_t itemId);
int UIShowItem(UIWindow window, int32_t itemId, int show);
int UIIsItemVisible(UIWindow window, int32_t itemId);
int UIHasItem(UIWindow window, int32_t itemId);

// Message box: the pressed button's id, or 0 when it cannot be shown.
int UIMessageBox(UIWindow owner, const char* text, const char* caption, uint32_t flags);

// A short tone (the system's beep); the headless back end hands it to the script.
void UIBeep(uint32_t frequencyHz, uint32_t durationMs);

// File choosers.
struct UIFileDialog {
  bool save = false;
  UIWindow owner = nullptr;
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters;  // (description, pattern)
  int32_t filterIndex = 0;                                    // 0-based, first shown
  std::string defaultExtension;                               // without the dot
  std::string initialName;
  bool mustExist = false;
  bool overwritePrompt = false;
  int32_t maxChars = 260;  // room of the name buffer without its terminator
  // The text of the field the chosen path goes into (a file or a folder), if any: the chooser
  // opens at its folder (platform/ui/ui_chooser_start.h).
  std::string fieldPath;
  // Set by the layer for the back end, whatever the caller put there: the existing folder the
  // chooser opens at.
  std::string startFolder;
};

// 1 and the chosen path (UTF-8) in pathOut, or 0 on cancel or failure (a path longer than
// request.maxChars counts as a failure, as a full name buffer does). The chooser opens at the
// field's folder, else at the last folder chosen, else at the home folder.
int UIChooseFile(const UIFileDialog& request, std::string* pathOut);

// Item state beyond texts, notifications, user actions, child dialogs, window state, strings and
// pictures per module.
#include "platform/ui/ui_controls.h"
