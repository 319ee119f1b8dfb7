/*
 * Implements the automation object. Each split method narrows its BSTR arguments to UTF-8, reads
 * the overwrite and update modes once, and runs the engine's start function through RunSplit under
 * one process-wide mutex. The engine's error number comes back through errorCode, and the HRESULT
 * is S_OK unless errorCode is null. GetIDsOfNames and Invoke pass late-bound calls to a dispatch
 * table, together with this object's IVORNQuorvex pointer. The single member events_ serves as the
 * connection point for the event interface. Two path helpers build the output folder and the
 * file-size base name that the split methods hand to the engine.
 */
#include "apps/com/quorvex_object.h"

#include <mutex>
#include <new>
#include <string>

#include "apps/com/quorvex_dispatch.h"
#include "core/error_numbers.h"
#include "engine/split/bookmarks.h"
#include "engine/split/control_file.h"
#include "engine/split/coordinate_file.h"
#include "engine/split/file_size.h"
#include "engine/split/split_pages.h"
#include "engine/version/module_version.h"
#include "pdflib/errors/report.h"
#include "pdflib/memory/mm.h"
#include "platform/text/utf8.h"

namespace {

// The memory tracker, the job table and the first error code are process-wide and unlocked:
// one split at a time in this module, whichever object or thread asks.
std::mutex gSplitLock;

// A BSTR argument as UTF-8; false when it holds a zero unit (it would be cut short).
bool Narrow(BSTR text, std::string* out) {
  const uint32_t units = SysStringLen(text);
  for (uint32_t i = 0; i < units; ++i) {
    // The engine receives c_str(), where an embedded zero would end the name early, so "a.pdf",
    // zero, "x" would open "a.pdf". Such input is refused instead.
    if (text[i] == u'\0') return false;
  }
  *out = PlatformUtf16ToUtf8(std::u16string_view(text != nullptr ? text : u"", units));
  return true;
}

HRESULT MakeBstr(const std::string& text, BSTR* out) {
  const std::u16string wide = PlatformUtf8ToUtf16(text);
  *out = SysAllocStringLen(wide.data(), static_cast<uint32_t>(wide.size()));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

template <typename Start>
HRESULT RunSplit(int32_t* errorCode, Start start) {
  if (errorCode == nullptr) return E_POINTER;
  *errorCode = 0;
  // The lock covers both MMLeakInit and the entire start call, so a second split from any object
  // waits until the first one returns.
  std::lock_guard<std::mutex> hold(gSplitLock);
  MMLeakInit();
  *errorCode = static_cast<int32_t>(start());
  return S_OK;
}

}  // namespace

std::string QuorvexOutputFolder(const std::string& folder) {
  // Examples: "" stays "", "out" becomes "out/", and "out\" or "out/" stay as they are.
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder;
  return folder + "/";
}

std::string QuorvexFileSizeBase(const std::string& folder, const std::string& input) {
  // Trace: "/in/Report.PDF" gives the name "Report.PDF". Its tail lowercases to ".pdf", so the
  // name becomes "Report_". "a.b.pdf" becomes "a.b_", because rfind cuts at the last dot, and
  // "data.txt" is left unchanged. Only ASCII A–Z are lowercased.
  const size_t cut = input.find_last_of("\\/");
  std::string name = cut == std::string::npos ? input : input.substr(cut + 1);
  if (name.size() >= 4) {
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    if (tail == ".pdf") name = name.substr(0, name.rfind('.')) + "_";
  }
  return folder + name;
}

// nothrow new gives null on allocation failure, which the factory turns into E_OUTOFMEMORY.
CVORNQuorvex* CVORNQuorvex::Create() { return new (std::nothrow) CVORNQuorvex(); }

// Every live object holds one module lock until its destructor runs, which keeps
// QuorvexCanUnloadNow at S_FALSE.
CVORNQuorvex::CVORNQuorvex() : events_(static_cast<IVORNQuorvex*>(this)) { ComModuleLock(); }

CVORNQuorvex::~CVORNQuorvex() { ComModuleUnlock(); }

HRESULT CVORNQuorvex::QueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // IUnknown and IDispatch are answered with the same IVORNQuorvex base pointer, so every query
  // for IUnknown yields one identity.
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IVORNQuorvex) {
    *object = static_cast<IVORNQuorvex*>(this);
  } else if (iid == IID_IConnectionPointContainer) {
    *object = static_cast<IConnectionPointContainer*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CVORNQuorvex::AddRef() { return ++refs_; }

ULONG CVORNQuorvex::Release() {
  const ULONG left = --refs_;
  // The count is read from the decrement's result, not from refs_ afterwards, so exactly one
  // caller sees zero and deletes.
  if (left == 0) delete this;
  return left;
}

HRESULT CVORNQuorvex::GetTypeInfoCount(uint32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CVORNQuorvex::GetTypeInfo(uint32_t, LCID, void** typeInfo) {
  if (typeInfo != nullptr) *typeInfo = nullptr;
  return E_NOTIMPL;
}

HRESULT CVORNQuorvex::GetIDsOfNames(const IID& iid, const char16_t* const* names, uint32_t count,
                                    LCID, DISPID* dispids) {
  // IDispatch requires IID_NULL here, and any other IID is rejected.
  if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  return DispTableGetIDsOfNames(QuorvexDispatchTable(), names, count, dispids);
}

HRESULT CVORNQuorvex::Invoke(DISPID member, const IID& iid, LCID, uint16_t flags,
                             DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                             uint32_t* argError) {
  if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  return DispTableInvoke(QuorvexDispatchTable(), static_cast<IVORNQuorvex*>(this), member, flags,
                         params, result, argError);
}

HRESULT CVORNQuorvex::SplitByBookmarks(BSTR inputFile, BSTR outputFolder, int32_t lowest,
                                       int32_t highest, int32_t* errorCode) {
  std::string input, folder;
  // A failed narrowing does not return early. It becomes kErrBadFilename inside RunSplit, so the
  // caller gets S_OK together with that error code. The && also stops narrowing the later
  // arguments.
  const bool whole = Narrow(inputFile, &input) && Narrow(outputFolder, &folder);
  // The modes are read before the lock is taken, so a Set call made while a split is waiting or
  // running only affects later splits.
  const uint32_t overwrite = static_cast<uint32_t>(overwriteMode_.load());
  const uint32_t update = static_cast<uint32_t>(updateMode_.load());
  return RunSplit(errorCode, [&]() -> ErrorNumber {
    if (!whole) return kErrBadFilename;
    return SplitByBookmarkStart(nullptr, nullptr, input.c_str(),
                                QuorvexOutputFolder(folder).c_str(), lowest, highest, 1,
                                overwrite, update);
  });
}

HRESULT CVORNQuorvex::SplitByControlFile(BSTR inputFile, BSTR outputFolder, BSTR controlFile,
                                         VARIANT_BOOL fullPath, int32_t* errorCode) {
  std::string input, folder, control;
  const bool whole =
      Narrow(inputFile, &input) && Narrow(outputFolder, &folder) && Narrow(controlFile, &control);
  const uint32_t update = static_cast<uint32_t>(updateMode_.load());
  return RunSplit(errorCode, [&]() -> ErrorNumber {
    if (!whole) return kErrBadFilename;
    // With fullPath nonzero, the target folder passed is empty and outputFolder is not used.
    const std::string target = fullPath != 0 ? std::string() : QuorvexOutputFolder(folder);
    // overwriteMode_ is not read in this method, so SetOverwriteMode has no bearing on
    // control-file splits.
    return SplitByControlFileStart(nullptr, nullptr, input.c_str(), 0, control.c_str(),
                                   target.c_str(), 1, 1, update);
  });
}

HRESULT CVORNQuorvex::SplitByCoordFile(BSTR inputFile, BSTR outputFolder, BSTR coordinateFile,
                                       int32_t* errorCode) {
  std::string input, folder, coordinates;
  const bool whole = Narrow(inputFile, &input) && Narrow(outputFolder, &folder) &&
                     Narrow(coordinateFile, &coordinates);
  const uint32_t overwrite = static_cast<uint32_t>(overwriteMode_.load());
  const uint32_t update = static_cast<uint32_t>(updateMode_.load());
  return RunSplit(errorCode, [&]() -> ErrorNumber {
    if (!whole) return kErrBadFilename;
    return SplitByCoordinateFileStart(nullptr, nullptr, input.c_str(), 0, coordinates.c_str(),
                                      QuorvexOutputFolder(folder).c_str(), 0, 0, 0, 1, overwrite,
                                      update);
  });
}

HRESULT CVORNQuorvex::SplitByFileSize(BSTR inputFile, BSTR outputFolder, int32_t fileSize,
                                      int32_t* errorCode) {
  std::string input, folder;
  const bool whole = Narrow(inputFile, &input) && Narrow(outputFolder, &folder);
  const uint32_t overwrite = static_cast<uint32_t>(overwriteMode_.load());
  const uint32_t update = static_cast<uint32_t>(updateMode_.load());
  return RunSplit(errorCode, [&]() -> ErrorNumber {
    if (!whole) return kErrBadFilename;
    // Example: folder "out" and input "/in/a.pdf" give the base "out/a_".
    const std::string base = QuorvexFileSizeBase(QuorvexOutputFolder(folder), input);
    return SplitByFileSizeStart(nullptr, nullptr, input.c_str(), base.c_str(), 0, fileSize, 1,
                                overwrite, update);
  });
}

HRESULT CVORNQuorvex::SplitIntoSinglePages(BSTR inputFile, BSTR outputFolder, BSTR baseName,
                                           int32_t* errorCode) {
  std::string input, folder, base;
  const bool whole =
      Narrow(inputFile, &input) && Narrow(outputFolder, &folder) && Narrow(baseName, &base);
  const uint32_t overwrite = static_cast<uint32_t>(overwriteMode_.load());
  const uint32_t update = static_cast<uint32_t>(updateMode_.load());
  return RunSplit(errorCode, [&]() -> ErrorNumber {
    if (!whole) return kErrBadFilename;
    // Example: folder "out" and base name "page" give the prefix "out/page".
    const std::string prefix = QuorvexOutputFolder(folder) + base;
    return SplitIntoPagesStart(nullptr, nullptr, prefix.c_str(), input.c_str(), 0, 1, 1, 1,
                               overwrite, update);
  });
}

HRESULT CVORNQuorvex::GetErrorMessage(int32_t errorCode, BSTR* errorMessage) {
  if (errorMessage == nullptr) return E_POINTER;
  // The zeroed buffer yields an empty message if GetErrorText writes nothing.
  char text[128] = {};
  GetErrorText(static_cast<ErrorNumber>(errorCode), text);
  return MakeBstr(text, errorMessage);
}

HRESULT CVORNQuorvex::GetVersionNumber(BSTR* ret) {
  if (ret == nullptr) return E_POINTER;
  return MakeBstr(FormatModuleVersionString(kVersionStyleRevision), ret);
}

HRESULT CVORNQuorvex::SetOverwriteMode(VARIANT_BOOL aOverwriteMode) {
  // The raw VARIANT_BOOL is stored, so VARIANT_TRUE (-1) reaches the engine as 0xFFFFFFFF after
  // the uint32_t cast. Update mode, by contrast, is stored as 1 or 0.
  overwriteMode_.store(aOverwriteMode);
  return S_OK;
}

HRESULT CVORNQuorvex::SetUpdateMode(VARIANT_BOOL aUpdateMode) {
  // Only VARIANT_TRUE turns update mode on; any other nonzero value counts as off.
  updateMode_.store(aUpdateMode == VARIANT_TRUE ? 1 : 0);
  return S_OK;
}

HRESULT CVORNQuorvex::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (points == nullptr) return E_POINTER;
  IConnectionPoint* only = &events_;
  *points = ComNewConnectionPointEnumerator(&only, 1);
  return *points == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT CVORNQuorvex::FindConnectionPoint(const IID& iid, IConnectionPoint** point) {
  if (point == nullptr) return E_POINTER;
  *point = nullptr;
  // Only the event dispinterface has a connection point. The reference added to events_ is the one
  // the caller will release.
  if (!(iid == DIID__IVORNQuorvexEvents)) return CONNECT_E_NOCONNECTION;
  events_.AddRef();
  *point = &events_;
  return S_OK;
}
