// IDispatch from a compiled-in table of an interface: names (compared without case), DISPIDs,
// parameter kinds and vtable order. The table's call functions receive the arguments already
// coerced, in declaration order.
#pragma once

#include <cstddef>

#include "platform/com/com.h"

enum class DispKind : uint8_t { kNone, kBstr, kInt32, kBool };

struct DispMethod {
  const char* name;
  DISPID dispid;
  int vtableIndex;  // position among the interface's own methods, after IDispatch's
  const DispKind* params;
  uint32_t paramCount;
  DispKind result;  // the [out, retval] kind, kNone without one
  // Calls the early-bound method on self; args holds paramCount VARIANTs of the declared kinds
  // (a BSTR borrowed); result (never null) receives the retval.
  HRESULT (*call)(void* self, const VARIANT* args, VARIANT* result);
};

struct DispInterface {
  const char* name;
  const IID* iid;
  const DispMethod* methods;
  size_t count;
};

inline constexpr DISPID DISPID_UNKNOWN = -1;

// Fills dispids (DISPID_UNKNOWN where a name is not known); DISP_E_UNKNOWNNAME when any is.
// Names after the first are parameter names, which this layer does not resolve.
HRESULT DispTableGetIDsOfNames(const DispInterface& table, const char16_t* const* names,
                               uint32_t count, DISPID* dispids);

// Invoke through the table: DISPATCH_METHOD, with or without DISPATCH_PROPERTYGET; arguments
// in reverse order as IDispatch passes them; no named arguments; a null result drops the
// retval. On a coercion failure argError gets the failing argument's index in rgvarg.
HRESULT DispTableInvoke(const DispInterface& table, void* self, DISPID member, uint16_t flags,
                        DISPPARAMS* params, VARIANT* result, uint32_t* argError);
