// The widgets the graphical back end made, for tests and later hosts: found by window and item
// id, and a hook told when a window's widget is shown.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/ui/ui_backend.h"

// Installs the back end on the calling thread, which must be the application object's thread.
std::shared_ptr<UIBackend> UIMakeQtBackend();

// The top-level or child widget of a window, or null.
QWidget* UIQtWindowWidget(UIWindow window);
// The widget of an item (object name "item-<id>"), or null.
QWidget* UIQtItemWidget(UIWindow window, int32_t itemId);
// The pixel rectangle of a dialog-unit rectangle in the dialog font.
QRect UIQtDialogUnitsToPixels(int32_t x, int32_t y, int32_t width, int32_t height);

// Called on the widgets' thread, from the event loop, once a window's widget is shown and filled.
void UIQtSetShownHook(std::function<void(UIWindow window, int32_t templateId, QWidget* widget)>);

// True while item changes wait for the coalesced refresh that shows them (it comes within a few
// tens of milliseconds, from the widgets' event loop). A test serves the loop until this is
// false to act after the refresh, instead of waiting a time and hoping it came.
bool UIQtRefreshPending();
