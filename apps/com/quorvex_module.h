// The server module: its class factory, its registration into HKCR and the bodies of its four
// entry points (server_entry.cpp exports them from the shared library).
#pragma once

#include <string>

#include "platform/com/com.h"

HRESULT QuorvexCanUnloadNow();
HRESULT QuorvexGetClassObject(const CLSID& clsid, const IID& iid, void** object);
// Writes the class keys and the type library's keys with modulePath as the server's file;
// unregistering removes all of them (the CLSID and TypeLib keys themselves stay).
HRESULT QuorvexRegister(const std::string& modulePath);
HRESULT QuorvexUnregister();

// Application start and end of the module: silent, starts wait, the version set; the end
// frees the finished jobs.
void QuorvexInitInstance();
void QuorvexExitInstance();
