// The automation interface of the server, as its clients see it: the identifiers, the dual
// interface IVORNQuorvex (its methods in vtable order after IDispatch's) and the event
// interface, which is dispatch-only (a sink answers its identifier with an IDispatch).
#pragma once

#include "platform/com/com.h"

// The type library, class, dual interface and event interface identifiers. CLSID_VORNQuorvex and
// LIBID_VORNQUORVEXCOMLib are the ones registration writes into the class and TypeLib keys, so a
// change here must be registered again.
inline constexpr GUID LIBID_VORNQUORVEXCOMLib = {
    0xD65D73DD, 0xC781, 0x4A9E, {0x91, 0x78, 0x44, 0xBE, 0x9F, 0xD9, 0x4F, 0x15}};
inline constexpr GUID CLSID_VORNQuorvex = {
    0x81495F54, 0x0263, 0x47F1, {0xBF, 0x24, 0x03, 0x39, 0x3F, 0x20, 0xE4, 0x46}};
inline constexpr GUID IID_IVORNQuorvex = {
    0x60C40871, 0xC99D, 0x4144, {0x82, 0xBA, 0x47, 0x0A, 0xFA, 0x06, 0x07, 0xFF}};
inline constexpr GUID DIID__IVORNQuorvexEvents = {
    0x87FBB36A, 0x06BA, 0x4C17, {0x95, 0x6A, 0x89, 0x8A, 0xE7, 0x2D, 0x7B, 0x46}};

// The module keeps narrow copies of these two ProgIDs (kProgId, kIndependentProgId) for
// registration, and they must hold the same text as these.
inline constexpr const char16_t* kQuorvexProgId = u"VORNQuorvex.VORNQuorvex";
inline constexpr const char16_t* kQuorvexProgIdVersion = u"VORNQuorvex.VORNQuorvex.1";

// DISPIDs.
inline constexpr DISPID kDispSplitByBookmarks = 1;
inline constexpr DISPID kDispSplitByControlFile = 2;
inline constexpr DISPID kDispSplitByCoordFile = 3;
inline constexpr DISPID kDispSplitByFileSize = 4;
inline constexpr DISPID kDispSplitIntoSinglePages = 5;
inline constexpr DISPID kDispGetErrorMessage = 6;
// The numbering jumps from 6 to 8, so these values cannot be recomputed from method order.
inline constexpr DISPID kDispGetVersionNumber = 8;
inline constexpr DISPID kDispSetOverwriteMode = 9;
inline constexpr DISPID kDispSetUpdateMode = 10;
// This belongs to the event dispinterface. Dispatch identifiers are scoped per interface, so
// sharing the value 1 with kDispSplitByBookmarks causes no clash.
inline constexpr DISPID kDispAfterFinish = 1;

// The method order below is the binary layout clients call through, so methods may only be added
// at the end. The split methods return S_OK and report the engine's result through errorCode.
class IVORNQuorvex : public IDispatch {
 public:
  virtual HRESULT SplitByBookmarks(BSTR inputFile, BSTR outputFolder,
                                   int32_t lowestBookmarkLevel, int32_t highestBookmarkLevel,
                                   int32_t* errorCode) = 0;
  virtual HRESULT SplitByControlFile(BSTR inputFile, BSTR outputFolder, BSTR controlFile,
                                     VARIANT_BOOL fullPath, int32_t* errorCode) = 0;
  virtual HRESULT SplitByCoordFile(BSTR inputFile, BSTR outputFolder, BSTR coordinateFile,
                                   int32_t* errorCode) = 0;
  virtual HRESULT SplitByFileSize(BSTR inputFile, BSTR outputFolder, int32_t fileSize,
                                  int32_t* errorCode) = 0;
  virtual HRESULT SplitIntoSinglePages(BSTR inputFile, BSTR outputFolder, BSTR baseName,
                                       int32_t* errorCode) = 0;
  virtual HRESULT GetErrorMessage(int32_t errorCode, BSTR* errorMessage) = 0;
  virtual HRESULT GetVersionNumber(BSTR* ret) = 0;
  virtual HRESULT SetOverwriteMode(VARIANT_BOOL aOverwriteMode) = 0;
  virtual HRESULT SetUpdateMode(VARIANT_BOOL aUpdateMode) = 0;

 protected:
  // The destructor is protected and non-virtual, so nobody can delete through an interface
  // pointer; lifetime ends only through Release.
  ~IVORNQuorvex() = default;
};
