/*
 * Implements IDispatch name lookup and invocation over a static DispInterface table.
 * DispTableGetIDsOfNames matches only the member name, ignoring ASCII case. DispTableInvoke finds
 * the method by DISPID and checks the flags and argument count. It then coerces each argument with
 * VariantChangeType into a local array in declaration order, calls the method's call function, and
 * clears the coerced copies.
 */
#include "platform/com/dispatch_table.h"

#include <vector>

namespace {

bool SameNameNoCase(const char* a, const char16_t* b) {
  for (;; ++a, ++b) {
    // Only ASCII letters are folded; bytes above 0x7F are compared as raw code units.
    char16_t x = static_cast<unsigned char>(*a);
    char16_t y = *b;
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
    if (x == u'\0') return true;
  }
}

VARTYPE VarTypeOf(DispKind kind) {
  switch (kind) {
    case DispKind::kBstr: return VT_BSTR;
    case DispKind::kInt32: return VT_I4;
    case DispKind::kBool: return VT_BOOL;
    case DispKind::kNone: break;
  }
  return VT_EMPTY;
}

}  // namespace

HRESULT DispTableGetIDsOfNames(const DispInterface& table, const char16_t* const* names,
                               uint32_t count, DISPID* dispids) {
  if (names == nullptr || dispids == nullptr) return E_POINTER;
  if (count == 0) return S_OK;
  HRESULT hr = S_OK;
  dispids[0] = DISPID_UNKNOWN;
  if (names[0] != nullptr) {
    for (size_t i = 0; i < table.count; ++i) {
      if (SameNameNoCase(table.methods[i].name, names[0])) {
        dispids[0] = table.methods[i].dispid;
        break;
      }
    }
  }
  if (dispids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  // Parameter names are never resolved, so any count above 1 gives DISP_E_UNKNOWNNAME even when
  // the member is found.
  for (uint32_t i = 1; i < count; ++i) {
    dispids[i] = DISPID_UNKNOWN;
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT DispTableInvoke(const DispInterface& table, void* self, DISPID member, uint16_t flags,
                        DISPPARAMS* params, VARIANT* result, uint32_t* argError) {
  const DispMethod* method = nullptr;
  for (size_t i = 0; i < table.count; ++i) {
    // The loop has no break, so with duplicate DISPIDs the last entry wins.
    if (table.methods[i].dispid == member) method = &table.methods[i];
  }
  if (method == nullptr) return DISP_E_MEMBERNOTFOUND;
  // The flags must include METHOD or PROPERTYGET and nothing else, so DISPATCH_PROPERTYPUT is
  // refused.
  if ((flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) == 0 ||
      (flags & ~(DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0) {
    return DISP_E_MEMBERNOTFOUND;
  }
  static DISPPARAMS noArguments{nullptr, nullptr, 0, 0};
  if (params == nullptr) params = &noArguments;
  if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  if (params->cArgs != method->paramCount) return DISP_E_BADPARAMCOUNT;
  if (params->cArgs > 0 && params->rgvarg == nullptr) return E_INVALIDARG;
  std::vector<VARIANT> args(method->paramCount);
  for (VARIANT& a : args) VariantInit(&a);
  HRESULT hr = S_OK;
  for (uint32_t i = 0; i < method->paramCount && Succeeded(hr); ++i) {
    // rgvarg is last-first: with 3 arguments, declaration index 0 reads slot 2 and index 2 reads
    // slot 0.
    const uint32_t slot = params->cArgs - 1 - i;
    const VARIANT& given = params->rgvarg[slot];
    // A missing argument (VT_ERROR holding DISP_E_PARAMNOTFOUND) is refused, because no parameter
    // is optional.
    if (given.vt == VT_ERROR && given.scode == DISP_E_PARAMNOTFOUND) {
      hr = DISP_E_PARAMNOTOPTIONAL;
    } else {
      hr = VariantChangeType(&args[i], &given, 0, VarTypeOf(method->params[i]));
      if (hr == E_INVALIDARG || hr == DISP_E_BADVARTYPE) hr = DISP_E_TYPEMISMATCH;
    }
    if (Failed(hr) && argError != nullptr) *argError = slot;
  }
  if (Succeeded(hr)) {
    VARIANT dropped;
    VariantInit(&dropped);
    // The call always gets a non-null result. Without a caller result, the retval goes to a local
    // that is cleared afterwards.
    VARIANT* target = result != nullptr ? result : &dropped;
    if (result != nullptr) VariantClear(result);
    hr = method->call(self, args.data(), target);
    VariantClear(&dropped);
  }
  for (VARIANT& a : args) VariantClear(&a);
  return hr;
}
