// Thin wrappers over the viewer's dialog-manager suites: one-word references that forward one
// suite call each, a rectangle, the host context that ties the dialog manager to the plug-in's
// resources, and the item text routine. Only what the plug-in's dialogs use.
#pragma once

#include <cstdint>
#include <string>

#include "platform/viewer/viewer_adm.h"

// What the handshake found: the suite table ("AcroViewSweetPea", null when the viewer has none),
// the text objects ("ASExtra", null: texts are converted here) and the plug-in's module.
void AdmSetPlugIn(const VwSweetPeaTable* sweetPea, const VwExtraTable* extra, void* module);
bool AdmAvailable();
// The viewer's view and window tables (null when it offers none): a dialog sets the viewer's
// cursor and gives the focus back through them.
void AdmSetViewer(const VwViewTable* view, const VwWinTable* win);
// The viewer's cursor 0 (the null cursor, which the viewer shows as its arrow).
void AdmSetViewerCursor0();
// The window with the focus (null when unknown), and the focus given back to one.
void* AdmFocusWindow();
void AdmSetFocusWindow(void* window);

// The suites while at least one holder has them (null members otherwise).
struct AdmSuites {
  const AdmDialogSuite* dialog = nullptr;
  const AdmItemSuite* item = nullptr;
  const AdmListSuite* list = nullptr;
  const AdmEntrySuite* entry = nullptr;
  const AdmNotifierSuite* notifier = nullptr;
  const AdmWinHostSuite* winHost = nullptr;
};
extern AdmSuites gAdm;

// Acquires every suite the dialogs are made with by name and version, and releases them by name
// and version at destruction. Ok() is false when one is missing (nothing is held then).
class AdmSuiteHolder {
 public:
  AdmSuiteHolder();
  ~AdmSuiteHolder();
  AdmSuiteHolder(const AdmSuiteHolder&) = delete;
  AdmSuiteHolder& operator=(const AdmSuiteHolder&) = delete;
  bool Ok() const { return ok_; }

 private:
  bool ok_ = false;
};

struct AdmRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  void Assign(int32_t l, int32_t t, int32_t r, int32_t b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  bool Equals(const AdmRect& other) const {
    return left == other.left && top == other.top && right == other.right &&
           bottom == other.bottom;
  }
  bool Empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  AdmSideRect Sides() const { return {left, top, right, bottom}; }
  static AdmRect Of(const AdmSideRect& sides) {
    return {sides.left, sides.top, sides.right, sides.bottom};
  }
};

// The common shape: one reference of the dialog manager (null for none).
template <typename Handle>
struct AdmRef {
  Handle ref = nullptr;
  explicit operator bool() const { return ref != nullptr; }
};

struct AdmItemRef;
struct AdmListRef;
struct AdmEntryRef;

struct AdmDialogRef : AdmRef<AdmDialog> {
  void* WindowRef() const;
  AdmItemRef Item(int32_t itemId) const;
  AdmRect Bounds() const;
  void SetBounds(const AdmRect& bounds) const;
  void Move(int32_t left, int32_t top) const;
  int32_t Style() const;
  void Show() const;
  void Hide() const;
  bool ForcedFront() const;
  void EndModal(int32_t result, bool cancelling) const;
};

struct AdmNotifierRef : AdmRef<AdmNotifier> {
  AdmItemRef Item() const;
  bool IsType(const char* type) const;
};

struct AdmItemRef : AdmRef<AdmItem> {
  int32_t Id() const;
  AdmListRef List() const;
  bool Enable(bool enable) const;
  bool IsEnabled() const;
  void Focus() const;
  bool HasFocus() const;
  void SetTextW(const std::u16string& text) const;  // every unit, zero units included
  void ClearText() const;
  std::u16string TextW(int32_t maxUnits) const;
  AdmRect Bounds() const;
  void SetMaxTextLength(int32_t units) const;
  void DefaultNotify(AdmNotifierRef notifier) const;
  // An item of a type name in a dialog, without procedures.
  static AdmItemRef Create(AdmDialogRef dialog, int32_t itemId, const char* typeName,
                           const AdmRect& bounds);
  void Destroy() const;
};

struct AdmListRef : AdmRef<AdmList> {
  AdmEntryRef Insert(int32_t index) const;  // -1: at the end
  void Remove(int32_t index) const;
  AdmEntryRef Entry(int32_t index) const;
  AdmEntryRef Active() const;
  int32_t Count() const;
};

struct AdmEntryRef : AdmRef<AdmEntry> {
  int32_t Index() const;
  AdmListRef List() const;
  int32_t UserValue() const;
  void Select(bool select) const;
  bool IsSelected() const;
  void Enable(bool enable) const;
  void SetText(const char* text) const;
};

// The shape only: the dialogs use no list-entry suite call.
struct AdmListEntryRef : AdmRef<void*> {};

// Item text from a narrow (UTF-8) text: null clears; else the viewer's text object gives the
// Unicode form (converted here when the viewer offers none).
void AdmItemSetText(AdmItemRef item, const char* text);

// Makes the plug-in's module current for resources and a host window current for the dialog
// manager (the viewer's front window when none is given); gives back what was current before
// at destruction. Contexts nest: a modal dialog opened from a floating one gives the floating
// one its context back when it ends.
class AdmHostContext {
 public:
  explicit AdmHostContext(void* module = nullptr, void* hostWindow = nullptr);
  ~AdmHostContext();
  AdmHostContext(const AdmHostContext&) = delete;
  AdmHostContext& operator=(const AdmHostContext&) = delete;
  void* PlugInRef() const { return pluginRef_; }

 private:
  void* previousModule_ = nullptr;
  void* previousWindow_ = nullptr;
  void* pluginRef_ = nullptr;
};

// Acquires "ADM Host Suite" 6, calls its first entry and releases it; false without it.
bool AdmHostSuiteCall();

// The plug-in module the wrappers were given.
void* AdmPlugInModule();
