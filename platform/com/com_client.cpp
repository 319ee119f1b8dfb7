/*
 * Resolves ProgIDs and class identifiers through the registry's class keys, loads in-process
 * server libraries with dlopen, and calls their exported entry points. CLSIDFromProgID turns a
 * name into a CLSID. CoGetClassObject then reads that class's InprocServer32 path, loads the
 * library once through LoadServer and asks DllGetClassObject for a factory, and CoCreateInstance
 * has that factory make the object. The process-wide table gLoaded, guarded by gLoadedLock, keeps
 * each loaded library by path until CoFreeUnusedLibraries sees its DllCanUnloadNow return S_OK.
 * ComRegisterServerFile loads a library on its own, outside that table.
 */
#include "platform/com/com_client.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/text/utf8.h"

namespace {

using GetClassObjectProc = HRESULT (*)(const CLSID&, const IID&, void**);
using CanUnloadProc = HRESULT (*)();
using RegisterProc = HRESULT (*)();

// A library kept loaded under its path. canUnload is null when the library exports no
// DllCanUnloadNow, and CoFreeUnusedLibraries then never frees it.
struct LoadedServer {
  void* handle;
  CanUnloadProc canUnload;
};

std::mutex gLoadedLock;
std::map<std::string, LoadedServer> gLoaded;

bool ReadDefaultText(const std::string& path, std::string* textOut) {
  RegKey key;
  if (RegOpenKey(RegRoot::kClassesRoot, path, &key) != kRegOk) return false;
  RegValue value;
  if (RegQueryValue(key, "", &value) != kRegOk || value.type != kRegSz) return false;
  // Registry string data may end in NUL terminators, which are stripped so the text parses as a
  // GUID or path: the bytes "/a.so\0" give "/a.so".
  std::string text(value.data.begin(), value.data.end());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  *textOut = text;
  return true;
}

// The library at path, loaded once and kept in the table.
HRESULT LoadServer(const std::string& path, void** handleOut) {
  // The lock is held across both the lookup and dlopen, so two threads asking for the same path
  // cannot both insert an entry.
  std::lock_guard<std::mutex> hold(gLoadedLock);
  auto found = gLoaded.find(path);
  if (found != gLoaded.end()) {
    *handleOut = found->second.handle;
    return S_OK;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return CO_E_DLLNOTFOUND;
  auto canUnload = reinterpret_cast<CanUnloadProc>(dlsym(handle, "DllCanUnloadNow"));
  // A library without DllGetClassObject cannot serve classes, so it is closed and not recorded.
  // DllCanUnloadNow is optional.
  if (dlsym(handle, "DllGetClassObject") == nullptr) {
    dlclose(handle);
    return CO_E_ERRORINDLL;
  }
  gLoaded[path] = LoadedServer{handle, canUnload};
  *handleOut = handle;
  return S_OK;
}

}  // namespace

HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsidOut) {
  if (progId == nullptr || clsidOut == nullptr) return E_INVALIDARG;
  const std::string name = PlatformUtf16ToUtf8(progId);
  // A text that already parses as a GUID is taken as the identifier, with no registry lookup.
  if (GuidFromString(name, clsidOut)) return S_OK;
  // A ProgID is a key name: no separators, nothing empty.
  if (name.empty() || name.find('\\') != std::string::npos) return CO_E_CLASSSTRING;
  std::string text;
  if (!ReadDefaultText(name + "\\CLSID", &text)) return CO_E_CLASSSTRING;
  if (!GuidFromString(text, clsidOut)) return CO_E_CLASSSTRING;
  return S_OK;
}

HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Only in-process servers are supported, so a context without that bit is reported as an
  // unregistered class.
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  std::string path;
  // Only an absolute path is accepted, so the library is never looked up through dlopen's search
  // rules.
  if (!ReadDefaultText("CLSID\\" + GuidToString(clsid) + "\\InprocServer32", &path) ||
      path.empty() || path[0] != '/') {
    return REGDB_E_CLASSNOTREG;
  }
  void* handle = nullptr;
  const HRESULT loaded = LoadServer(path, &handle);
  if (Failed(loaded)) return loaded;
  // The table stores only DllCanUnloadNow, so the factory entry point is looked up again on the
  // handle.
  auto getClassObject = reinterpret_cast<GetClassObjectProc>(dlsym(handle, "DllGetClassObject"));
  if (getClassObject == nullptr) return CO_E_ERRORINDLL;
  return getClassObject(clsid, iid, object);
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid,
                         void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Aggregation is refused before any registry read or library load.
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
  if (Failed(hr)) return hr;
  hr = factory->CreateInstance(nullptr, iid, object);
  // The factory reference obtained from CoGetClassObject is released whether or not CreateInstance
  // succeeded.
  factory->Release();
  return hr;
}

void CoFreeUnusedLibraries() {
  std::lock_guard<std::mutex> hold(gLoadedLock);
  for (auto it = gLoaded.begin(); it != gLoaded.end();) {
    // A library is unloaded only when it exports DllCanUnloadNow and that call returns S_OK. erase
    // returns the next iterator, so the loop stays valid while it removes entries.
    if (it->second.canUnload != nullptr && it->second.canUnload() == S_OK) {
      dlclose(it->second.handle);
      it = gLoaded.erase(it);
    } else {
      ++it;
    }
  }
}

int ComLoadedLibraryCount() {
  std::lock_guard<std::mutex> hold(gLoadedLock);
  return static_cast<int>(gLoaded.size());
}

HRESULT ComCreateObjectByProgID(const std::u16string& progId, IDispatch** dispatch) {
  if (dispatch == nullptr) return E_POINTER;
  *dispatch = nullptr;
  CLSID clsid;
  const HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
  if (Failed(hr)) return hr;
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(dispatch));
}

HRESULT ComInvokeByName(IDispatch* object, const char16_t* name, uint16_t flags,
                        const VARIANT* args, uint32_t count, VARIANT* result,
                        uint32_t* argError) {
  if (object == nullptr) return E_POINTER;
  DISPID id = 0;
  const char16_t* names[] = {name};
  // Only the member name is resolved, one name giving one DISPID.
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (Failed(hr)) return hr;
  // IDispatch takes arguments last-first, so the caller's declaration-order array is copied
  // reversed: args {a, b, c} become rgvarg {c, b, a}.
  std::vector<VARIANT> reversed(count);
  for (uint32_t i = 0; i < count; ++i) reversed[i] = args[count - 1 - i];
  // rgvarg is null when there are no arguments, and there are never any named arguments.
  DISPPARAMS params{count > 0 ? reversed.data() : nullptr, nullptr, count, 0};
  return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr,
                        argError);
}

HRESULT ComRegisterServerFile(const std::string& path, bool unregister, std::string* errorOut) {
  if (path.empty() || path[0] != '/') {
    if (errorOut != nullptr) *errorOut = "not an absolute path: " + path;
    return E_INVALIDARG;
  }
  // This load goes straight through dlopen, not through gLoaded, so it never counts in
  // ComLoadedLibraryCount.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (errorOut != nullptr) *errorOut = dlerror();
    return CO_E_DLLNOTFOUND;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto proc = reinterpret_cast<RegisterProc>(dlsym(handle, entry));
  if (proc == nullptr) {
    if (errorOut != nullptr) *errorOut = std::string("no entry point ") + entry;
    dlclose(handle);
    return CO_E_ERRORINDLL;
  }
  const HRESULT hr = proc();
  auto canUnload = reinterpret_cast<CanUnloadProc>(dlsym(handle, "DllCanUnloadNow"));
  // The library stays loaded when it exports DllCanUnloadNow and that call declines. When the
  // export is missing, the library is closed.
  if (canUnload == nullptr || canUnload() == S_OK) dlclose(handle);
  // errorOut is written only on failure paths; a success leaves it untouched.
  if (Failed(hr) && errorOut != nullptr) *errorOut = std::string(entry) + " failed";
  return hr;
}
