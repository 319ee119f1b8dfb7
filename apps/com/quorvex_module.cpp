/*
 * Implements the server module behind the exported entry points. A single static class factory
 * creates CVORNQuorvex objects. Registration writes, and unregistration deletes, the ProgID, CLSID
 * and TypeLib keys under the classes root. The instance hooks set process-wide engine state at
 * load and reap jobs at unload. Each object holds the module lock from construction to
 * destruction, and LockServer adds to the same count, so QuorvexCanUnloadNow reports S_OK only
 * when no object is alive and no LockServer lock is outstanding.
 */
#include "apps/com/quorvex_module.h"

#include <atomic>
#include <cstring>

#include "apps/com/quorvex_interface.h"
#include "apps/com/quorvex_object.h"
#include "engine/job/split_job_table.h"
#include "engine/version/module_version.h"
#include "engine/worker/job_worker.h"
#include "pdflib/errors/report.h"
#include "platform/registry/registry.h"

namespace {

class ClassFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown) && !(iid == IID_IClassFactory)) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  // The factory is made once and kept; references to it do not count in the lock.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // Create returns the object with one reference. QueryInterface adds a second on success, and
    // Release then drops the creation reference, so the caller ends up holding the only one. If
    // QueryInterface fails, the count falls to zero and the object is deleted.
    CVORNQuorvex* made = CVORNQuorvex::Create();
    if (made == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
  }
  HRESULT LockServer(int32_t lock) override {
    // Any nonzero value locks; zero unlocks.
    if (lock != 0) ComModuleLock();
    else ComModuleUnlock();
    return S_OK;
  }
};

ClassFactory& Factory() {
  static ClassFactory factory;  // made once, thread-safely
  return factory;
}

constexpr const char* kClassName = "VORNQuorvex Class";
constexpr const char* kProgId = "VORNQuorvex.VORNQuorvex.1";
constexpr const char* kIndependentProgId = "VORNQuorvex.VORNQuorvex";
constexpr const char* kTypeLibHelp = "VORN Quorvex COM 1.0 Type Library";

bool SetText(const std::string& path, const std::string& name, const std::string& text) {
  RegKey key;
  if (RegCreateKey(RegRoot::kClassesRoot, path, &key) != kRegOk) return false;
  // The value is written as text.size() bytes of the string's data.
  return RegSetValue(key, name, kRegSz, text.data(), text.size()) == kRegOk;
}

bool CreateEmpty(const std::string& path) {
  RegKey key;
  return RegCreateKey(RegRoot::kClassesRoot, path, &key) == kRegOk;
}

std::string ClassKey() { return "CLSID\\" + GuidToString(CLSID_VORNQuorvex); }
std::string TypeLibKey() { return "TypeLib\\" + GuidToString(LIBID_VORNQUORVEXCOMLib); }

// Deletes a key with its subtree; a key that is not there is already gone.
bool Remove(const std::string& path) {
  const int32_t result = RegDeleteTree(RegRoot::kClassesRoot, path);
  return result == kRegOk || result == kRegNotFound;
}

}  // namespace

HRESULT QuorvexCanUnloadNow() { return ComModuleLockCount() == 0 ? S_OK : S_FALSE; }

HRESULT QuorvexGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!(clsid == CLSID_VORNQuorvex)) return CLASS_E_CLASSNOTAVAILABLE;
  return Factory().QueryInterface(iid, object);
}

HRESULT QuorvexRegister(const std::string& modulePath) {
  const std::string clsid = GuidToString(CLSID_VORNQuorvex);
  const std::string classKey = ClassKey();
  // The && chain stops at the first failed write and leaves the keys already written in place. The
  // TypeLib keys are only attempted once every class key has succeeded.
  const bool classes =
      SetText(kProgId, "", kClassName) && SetText(std::string(kProgId) + "\\CLSID", "", clsid) &&
      SetText(kIndependentProgId, "", kClassName) &&
      SetText(std::string(kIndependentProgId) + "\\CLSID", "", clsid) &&
      SetText(std::string(kIndependentProgId) + "\\CurVer", "", kProgId) &&
      SetText(classKey, "", kClassName) && SetText(classKey + "\\ProgID", "", kProgId) &&
      SetText(classKey + "\\VersionIndependentProgID", "", kIndependentProgId) &&
      CreateEmpty(classKey + "\\Programmable") &&
      SetText(classKey + "\\InprocServer32", "", modulePath) &&
      SetText(classKey + "\\InprocServer32", "ThreadingModel", "Apartment") &&
      SetText(classKey + "\\TypeLib", "", GuidToString(LIBID_VORNQUORVEXCOMLib));
  if (!classes) return SELFREG_E_CLASS;
  const std::string version = TypeLibKey() + "\\1.0";
  const bool typeLib = SetText(version, "", kTypeLibHelp) &&
                       SetText(version + "\\0\\linux", "", modulePath) &&
                       SetText(version + "\\FLAGS", "", "0");
  return typeLib ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT QuorvexUnregister() {
  // Remove counts a missing key as success, so unregistering twice, or after a partial
  // registration, still returns S_OK. Each call deletes the whole subtree, e.g. everything below
  // CLSID\{class GUID}.
  const bool classes = Remove(kProgId) && Remove(kIndependentProgId) && Remove(ClassKey());
  if (!classes) return SELFREG_E_CLASS;
  return Remove(TypeLibKey()) ? S_OK : SELFREG_E_TYPELIB;
}

void QuorvexInitInstance() {
  // These process-wide settings are made when the library loads, before any object can be created.
  gSilentMode.store(1);
  SplitJobSetStartsWait(1);
  ModuleVersionSetFromBuild();
}

// Runs when the library unloads.
void QuorvexExitInstance() { SplitJobTableReap(); }
