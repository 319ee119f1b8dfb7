// The automation object: the dual interface IVORNQuorvex over the splitting engine, the
// connection-point container with its one connection point, and the two modes.
#pragma once

#include <atomic>

#include "apps/com/git_connection_point.h"
#include "apps/com/quorvex_interface.h"

class CVORNQuorvex final : public IVORNQuorvex, public IConnectionPointContainer {
 public:
  // A new object with one reference; null when out of memory. Counts in the module lock.
  static CVORNQuorvex* Create();

  HRESULT QueryInterface(const IID& iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetTypeInfoCount(uint32_t* count) override;
  HRESULT GetTypeInfo(uint32_t index, LCID locale, void** typeInfo) override;
  HRESULT GetIDsOfNames(const IID& iid, const char16_t* const* names, uint32_t count,
                        LCID locale, DISPID* dispids) override;
  HRESULT Invoke(DISPID member, const IID& iid, LCID locale, uint16_t flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* exception, uint32_t* argError) override;

  HRESULT SplitByBookmarks(BSTR inputFile, BSTR outputFolder, int32_t lowestBookmarkLevel,
                           int32_t highestBookmarkLevel, int32_t* errorCode) override;
  HRESULT SplitByControlFile(BSTR inputFile, BSTR outputFolder, BSTR controlFile,
                             VARIANT_BOOL fullPath, int32_t* errorCode) override;
  HRESULT SplitByCoordFile(BSTR inputFile, BSTR outputFolder, BSTR coordinateFile,
                           int32_t* errorCode) override;
  HRESULT SplitByFileSize(BSTR inputFile, BSTR outputFolder, int32_t fileSize,
                          int32_t* errorCode) override;
  HRESULT SplitIntoSinglePages(BSTR inputFile, BSTR outputFolder, BSTR baseName,
                               int32_t* errorCode) override;
  HRESULT GetErrorMessage(int32_t errorCode, BSTR* errorMessage) override;
  HRESULT GetVersionNumber(BSTR* ret) override;
  HRESULT SetOverwriteMode(VARIANT_BOOL aOverwriteMode) override;
  HRESULT SetUpdateMode(VARIANT_BOOL aUpdateMode) override;

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override;

 private:
  CVORNQuorvex();
  ~CVORNQuorvex();

  GitConnectionPoint events_;
  std::atomic<ULONG> refs_{1};
  std::atomic<int32_t> overwriteMode_{0};
  std::atomic<int32_t> updateMode_{0};
};

// The output folder as the split methods use it: UTF-8, ending in '/' unless empty or already
// ending in '\' or '/'.
std::string QuorvexOutputFolder(const std::string& folder);
// The base name of the file-size split: folder, then the input's file name (after its last '\'
// or '/') with a ".pdf" ending (any case) cut at its last '.' and "_" appended.
std::string QuorvexFileSizeBase(const std::string& folder, const std::string& input);
