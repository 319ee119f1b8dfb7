// The viewer's host interface: what a plug-in may call in the viewer, as tables of function
// pointers obtained by name and version, and the records the viewer and a plug-in exchange.
// The viewer (apps/viewer-host) fills the tables; a plug-in only calls through them.
//
// A viewer exception is a C++ exception thrown by the viewer. A frame is RunFrame: it runs a
// body the plug-in hands it and returns the code of what was raised inside (0 when nothing).
#pragma once

#include <cstdint>

#include "core/types.h"

using VwBool = int16_t;
using VwAtom = uint32_t;
using VwCallback = void*;

// Opaque handles of the viewer's objects (pointer-sized).
struct VwDocRec;
struct VwDocViewRec;
struct VwPageRec;
struct VwPageViewRec;
struct VwMenubarRec;
struct VwMenuRec;
struct VwMenuItemRec;
struct VwToolbarRec;
struct VwButtonRec;
struct VwCursorRec;
struct VwStreamRec;
struct VwPathRec;
using VwDoc = VwDocRec*;
using VwDocView = VwDocViewRec*;
using VwPage = VwPageRec*;
using VwPageView = VwPageViewRec*;
using VwMenubar = VwMenubarRec*;
using VwMenu = VwMenuRec*;
using VwMenuItem = VwMenuItemRec*;
using VwToolbar = VwToolbarRec*;
using VwButton = VwButtonRec*;
using VwCursor = VwCursorRec*;
using VwStream = VwStreamRec*;
using VwPath = VwPathRec*;

// Handshake versions and the version of every table this viewer offers.
constexpr uint32_t kVwHandshakeVersion = 0x20000;

// Device rectangle of a page view (pixels, y grows downwards).
struct VwDevRect {
  int32_t left, top, right, bottom;
};
// Page rectangle in points (16.16), left, top, right, bottom.
struct VwFixedRect {
  Fixed left, top, right, bottom;
};

// An object of the viewer's object layer: a value the viewer hands out and takes back.
enum : int32_t {
  kVwCosNull = 0,
  kVwCosInteger = 1,
  kVwCosFixed = 2,
  kVwCosBoolean = 3,
  kVwCosName = 4,
  kVwCosString = 5,
  kVwCosDict = 6,
  kVwCosArray = 7,
  kVwCosStream = 8,
};
struct VwCos {
  int32_t type;
  int32_t reserved;
  void* document;
  void* object;
};

// Notifications a plug-in can register for.
enum : int32_t {
  kVwNotifyDocWillClose = 8,   // (VwDocView, data)
  kVwNotifyPageViewDrawn = 13, // (VwPageView, data)
  kVwNotifyPageChanged = 14,   // (VwPageView, data)
};
using VwDocNotifyProc = void (*)(VwDocView view, void* data);
using VwPageViewNotifyProc = void (*)(VwPageView view, void* data);

// Procedures of menu items and buttons.
using VwExecuteProc = void (*)(void* data);
using VwComputeProc = VwBool (*)(void* data);

// Alert icons.
enum : int32_t { kVwIconError = 0, kVwIconWarning = 1, kVwIconNote = 2, kVwIconQuestion = 3 };

// A tool (the record the plug-in fills and registers; 14 words, the size first).
struct VwTool {
  uint32_t size;
  void (*Activate)(VwTool* tool, VwBool persistent);
  void (*Deactivate)(VwTool* tool);
  VwBool (*DoClick)(VwTool* tool, VwPageView view, int32_t x, int32_t y, int32_t flags,
                    int32_t clickCount);
  VwBool (*AdjustCursor)(VwTool* tool, VwPageView view, int32_t x, int32_t y);
  VwBool (*DoKey)(VwTool* tool, int32_t key, int32_t flags);
  VwAtom (*GetType)(VwTool* tool);
  VwBool (*IsPersistent)(VwTool* tool);
  void* reserved1;
  VwBool (*ComputeEnabled)(VwTool* tool, void* data);
  void* reserved2;
  VwBool (*AllowsSelection)(VwTool* tool);
  void (*DoLeave)(VwTool* tool, VwPageView view);
  VwBool (*WantsText)(VwTool* tool);
};

// Drawing port of a page view: its second word is the drawing context.
struct VwDrawContext;
struct VwPort {
  void* window;
  VwDrawContext* context;
};
struct VwColor {
  int32_t space;  // 1: RGB
  float value[3];
};

// Text drawing flags of the drawing context.
enum : uint32_t {
  kVwTextBottom = 0x8,
  kVwTextSingleLine = 0x20,
  kVwTextCalcRect = 0x400,
  kVwTextNoPrefix = 0x800,
};

// The drawing context's operations (the overlay's text and lines).
struct VwDrawOps {
  int32_t (*SetBackgroundTransparent)(VwDrawContext* context, int32_t transparent);  // old mode
  // A solid pen; returns the pen selected before (an opaque token).
  void* (*SelectPen)(VwDrawContext* context, uint32_t rgb, int32_t width);
  void* (*SelectFont)(VwDrawContext* context, int32_t height, int32_t weight, const char* face);
  void (*RestorePen)(VwDrawContext* context, void* previous);
  void (*RestoreFont)(VwDrawContext* context, void* previous);
  void (*SetTextColor)(VwDrawContext* context, uint32_t rgb);
  // Measures (kVwTextCalcRect) or draws count UTF-16 units in rect.
  void (*DrawText)(VwDrawContext* context, const char16_t* text, int32_t count, VwDevRect* rect,
                   uint32_t flags);
  void (*Line)(VwDrawContext* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
};
struct VwDrawContext {
  const VwDrawOps* ops;
};

// The core table, handed over in the handshake record.
struct VwCoreTable {
  uint32_t size;
  VwAtom (*AtomFromString)(const char* text);
  const char* (*StringFromAtom)(VwAtom atom);
  const void* (*GetTable)(VwAtom name, uint32_t version);
  VwCallback (*CreateCallback)(uint32_t extensionId, void* procedure);
  int32_t (*RunFrame)(void (*body)(void* data), void* data);
  int32_t (*ErrorCode)();
  void (*Raise)(int32_t code);  // does not return: it throws
};

// "AcroSupport"
struct VwSupportTable {
  uint32_t size;
  void* (*Malloc)(uint64_t bytes);
  void (*Free)(void* block);
  // Text of an error code into buffer (at most size bytes with the terminator).
  void (*ErrorText)(int32_t code, char* buffer, int32_t size);
  int32_t (*StreamRead)(VwStream stream, void* buffer, int32_t count);  // raises
  void (*StreamClose)(VwStream stream);
  VwPath (*PathFromPlatform)(const char* type, const char* text);
  void (*PathRelease)(VwPath path);
};

// "Cos"
using VwCosEnumProc = VwBool (*)(VwCos key, VwCos value, void* data);
struct VwCosTable {
  uint32_t size;
  int32_t (*Type)(VwCos object);
  VwCos (*DictGet)(VwCos dictionary, VwAtom key);  // null object when absent
  int32_t (*ArrayLength)(VwCos array);
  VwCos (*ArrayGet)(VwCos array, int32_t index);
  Fixed (*FixedValue)(VwCos number);
  VwAtom (*NameValue)(VwCos name);
  // Visits the entries in the dictionary's order while proc answers true.
  VwBool (*Enum)(VwCos dictionary, VwCosEnumProc proc, void* data);
  VwStream (*StreamOpen)(VwCos stream);  // its decoded data
};

// "PDModel"
struct VwModelTable {
  uint32_t size;
  VwCos (*PageObject)(VwPage page);
  VwPage (*AcquirePage)(VwDoc document, int32_t number);
  void (*ReleasePage)(VwPage page);
  int32_t (*PageRotation)(VwPage page);
  void (*PageMediaBox)(VwPage page, VwFixedRect* box);
  int32_t (*PageCount)(VwDoc document);
};

// "AcroView"
struct VwViewTable {
  uint32_t size;
  // Alerts.
  void (*AlertNote)(const char* message);
  VwBool (*AlertConfirm)(const char* message);
  // Returns the number (1 or 2) of the button chosen.
  int32_t (*Alert)(int32_t icon, const char* message, const char* button1, const char* button2,
                   VwBool beep);
  // Documents and page views.
  VwDocView (*ActiveDocView)();
  VwPageView (*DocViewPageView)(VwDocView view);
  VwDocView (*PageViewDocView)(VwPageView view);
  VwDoc (*DocViewDoc)(VwDocView view);
  int32_t (*PageViewPageNumber)(VwPageView view);
  VwPage (*PageViewPage)(VwPageView view);
  void (*PageRectToDevice)(VwPageView view, const VwFixedRect* rect, VwDevRect* out);
  void (*DeviceRectToPage)(VwPageView view, const VwDevRect* rect, VwFixedRect* out);
  void (*InvalidateView)(VwPageView view);
  void (*InvalidateRect)(VwPageView view, const VwDevRect* rect);
  // Rectangles: drag out a new one, drag a part (0 moves, 1-8 a side or corner), hit test.
  void (*DragNewRect)(VwPageView view, int32_t x, int32_t y, VwDevRect* out);
  void (*DragRectPart)(VwPageView view, int32_t x, int32_t y, const VwDevRect* start, int32_t part,
                       VwDevRect* out);
  int32_t (*HitTestHandles)(VwPageView view, const VwDevRect* rect, int32_t options, int32_t x,
                            int32_t y);
  void (*DrawRect)(VwPageView view, const VwDevRect* rect, int32_t width, const int32_t* dash);
  void (*DrawRectHandles)(VwPageView view, const VwDevRect* rect, VwBool a, VwBool b);
  void (*GetColor)(VwPageView view, VwColor* color);
  void (*SetColor)(VwPageView view, const VwColor* color);
  VwBool (*PointIsAnnot)(VwPageView view, int32_t x, int32_t y);
  VwPort* (*AcquirePort)(VwPageView view);
  void (*ReleasePort)(VwPageView view, VwPort* port);
  // Cursors.
  VwCursor (*GetCursor)(int32_t number);
  void (*SetCursor)(VwCursor cursor);
  // Menus.
  VwMenubar (*Menubar)();
  VwMenu (*MenubarFindMenu)(VwMenubar bar, const char* name);
  VwMenuItem (*MenubarFindItem)(VwMenubar bar, const char* name);
  VwMenu (*NewMenu)(const char* title, const char* name);
  VwMenuItem (*NewMenuItem)(const char* title, const char* name, VwMenu submenu,
                            uint32_t extensionId);
  void (*MenuAddItem)(VwMenu menu, VwMenuItem item, int32_t position);
  void (*MenuItemSetExecute)(VwMenuItem item, VwCallback proc, void* data);
  void (*MenuItemSetEnabled)(VwMenuItem item, VwCallback proc, void* data);
  void (*MenuItemSetMarked)(VwMenuItem item, VwCallback proc, void* data);
  void (*ReleaseMenu)(VwMenu menu);
  // Toolbars.
  VwToolbar (*NewToolbar)(const char* name, const char* title);
  // The 40-byte dock position record for a toolbar name and a layout.
  void (*SetToolbarPosition)(const char* name, int32_t layout, const void* record);
  VwToolbar (*NewFlyout)();
  // A button from its name's atom and an XPM image (null-terminated rows).
  VwButton (*NewButton)(VwAtom name, const char* const* image);
  void (*ToolbarAppend)(VwToolbar bar, VwButton button);
  void (*ButtonSetExecute)(VwButton button, VwCallback proc, void* data);
  void (*ButtonSetEnabled)(VwButton button, VwCallback proc, void* data);
  void (*ButtonSetMarked)(VwButton button, VwCallback proc, void* data);
  void (*ButtonSetTip)(VwButton button, const char* tip);
  void (*ButtonSetFlyout)(VwButton button, VwToolbar flyout);
  // Tools.
  void (*RegisterTool)(VwTool* tool);
  VwTool* (*ActiveTool)();
  void (*SetActiveTool)(VwTool* tool, VwBool persistent);
  VwTool* (*DefaultTool)();
  VwTool* (*FindTool)(const char* type);
  // Opens a PDF file as a document (null when it cannot be opened).
  VwDocView (*OpenDoc)(VwPath path);
  // Notifications.
  void (*Register)(int32_t selector, uint32_t extensionId, VwCallback proc, void* data);
  void (*Unregister)(int32_t selector, uint32_t extensionId, VwCallback proc, void* data);
};

// "Win"
struct VwWinTable {
  uint32_t size;
  void (*RegisterWindow)(void* window);
  void (*UnregisterWindow)(void* window);
  // The window that has the keyboard focus (the viewer's own, a dialog's; null for none), and
  // the focus given to one. A table whose size ends before them has neither.
  void* (*FocusWindow)();
  void (*SetFocusWindow)(void* window);
};

// A table the viewer offers only so that a handshake can obtain it.
struct VwEmptyTable {
  uint32_t size;
};

// Handshake record (filled by the viewer, completed by the plug-in).
struct VwHandshake {
  uint32_t version;
  uint32_t extensionId;
  const VwCoreTable* core;
  VwCallback setupExtension;  // written by the plug-in
};

// Extension record (filled by the plug-in's set-up procedure).
struct VwExtension {
  uint16_t reserved[3];
  uint16_t nameAtom;
  VwCallback exportTables;
  VwCallback importAndRegister;
  VwCallback init;
  VwCallback unload;
};

using VwBoolProc = VwBool (*)();
using VwHandshakeProc = VwBool (*)(uint32_t version, VwHandshake* record);
using VwSetupProc = VwBool (*)(uint32_t version, VwExtension* record);
// PlugInMain: (viewer version, out version, out handshake procedure, two words of the viewer).
using VwPlugInMain = VwBool (*)(uint32_t viewerVersion, uint32_t* versionOut,
                                VwHandshakeProc* handshakeOut, void* const* words);
