// Creation of registered classes and registration of servers, over the file-backed registry's
// class keys (HKCR). A server is a shared library with the four entry points DllGetClassObject,
// DllCanUnloadNow, DllRegisterServer and DllUnregisterServer; only an absolute path is loaded.
#pragma once

#include <string>

#include "platform/com/com.h"

inline constexpr uint32_t CLSCTX_INPROC_SERVER = 1;

// The class identifier of a ProgID ("A.B" or "A.B.1"), read from HKCR\<ProgID>\CLSID; a text
// in braces is taken as the identifier itself. CO_E_CLASSSTRING for an unknown ProgID.
HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsidOut);

// HKCR\CLSID\{clsid}\InprocServer32 loaded (dlopen, RTLD_NOW | RTLD_LOCAL), its class factory
// asked for the object. REGDB_E_CLASSNOTREG for an unknown class or a missing path, or one that
// is not absolute; CO_E_DLLNOTFOUND when it does not load, CO_E_ERRORINDLL without the entry
// point; CLASS_E_NOAGGREGATION for an outer object. Loads nothing on a failure before loading.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid,
                         void** object);
HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, const IID& iid, void** object);

// Asks each library loaded here whether it can be unloaded (DllCanUnloadNow) and unloads those
// that say S_OK.
void CoFreeUnusedLibraries();
// How many server libraries this process holds loaded through this layer.
int ComLoadedLibraryCount();

// The ProgID (or a class identifier in braces) created and asked for IDispatch.
HRESULT ComCreateObjectByProgID(const std::u16string& progId, IDispatch** dispatch);

// Late-bound call by name with no named arguments; args in declaration order. result may be
// null.
HRESULT ComInvokeByName(IDispatch* object, const char16_t* name, uint16_t flags,
                        const VARIANT* args, uint32_t count, VARIANT* result,
                        uint32_t* argError = nullptr);

// Loads the server at path (which must be absolute) and calls DllRegisterServer, or
// DllUnregisterServer when unregister is set; then unloads it when it agrees. errorOut gets a
// line of text on failure.
HRESULT ComRegisterServerFile(const std::string& path, bool unregister, std::string* errorOut);
