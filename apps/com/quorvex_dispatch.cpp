/*
 * Builds the compiled-in dispatch tables for IVORNQuorvex and its event interface. Each DispMethod
 * row gives a name, a dispatch id, a running index, the parameter kinds and their count, the
 * result kind, and a lambda. The lambda unpacks the VARIANT arguments, reading a[0] as the first
 * parameter, calls the interface method, and turns its out parameter into the result through
 * WithCode or WithText. The two accessors return references to these namespace-scope constants.
 */
#include "apps/com/quorvex_dispatch.h"

#include "apps/com/quorvex_interface.h"

namespace {

using K = DispKind;

// Each lambda's void* must point to an IVORNQuorvex object.
IVORNQuorvex* Self(void* self) { return static_cast<IVORNQuorvex*>(self); }

// Stores an [out, retval] long.
// The out values are passed by address: they are read only once the call has run.
HRESULT WithCode(HRESULT hr, const int32_t* code, VARIANT* result) {
  // On failure the result VARIANT is left as it came in.
  if (Succeeded(hr)) {
    result->vt = VT_I4;
    result->lVal = *code;
  }
  return hr;
}

HRESULT WithText(HRESULT hr, BSTR* text, VARIANT* result) {
  if (Succeeded(hr)) {
    result->vt = VT_BSTR;
    result->bstrVal = *text;
  } else {
    // A string set before a failure is freed so it does not leak. text starts as nullptr, which
    // SysFreeString accepts.
    SysFreeString(*text);
  }
  return hr;
}

// Kinds are listed in argument order. Each row's count must equal its array's length, for example
// 4 for kBookmarkParams.
constexpr K kBookmarkParams[] = {K::kBstr, K::kBstr, K::kInt32, K::kInt32};
constexpr K kControlParams[] = {K::kBstr, K::kBstr, K::kBstr, K::kBool};
constexpr K kCoordParams[] = {K::kBstr, K::kBstr, K::kBstr};
constexpr K kSizeParams[] = {K::kBstr, K::kBstr, K::kInt32};
constexpr K kPagesParams[] = {K::kBstr, K::kBstr, K::kBstr};
constexpr K kLongParam[] = {K::kInt32};
constexpr K kBoolParam[] = {K::kBool};

// The third field runs from 0 to 8 in row order.
const DispMethod kMethods[] = {
    {"SplitByBookmarks", kDispSplitByBookmarks, 0, kBookmarkParams, 4, K::kInt32,
     [](void* s, const VARIANT* a, VARIANT* r) {
       int32_t code = 0;
       return WithCode(Self(s)->SplitByBookmarks(a[0].bstrVal, a[1].bstrVal, a[2].lVal,
                                                 a[3].lVal, &code),
                       &code, r);
     }},
    {"SplitByControlFile", kDispSplitByControlFile, 1, kControlParams, 4, K::kInt32,
     [](void* s, const VARIANT* a, VARIANT* r) {
       int32_t code = 0;
       return WithCode(Self(s)->SplitByControlFile(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal,
                                                   a[3].boolVal, &code),
                       &code, r);
     }},
    {"SplitByCoordFile", kDispSplitByCoordFile, 2, kCoordParams, 3, K::kInt32,
     [](void* s, const VARIANT* a, VARIANT* r) {
       int32_t code = 0;
       return WithCode(
           Self(s)->SplitByCoordFile(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal, &code), &code, r);
     }},
    {"SplitByFileSize", kDispSplitByFileSize, 3, kSizeParams, 3, K::kInt32,
     [](void* s, const VARIANT* a, VARIANT* r) {
       int32_t code = 0;
       return WithCode(Self(s)->SplitByFileSize(a[0].bstrVal, a[1].bstrVal, a[2].lVal, &code),
                       &code, r);
     }},
    {"SplitIntoSinglePages", kDispSplitIntoSinglePages, 4, kPagesParams, 3, K::kInt32,
     [](void* s, const VARIANT* a, VARIANT* r) {
       int32_t code = 0;
       return WithCode(
           Self(s)->SplitIntoSinglePages(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal, &code), &code,
           r);
     }},
    {"GetErrorMessage", kDispGetErrorMessage, 5, kLongParam, 1, K::kBstr,
     [](void* s, const VARIANT* a, VARIANT* r) {
       BSTR text = nullptr;
       return WithText(Self(s)->GetErrorMessage(a[0].lVal, &text), &text, r);
     }},
    {"GetVersionNumber", kDispGetVersionNumber, 6, nullptr, 0, K::kBstr,
     [](void* s, const VARIANT*, VARIANT* r) {
       // With no parameters the row has null kinds and count 0, and the argument pointer is
       // unused.
       BSTR text = nullptr;
       return WithText(Self(s)->GetVersionNumber(&text), &text, r);
     }},
    {"SetOverwriteMode", kDispSetOverwriteMode, 7, kBoolParam, 1, K::kNone,
     [](void* s, const VARIANT* a, VARIANT*) { return Self(s)->SetOverwriteMode(a[0].boolVal); }},
    {"SetUpdateMode", kDispSetUpdateMode, 8, kBoolParam, 1, K::kNone,
     [](void* s, const VARIANT* a, VARIANT*) { return Self(s)->SetUpdateMode(a[0].boolVal); }},
};

// The event interface is dispatch-only: its table names it; sinks implement Invoke.
constexpr K kAfterFinishParams[] = {K::kInt32};
const DispMethod kEventMethods[] = {
    {"AfterFinish", kDispAfterFinish, 0, kAfterFinishParams, 1, K::kNone,
     [](void*, const VARIANT*, VARIANT*) { return E_NOTIMPL; }},
};

// The method count is taken from the array. kEventTable's count is written as 1, matching its
// single row.
const DispInterface kTable{"IVORNQuorvex", &IID_IVORNQuorvex, kMethods,
                           sizeof kMethods / sizeof kMethods[0]};
const DispInterface kEventTable{"_IVORNQuorvexEvents", &DIID__IVORNQuorvexEvents, kEventMethods,
                                1};

}  // namespace

const DispInterface& QuorvexDispatchTable() { return kTable; }
const DispInterface& QuorvexEventsDispatchTable() { return kEventTable; }
