// The host's dialog manager: the tables it offers and what tests read of its state.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/viewer/viewer_adm.h"

const VwSweetPeaTable* VHSweetPeaTable();
const VwExtraTable* VHExtraTable();

// An item's default handling of a notification: OK and Cancel end a modal dialog with their
// number; then the dialog's notification procedure hears of it.
void AdmHostItemDefaultNotify(AdmItem item, AdmNotifier notifier);

// Destroys every floating dialog of the dialog manager as the plug-in's own close would: its
// destroy procedure runs, then its window goes. The viewer's window calls it when it closes, so
// no plug-in window outlives the program's main window.
void VHAdmDestroyFloatingDialogs();

// Suites acquired and not yet released (every name and version together).
int32_t VHAdmSuitesHeld();
// Dialog records alive (modal runs and floating dialogs).
int32_t VHAdmLiveDialogs();
// "ASExtra" text objects made and destroyed so far.
int32_t VHTextObjectsMade();
int32_t VHTextObjectsDestroyed();
// The dialog manager's current resource module and host window.
void* VHAdmResourceModule();
void* VHAdmHostWindow();
// What stands for the viewer's main window (the front window without a floating one).
void* VHMainWindowRef();
// Windows registered with the "Win" table as floating dialogs, oldest first.
const std::vector<void*>& VHRegisteredWindows();
// Registrations for a notification.
int32_t VHRegistrationCount(int32_t selector);
