/*
 * Keeps the viewer tables handed over at the handshake in file-level pointers and builds the
 * plug-in's dialog access on them. AdmSuiteHolder acquires the whole suite list at once, publishes
 * six of the suites in gAdm and counts holders, clearing gAdm when the last one is released. The
 * reference wrappers each forward one call through gAdm, so they need a holder alive.
 * AdmHostContext swaps in the plug-in's resource module and a host window, then restores the
 * earlier ones at destruction, so contexts must end in reverse order of creation. Item text is
 * converted by the viewer's text objects when offered, and by the platform converter otherwise.
 */
#include "apps/viewer-plugin/adm_wrappers.h"

#include <cstddef>
#include <vector>

#include "platform/text/utf8.h"

// Shared by every holder. Each successful holder writes the tables it acquired, and only the last
// release empties it.
AdmSuites gAdm;

namespace {

// Set by AdmSetPlugIn and AdmSetViewer. Only the pointers are stored, so the viewer's tables must
// stay valid while they are used.
const VwSweetPeaTable* gSweetPea = nullptr;
const VwExtraTable* gExtraTable = nullptr;
void* gPlugInModule = nullptr;
const VwViewTable* gViewTable = nullptr;
const VwWinTable* gWinTable = nullptr;
// The number of holders with ok_ set; gAdm is cleared when it falls back to 0.
int gHolders = 0;

bool WinHasFocusCalls() {
  // The focus entries are used only when the table's reported size reaches the end of
  // SetFocusWindow, so a shorter table is never read past its end.
  return gWinTable != nullptr &&
         gWinTable->size >= offsetof(VwWinTable, SetFocusWindow) + sizeof(gWinTable->SetFocusWindow);
}

// The name and version of one suite, used the same way to acquire and to release it.
struct SuiteName {
  const char* name;
  int32_t version;
};
// Acquired together each time a dialog object is made.
constexpr SuiteName kSuites[] = {
    {"ADM Basic Suite", 7},     {"ADM Dialog Suite", 7},         {"ADM Item Suite", 6},
    {"ADM List Suite", 3},      {"ADM Entry Suite", 5},          {"ADM Image Suite", 2},
    {"ADM Drawer Suite", 4},    {"ADM Notifier Suite", 2},       {"ADM Tracker Suite", 1},
    {"ADM Hierarchy List Suite", 3}, {"ADM List Entry Suite", 4}, {"ADM Win Host Suite", 4},
};

}  // namespace

// A null sweetPea leaves the dialogs unavailable: AdmAvailable answers false and no holder
// acquires anything.
void AdmSetPlugIn(const VwSweetPeaTable* sweetPea, const VwExtraTable* extra, void* module) {
  gSweetPea = sweetPea;
  gExtraTable = extra;
  gPlugInModule = module;
}

bool AdmAvailable() { return gSweetPea != nullptr; }

void AdmSetViewer(const VwViewTable* view, const VwWinTable* win) {
  gViewTable = view;
  gWinTable = win;
}

void AdmSetViewerCursor0() {
  // Null is passed as the cursor; without the view table or its entry nothing happens.
  if (gViewTable != nullptr && gViewTable->SetCursor != nullptr) gViewTable->SetCursor(nullptr);
}

void* AdmFocusWindow() {
  // Null when the focus calls are missing.
  return WinHasFocusCalls() && gWinTable->FocusWindow != nullptr ? gWinTable->FocusWindow()
                                                                  : nullptr;
}

void AdmSetFocusWindow(void* window) {
  // A null window is never passed on, so a focus that was unknown when it was saved is not
  // restored.
  if (WinHasFocusCalls() && gWinTable->SetFocusWindow != nullptr && window != nullptr) {
    gWinTable->SetFocusWindow(window);
  }
}
void* AdmPlugInModule() { return gPlugInModule; }

AdmSuiteHolder::AdmSuiteHolder() {
  // Without the suite table ok_ stays false and nothing is acquired.
  if (gSweetPea == nullptr) return;
  std::vector<const void*> got;
  for (const SuiteName& suite : kSuites) {
    // Suites are acquired in kSuites order, so got[i] always belongs to kSuites[i].
    const void* table = gSweetPea->AcquireSuite(suite.name, suite.version);
    if (table == nullptr) {
      // One missing suite releases those already acquired, the first got.size() entries of
      // kSuites, and leaves ok_ false and gAdm untouched.
      for (size_t i = 0; i < got.size(); ++i) {
        gSweetPea->ReleaseSuite(kSuites[i].name, kSuites[i].version);
      }
      return;
    }
    got.push_back(table);
  }
  // The indices follow kSuites: 1 Dialog, 2 Item, 3 List, 4 Entry, 7 Notifier, 11 Win Host. The
  // other six suites stay acquired but are not published.
  gAdm.dialog = static_cast<const AdmDialogSuite*>(got[1]);
  gAdm.item = static_cast<const AdmItemSuite*>(got[2]);
  gAdm.list = static_cast<const AdmListSuite*>(got[3]);
  gAdm.entry = static_cast<const AdmEntrySuite*>(got[4]);
  gAdm.notifier = static_cast<const AdmNotifierSuite*>(got[7]);
  gAdm.winHost = static_cast<const AdmWinHostSuite*>(got[11]);
  // Counted only on success, so each destructor decrement pairs with one increment.
  ++gHolders;
  ok_ = true;
}

AdmSuiteHolder::~AdmSuiteHolder() {
  // A failed holder holds nothing, so it releases nothing.
  if (!ok_) return;
  for (const SuiteName& suite : kSuites) gSweetPea->ReleaseSuite(suite.name, suite.version);
  // After the last release every member of gAdm is null, which the dialog and item destructors
  // check before unhooking.
  if (--gHolders == 0) gAdm = AdmSuites{};
}

// ---- References ----------------------------------------------------------------------------

void* AdmDialogRef::WindowRef() const { return gAdm.dialog->GetWindowRef(ref); }
// Like every forwarder below, this calls through gAdm with no null check, so a suite holder must
// be alive.
AdmItemRef AdmDialogRef::Item(int32_t itemId) const {
  return AdmItemRef{{gAdm.dialog->GetItem(ref, itemId)}};
}
AdmRect AdmDialogRef::Bounds() const {
  // Bounds travel as side rectangles; AdmRect::Of and Sides convert them field by field.
  AdmSideRect sides{};
  gAdm.dialog->GetBounds(ref, &sides);
  return AdmRect::Of(sides);
}
void AdmDialogRef::SetBounds(const AdmRect& bounds) const {
  const AdmSideRect sides = bounds.Sides();
  gAdm.dialog->SetBounds(ref, &sides);
}
void AdmDialogRef::Move(int32_t left, int32_t top) const { gAdm.dialog->Move(ref, left, top); }
int32_t AdmDialogRef::Style() const { return gAdm.dialog->GetStyle(ref); }
// Show and Hide are the same suite call with 1 or 0.
void AdmDialogRef::Show() const { gAdm.dialog->Show(ref, 1); }
void AdmDialogRef::Hide() const { gAdm.dialog->Show(ref, 0); }
bool AdmDialogRef::ForcedFront() const { return gAdm.dialog->IsForcedFront(ref) != 0; }
void AdmDialogRef::EndModal(int32_t result, bool cancelling) const {
  // The bool is passed as 1 or 0.
  gAdm.dialog->EndModal(ref, result, cancelling ? 1 : 0);
}

AdmItemRef AdmNotifierRef::Item() const { return AdmItemRef{{gAdm.notifier->GetItem(ref)}}; }
// A nonzero answer from the suite means the notifier is of that type.
bool AdmNotifierRef::IsType(const char* type) const {
  return gAdm.notifier->IsNotifierType(ref, type) != 0;
}

int32_t AdmItemRef::Id() const { return gAdm.item->GetID(ref); }
AdmListRef AdmItemRef::List() const { return AdmListRef{{gAdm.item->GetList(ref)}}; }
bool AdmItemRef::Enable(bool enable) const { return gAdm.item->Enable(ref, enable ? 1 : 0) != 0; }
bool AdmItemRef::IsEnabled() const { return gAdm.item->IsEnabled(ref) != 0; }
void AdmItemRef::Focus() const { gAdm.item->Activate(ref, 1); }
bool AdmItemRef::HasFocus() const { return gAdm.item->IsActive(ref) != 0; }
void AdmItemRef::SetTextW(const std::u16string& text) const {
  // The length is passed explicitly, so the text need not end in a zero unit.
  gAdm.item->SetTextW(ref, text.data(), static_cast<int32_t>(text.size()));
}
// Passing null is the clearing call, which AdmItemSetText uses for a null text.
void AdmItemRef::ClearText() const { gAdm.item->SetText(ref, nullptr); }
std::u16string AdmItemRef::TextW(int32_t maxUnits) const {
  // The buffer is one unit longer than maxUnits and zero-filled, so the text ends at its first
  // zero unit even when the suite fills all maxUnits. Example: maxUnits 4 gives a buffer of 5
  // units and a limit of 5 passed to the suite.
  std::vector<char16_t> buffer(static_cast<size_t>(maxUnits) + 1, 0);
  gAdm.item->GetTextW(ref, buffer.data(), maxUnits + 1);
  return std::u16string(buffer.data());
}
AdmRect AdmItemRef::Bounds() const {
  AdmSideRect sides{};
  gAdm.item->GetBounds(ref, &sides);
  return AdmRect::Of(sides);
}
void AdmItemRef::SetMaxTextLength(int32_t units) const {
  gAdm.item->SetMaxTextLength(ref, units);
}
void AdmItemRef::DefaultNotify(AdmNotifierRef notifier) const {
  gAdm.item->DefaultNotify(ref, notifier.ref);
}
AdmItemRef AdmItemRef::Create(AdmDialogRef dialog, int32_t itemId, const char* typeName,
                              const AdmRect& bounds) {
  const AdmSideRect sides = bounds.Sides();
  return AdmItemRef{
      {gAdm.item->Create(dialog.ref, itemId, typeName, &sides, nullptr, nullptr, 0)}};
}
void AdmItemRef::Destroy() const { gAdm.item->Destroy(ref); }

AdmEntryRef AdmListRef::Insert(int32_t index) const {
  // Entries are created, removed and found by index through the list suite.
  return AdmEntryRef{{gAdm.list->InsertEntry(ref, index)}};
}
void AdmListRef::Remove(int32_t index) const { gAdm.list->RemoveEntry(ref, index); }
AdmEntryRef AdmListRef::Entry(int32_t index) const {
  return AdmEntryRef{{gAdm.list->IndexEntry(ref, index)}};
}
AdmEntryRef AdmListRef::Active() const { return AdmEntryRef{{gAdm.list->GetActiveEntry(ref)}}; }
int32_t AdmListRef::Count() const { return gAdm.list->NumberOfEntries(ref); }

int32_t AdmEntryRef::Index() const { return gAdm.entry->GetIndex(ref); }
AdmListRef AdmEntryRef::List() const { return AdmListRef{{gAdm.entry->GetList(ref)}}; }
int32_t AdmEntryRef::UserValue() const { return gAdm.entry->GetUserValue(ref); }
// Entry booleans go to the suite as 1 or 0.
void AdmEntryRef::Select(bool select) const { gAdm.entry->Select(ref, select ? 1 : 0); }
bool AdmEntryRef::IsSelected() const { return gAdm.entry->IsSelected(ref) != 0; }
void AdmEntryRef::Enable(bool enable) const { gAdm.entry->Enable(ref, enable ? 1 : 0); }
void AdmEntryRef::SetText(const char* text) const { gAdm.entry->SetText(ref, text); }

void AdmItemSetText(AdmItemRef item, const char* text) {
  // A null text clears the item instead of setting an empty string.
  if (text == nullptr) {
    item.ClearText();
    return;
  }
  if (gExtraTable != nullptr) {
    // The viewer's text object does the conversion from UTF-8. Its Unicode form is passed with
    // length -1, and the object is destroyed right after the call.
    VwText object = gExtraTable->TextFromUtf8(text);
    gAdm.item->SetTextW(item.ref, gExtraTable->TextUnicode(object), -1);
    gExtraTable->TextDestroy(object);
    return;
  }
  // Without the text table, the platform converter makes the UTF-16 form, which is passed with its
  // exact length.
  item.SetTextW(PlatformUtf8ToUtf16(text));
}

bool AdmHostSuiteCall() {
  // Acquired on each call and released straight after, unlike the suites kept by AdmSuiteHolder.
  if (gSweetPea == nullptr) return false;
  const auto* host =
      static_cast<const AdmHostSuite*>(gSweetPea->AcquireSuite("ADM Host Suite", 6));
  // A missing suite answers false before PrepareOK is called.
  if (host == nullptr) return false;
  host->PrepareOK();
  gSweetPea->ReleaseSuite("ADM Host Suite", 6);
  return true;
}

// ---- Host context --------------------------------------------------------------------------

AdmHostContext::AdmHostContext(void* module, void* hostWindow) {
  // Without the Win Host suite nothing is saved or changed, and the destructor does nothing
  // either.
  if (gAdm.winHost == nullptr) return;
  // The current module and window are saved before they are replaced, so nested contexts restore
  // each other in reverse order.
  previousModule_ = gAdm.winHost->GetResourceModule();
  previousWindow_ = gAdm.winHost->GetHostWindow();
  // A null module falls back to the one given to AdmSetPlugIn.
  pluginRef_ = gAdm.winHost->PlugInRef(module != nullptr ? module : gPlugInModule);
  gAdm.winHost->SetResourceModule(pluginRef_);
  // A null host window falls back to the dialog manager's front window.
  gAdm.winHost->SetHostWindow(hostWindow != nullptr ? hostWindow
                                                    : gAdm.winHost->FrontWindow());
}

AdmHostContext::~AdmHostContext() {
  // gAdm.winHost is read again here, so if every holder was released first the restore is skipped.
  if (gAdm.winHost == nullptr) return;
  gAdm.winHost->SetResourceModule(previousModule_);
  gAdm.winHost->SetHostWindow(previousWindow_);
}
