// The viewer's dialog manager as a plug-in sees it: suites of function pointers handed out by
// the "AcroViewSweetPea" table by name and version. A dialog is a window of the user-interface
// layer and an item one of its items; bounds are in that layer's dialog units. Texts set through
// the suites are UTF-16 (the narrow calls take UTF-8).
#pragma once

#include <cstdint>

#include "platform/viewer/viewer_api.h"

struct AdmDialogRec;
struct AdmItemRec;
struct AdmEntryRec;
struct AdmNotifierRec;
using AdmDialog = AdmDialogRec*;
using AdmItem = AdmItemRec*;
using AdmList = AdmItemRec*;  // a list is the item that shows it
using AdmEntry = AdmEntryRec*;
using AdmNotifier = AdmNotifierRec*;
using AdmBool = int32_t;
using AdmErr = int32_t;

// What the dialog manager answers for a missing user object in an initialisation procedure.
constexpr AdmErr kAdmBadParameter = 0x5041524D;

struct AdmSideRect {
  int32_t left, top, right, bottom;
};

// Dialog kinds: a modal run, and a floating window beside the document.
enum : int32_t { kAdmModal = 0, kAdmFloating = 2 };

// Notifier types (the names are the dialog manager's).
inline constexpr const char kAdmCloseHit[] = "ADM Close Hit Notifier";
inline constexpr const char kAdmUserChanged[] = "ADM User Changed Notifier";
inline constexpr const char kAdmIntermediateChanged[] = "ADM Intermediate Changed Notifier";
inline constexpr const char kAdmWindowMoved[] = "ADM Window Moved By Drag";
inline constexpr const char kAdmBoundsChanged[] = "ADM Bounds Changed Notifier";

// Item types made at run time.
inline constexpr const char kAdmPopupListType[] = "ADM Scrolling Popup List Type";
inline constexpr const char kAdmTextEditType[] = "ADM Text Edit Type";
inline constexpr const char kAdmTextStaticType[] = "ADM Text Static Type";

using AdmDialogInitProc = AdmErr (*)(AdmDialog dialog);
using AdmDialogNotifyProc = void (*)(AdmDialog dialog, AdmNotifier notifier);
using AdmDialogDrawProc = void (*)(AdmDialog dialog, void* drawer);
using AdmDialogTrackProc = AdmBool (*)(AdmDialog dialog, void* tracker);
using AdmDialogDestroyProc = void (*)(AdmDialog dialog);
using AdmItemInitProc = AdmErr (*)(AdmItem item);
using AdmItemNotifyProc = void (*)(AdmItem item, AdmNotifier notifier);
using AdmItemDrawProc = void (*)(AdmItem item, void* drawer);
using AdmItemTrackProc = AdmBool (*)(AdmItem item, void* tracker);
using AdmItemDestroyProc = void (*)(AdmItem item);

// A suite the viewer offers only so that it can be acquired.
struct AdmEmptySuite {
  uint32_t size;
};

// "ADM Dialog Suite" 7.
struct AdmDialogSuite {
  uint32_t size;
  // Runs a modal dialog from the template resourceId of pluginRef (null: the current resource
  // module) and answers its result, -1 when it cannot be shown.
  int32_t (*Modal)(void* pluginRef, const char* name, int32_t resourceId, int32_t kind,
                   AdmDialogInitProc init, void* userData, int32_t options);
  // Makes a floating dialog; null when it cannot be shown.
  AdmDialog (*Create)(void* pluginRef, const char* name, int32_t resourceId, int32_t kind,
                      AdmDialogInitProc init, void* userData, int32_t options);
  // Destroys a dialog (its destroy procedure runs first); from inside one of its procedures it
  // goes once that procedure has returned.
  void (*Destroy)(AdmDialog dialog);
  void* (*GetWindowRef)(AdmDialog dialog);  // the layer's window
  AdmItem (*GetItem)(AdmDialog dialog, int32_t itemId);
  void (*GetBounds)(AdmDialog dialog, AdmSideRect* bounds);
  void (*SetBounds)(AdmDialog dialog, const AdmSideRect* bounds);
  void (*Move)(AdmDialog dialog, int32_t left, int32_t top);
  int32_t (*GetStyle)(AdmDialog dialog);
  void (*Show)(AdmDialog dialog, AdmBool show);
  AdmBool (*IsForcedFront)(AdmDialog dialog);
  void (*EndModal)(AdmDialog dialog, int32_t result, AdmBool cancelling);
  void* (*GetUserData)(AdmDialog dialog);
  void (*SetNotifyProc)(AdmDialog dialog, AdmDialogNotifyProc proc);
  void (*SetDrawProc)(AdmDialog dialog, AdmDialogDrawProc proc);
  void (*SetTrackProc)(AdmDialog dialog, AdmDialogTrackProc proc);
  void (*SetDestroyProc)(AdmDialog dialog, AdmDialogDestroyProc proc);
  void (*DefaultNotify)(AdmDialog dialog, AdmNotifier notifier);
  void (*DefaultDraw)(AdmDialog dialog, void* drawer);
  AdmBool (*DefaultTrack)(AdmDialog dialog, void* tracker);
};

// "ADM Item Suite" 6.
struct AdmItemSuite {
  uint32_t size;
  int32_t (*GetID)(AdmItem item);
  AdmDialog (*GetDialog)(AdmItem item);
  AdmList (*GetList)(AdmItem item);
  AdmBool (*Enable)(AdmItem item, AdmBool enable);  // answers the state before
  AdmBool (*IsEnabled)(AdmItem item);
  void (*Activate)(AdmItem item, AdmBool activate);  // gives (or takes) the focus
  AdmBool (*IsActive)(AdmItem item);
  // length -1: up to the terminating zero unit; else that many units, zero units included.
  void (*SetTextW)(AdmItem item, const char16_t* text, int32_t length);
  void (*SetText)(AdmItem item, const char* text);  // null clears
  // Copies at most size - 1 units and a terminator; answers the whole length.
  int32_t (*GetTextW)(AdmItem item, char16_t* buffer, int32_t size);
  void (*GetBounds)(AdmItem item, AdmSideRect* bounds);
  void (*SetBounds)(AdmItem item, const AdmSideRect* bounds);
  void (*DefaultNotify)(AdmItem item, AdmNotifier notifier);
  // An item of a type name made in a dialog at run time; null for an unknown type or a number
  // the dialog already has.
  AdmItem (*Create)(AdmDialog dialog, int32_t itemId, const char* typeName,
                    const AdmSideRect* bounds, AdmItemInitProc init, void* userData,
                    int32_t options);
  void (*Destroy)(AdmItem item);
  void (*SetNotifyProc)(AdmItem item, AdmItemNotifyProc proc);
  void (*SetDrawProc)(AdmItem item, AdmItemDrawProc proc);
  void (*SetTrackProc)(AdmItem item, AdmItemTrackProc proc);
  void (*SetDestroyProc)(AdmItem item, AdmItemDestroyProc proc);
  void (*SetUserData)(AdmItem item, void* data);
  void* (*GetUserData)(AdmItem item);
  void (*SetMaxTextLength)(AdmItem item, int32_t units);  // what a person may type; 0: no limit
};

// "ADM List Suite" 3.
struct AdmListSuite {
  uint32_t size;
  AdmEntry (*InsertEntry)(AdmList list, int32_t index);  // -1: at the end
  void (*RemoveEntry)(AdmList list, int32_t index);
  AdmEntry (*IndexEntry)(AdmList list, int32_t index);
  AdmEntry (*GetActiveEntry)(AdmList list);
  int32_t (*NumberOfEntries)(AdmList list);
};

// "ADM Entry Suite" 5.
struct AdmEntrySuite {
  uint32_t size;
  int32_t (*GetIndex)(AdmEntry entry);  // -1 for none
  AdmList (*GetList)(AdmEntry entry);
  int32_t (*GetUserValue)(AdmEntry entry);
  void (*SetUserValue)(AdmEntry entry, int32_t value);
  void (*Select)(AdmEntry entry, AdmBool select);
  AdmBool (*IsSelected)(AdmEntry entry);
  void (*Enable)(AdmEntry entry, AdmBool enable);
  void (*SetText)(AdmEntry entry, const char* text);  // UTF-8
};

// "ADM Notifier Suite" 2.
struct AdmNotifierSuite {
  uint32_t size;
  AdmItem (*GetItem)(AdmNotifier notifier);  // null for a notification of the dialog
  AdmDialog (*GetDialog)(AdmNotifier notifier);
  AdmBool (*IsNotifierType)(AdmNotifier notifier, const char* type);
};

// "ADM Win Host Suite" 4: what ties the dialog manager to the viewer's windows and to a plug-in's
// resources.
struct AdmWinHostSuite {
  uint32_t size;
  void* (*GetResourceModule)();
  void (*SetResourceModule)(void* module);
  void* (*GetHostWindow)();
  void (*SetHostWindow)(void* window);
  void* (*FrontWindow)();
  // The reference under which a plug-in's module finds its dialog resources (null for a module
  // the viewer did not load).
  void* (*PlugInRef)(void* module);
};

// "ADM Host Suite" 6: the first entry is called before a dialog's OK is carried out.
struct AdmHostSuite {
  uint32_t size;
  void (*PrepareOK)();
};

// "AcroViewSweetPea": the suites by name and version.
struct VwSweetPeaTable {
  uint32_t size;
  const void* (*AcquireSuite)(const char* name, int32_t version);  // null when not offered
  void (*ReleaseSuite)(const char* name, int32_t version);
};

// "ASExtra": text objects.
struct VwTextRec;
using VwText = VwTextRec*;
struct VwExtraTable {
  uint32_t size;
  VwText (*TextFromUtf8)(const char* text);
  // The text's UTF-16 form, zero-terminated, valid until the text is destroyed.
  const char16_t* (*TextUnicode)(VwText text);
  void (*TextDestroy)(VwText text);
};
