// GUIDs, BSTRs, VARIANTs and the module lock count of the component layer.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/com/com.h"
#include "platform/text/utf8.h"

namespace {

// Builds an IID whose data2, data3 and data4 are fixed, so the interfaces made with it differ only
// in data1.
constexpr GUID MakeStandardIid(uint32_t data1) {
  return GUID{data1, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}

// Shared by every thread. ComModuleLock and ComModuleUnlock change it atomically, so objects made
// and released on different threads still balance the count.
std::atomic<int32_t> gModuleLocks{0};
// How many of the next SysAllocStringLen calls must fail. SysAllocFailNext sets it and each failed
// allocation takes one off.
std::atomic<int> gAllocFailures{0};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const IID IID_IUnknown = MakeStandardIid(0x00000000);
const IID IID_IClassFactory = MakeStandardIid(0x00000001);
const IID IID_IDispatch = MakeStandardIid(0x00020400);
const IID IID_IGlobalInterfaceTable = MakeStandardIid(0x00000146);
const IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IEnumConnections = {
    0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IEnumConnectionPoints = {
    0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

bool operator==(const GUID& a, const GUID& b) {
  return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
         std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

std::string GuidToString(const GUID& g) {
  char text[40];
  // The 38 characters plus the terminating zero fit in the 40-byte buffer. data1, data2 and data3
  // print as numbers, most significant digit first, and the data4 bytes print in array order.
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1],
                g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

bool GuidFromString(const std::string& text, GUID* guidOut) {
  // {8-4-4-4-12}: 38 characters.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  uint8_t bytes[16];
  size_t at = 1;
  for (int i = 0; i < 16; ++i) {
    // In "{8-4-4-4-12}", byte 4 begins at index 9, byte 6 at 14, byte 8 at 19 and byte 10 at 24,
    // so a hyphen must stand exactly there.
    if (at == 9 || at == 14 || at == 19 || at == 24) {
      if (text[at] != '-') return false;
      ++at;
    }
    const int high = HexDigit(text[at]);
    const int low = HexDigit(text[at + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<uint8_t>(high * 16 + low);
    at += 2;
  }
  if (at != 37) return false;
  GUID g;
  // The text lists data1, data2 and data3 most significant byte first, so they are assembled by
  // shifts and the result does not depend on the host's byte order.
  g.data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
            bytes[3];
  g.data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  g.data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(g.data4, bytes + 8, 8);
  // A null guidOut turns the call into a check of the form only.
  if (guidOut != nullptr) *guidOut = g;
  return true;
}

void SysAllocFailNext(int count) { gAllocFailures.store(count); }

BSTR SysAllocStringLen(const char16_t* text, uint32_t units) {
  // Takes one failure off the counter with a compare-and-swap loop, so two threads cannot both use
  // the same one. After SysAllocFailNext(2), the first two calls return null and the third
  // allocates.
  int left = gAllocFailures.load();
  while (left > 0 && !gAllocFailures.compare_exchange_weak(left, left - 1)) {
  }
  if (left > 0) return nullptr;
  // Keeps units * 2 small enough for the 32-bit byte length stored in front of the text.
  if (units > (UINT32_MAX - 8) / 2) return nullptr;
  // The block holds a 4-byte byte length, then the units, then one zero unit. For two units it is
  // 4 + 4 + 2 = 10 bytes, holding length 4, and the caller gets block + 4.
  auto* block = static_cast<uint8_t*>(std::malloc(4 + size_t{units} * 2 + 2));
  if (block == nullptr) return nullptr;
  const uint32_t bytes = units * 2;
  std::memcpy(block, &bytes, 4);
  auto* chars = reinterpret_cast<char16_t*>(block + 4);
  // With null text and units above zero, the string is that many zero units rather than an empty
  // one.
  if (text != nullptr && units > 0) std::memcpy(chars, text, size_t{units} * 2);
  else if (units > 0) std::memset(chars, 0, size_t{units} * 2);
  chars[units] = u'\0';
  return chars;
}

BSTR SysAllocString(const char16_t* text) {
  if (text == nullptr) return nullptr;
  uint32_t units = 0;
  while (text[units] != u'\0') ++units;
  return SysAllocStringLen(text, units);
}

void SysFreeString(BSTR text) {
  // Steps back over the length prefix, because that prefix is where malloc's block begins.
  if (text != nullptr) std::free(reinterpret_cast<uint8_t*>(text) - 4);
}

uint32_t SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  uint32_t bytes;
  // The prefix is read with memcpy, so it needs no particular alignment.
  std::memcpy(&bytes, reinterpret_cast<uint8_t*>(text) - 4, 4);
  return bytes / 2;
}

void VariantInit(VARIANT* value) {
  std::memset(static_cast<void*>(value), 0, sizeof *value);
  value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  switch (value->vt) {
    case VT_BSTR:
      SysFreeString(value->bstrVal);
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      // A VT_DISPATCH value is read through punkVal. Every union member starts at the same
      // address, so it is the same pointer.
      if (value->punkVal != nullptr) value->punkVal->Release();
      break;
    default:
      break;
  }
  VariantInit(value);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
  if (target == nullptr || source == nullptr) return E_INVALIDARG;
  if (target == source) return S_OK;
  // Builds the copy before clearing the target. If the BSTR cannot be allocated, the target is
  // left as it was, and a target that shares the source's string or object is not freed before
  // that string or object is copied.
  VARIANT copy = *source;
  if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
    copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
    if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
  } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal != nullptr) {
    source->punkVal->AddRef();
  }
  VariantClear(target);
  *target = copy;
  return S_OK;
}

namespace {

// The integer a value stands for; false when it is not an integer kind.
bool IntegerOf(const VARIANT& v, int64_t* out, bool* isUnsigned) {
  *isUnsigned = false;
  switch (v.vt) {
    case VT_I1: *out = v.cVal; return true;
    case VT_UI1: *out = v.bVal; return true;
    case VT_I2: *out = v.iVal; return true;
    case VT_UI2: *out = v.uiVal; return true;
    case VT_I4: case VT_INT: *out = v.lVal; return true;
    case VT_UI4: case VT_UINT: *out = v.ulVal; return true;
    case VT_I8: *out = v.llVal; return true;
    case VT_UI8:
      // A VT_UI8 above INT64_MAX is reported as INT64_MAX with isUnsigned set. VariantChangeType
      // treats that flag as an overflow for VT_I4 and VT_I2, and as true for VT_BOOL.
      if (v.ullVal > static_cast<uint64_t>(INT64_MAX)) {
        *isUnsigned = true;
        *out = INT64_MAX;
      } else {
        *out = static_cast<int64_t>(v.ullVal);
      }
      return true;
    // A true VT_BOOL gives -1, as VARIANT_TRUE is.
    case VT_BOOL: *out = v.boolVal; return true;
    case VT_EMPTY: *out = 0; return true;
    default: return false;
  }
}

// Reads a by-reference value through to a plain one (no ownership taken).
bool Dereference(const VARIANT& v, VARIANT* out) {
  VariantInit(out);
  if ((v.vt & VT_BYREF) == 0) {
    *out = v;
    return true;
  }
  if (v.byref == nullptr) return false;
  const VARTYPE base = static_cast<VARTYPE>(v.vt & ~VT_BYREF);
  // A VT_BYREF | VT_VARIANT value is followed to the VARIANT it points at, which may itself be by
  // reference.
  if (base == VT_VARIANT) return Dereference(*static_cast<const VARIANT*>(v.byref), out);
  out->vt = base;
  switch (base) {
    // Every union member starts at the start of llVal, which VariantInit has zeroed. Copying the
    // referenced type's size there fills the member of that size.
    case VT_I1: case VT_UI1: std::memcpy(&out->llVal, v.byref, 1); return true;
    case VT_I2: case VT_UI2: case VT_BOOL: std::memcpy(&out->llVal, v.byref, 2); return true;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR:
      std::memcpy(&out->llVal, v.byref, 4);
      return true;
    case VT_I8: case VT_UI8: case VT_R8: std::memcpy(&out->llVal, v.byref, 8); return true;
    case VT_BSTR: case VT_UNKNOWN: case VT_DISPATCH:
      // Only the pointer is copied. No AddRef is made and no string is duplicated, so the result
      // must not be cleared.
      std::memcpy(&out->byref, v.byref, sizeof(void*));
      return true;
    default: return false;
  }
}

bool ParseDecimal(BSTR text, int64_t* out) {
  std::string narrow;
  const uint32_t n = SysStringLen(text);
  for (uint32_t i = 0; i < n; ++i) {
    // Units above 0x7F are refused, so every character kept narrows to one byte.
    if (text[i] > 0x7F) return false;
    narrow.push_back(static_cast<char>(text[i]));
  }
  size_t a = 0;
  size_t b = narrow.size();
  while (a < b && narrow[a] == ' ') ++a;
  while (b > a && narrow[b - 1] == ' ') --b;
  narrow = narrow.substr(a, b - a);
  if (narrow.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(narrow.c_str(), &end, 10);
  // The whole trimmed text must be consumed, and a value outside long long fails by ERANGE.
  if (end == nullptr || *end != '\0' || errno == ERANGE) return false;
  *out = value;
  return true;
}

}  // namespace

HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, uint16_t flags, VARTYPE vt) {
  (void)flags;
  if (target == nullptr || source == nullptr) return E_INVALIDARG;
  VARIANT plain;
  if (!Dereference(*source, &plain)) return DISP_E_BADVARTYPE;
  VARIANT result;
  VariantInit(&result);
  result.vt = vt;
  int64_t number = 0;
  bool huge = false;
  bool isNumber = IntegerOf(plain, &number, &huge);
  if (!isNumber && plain.vt == VT_R8) {
    const double d = plain.dblVal;
    // The negated test also rejects NaN, since every comparison with NaN is false.
    if (!(d > -9.2e18 && d < 9.2e18)) return DISP_E_OVERFLOW;
    // Rounds half away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    number = static_cast<int64_t>(d < 0 ? d - 0.5 : d + 0.5);
    isNumber = true;
  }
  if (!isNumber && plain.vt == VT_BSTR && vt != VT_BSTR) {
    // Only a VT_BOOL target accepts "true" or "false", in any ASCII case, giving -1 or 0. Any
    // other text, or any other target, goes through ParseDecimal, so "7" becomes true.
    if (vt == VT_BOOL) {
      std::u16string text(plain.bstrVal != nullptr ? plain.bstrVal : u"",
                          SysStringLen(plain.bstrVal));
      std::u16string lower;
      for (char16_t c : text) lower.push_back(c >= u'A' && c <= u'Z' ? c + 32 : c);
      if (lower == u"true") number = -1, isNumber = true;
      else if (lower == u"false") number = 0, isNumber = true;
    }
    if (!isNumber) {
      if (!ParseDecimal(plain.bstrVal, &number)) return DISP_E_TYPEMISMATCH;
      isNumber = true;
    }
  }
  switch (vt) {
    case VT_I4:
    case VT_INT:
      if (!isNumber) return DISP_E_TYPEMISMATCH;
      if (huge || number < INT32_MIN || number > INT32_MAX) return DISP_E_OVERFLOW;
      result.lVal = static_cast<int32_t>(number);
      break;
    case VT_I2:
      if (!isNumber) return DISP_E_TYPEMISMATCH;
      if (huge || number < INT16_MIN || number > INT16_MAX) return DISP_E_OVERFLOW;
      result.iVal = static_cast<int16_t>(number);
      break;
    case VT_BOOL:
      if (!isNumber) return DISP_E_TYPEMISMATCH;
      // Any nonzero number, and any huge unsigned one, gives VARIANT_TRUE.
      result.boolVal = (huge || number != 0) ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_BSTR: {
      if (plain.vt == VT_BSTR) {
        result.bstrVal = SysAllocStringLen(plain.bstrVal, SysStringLen(plain.bstrVal));
        if (result.bstrVal == nullptr && plain.bstrVal != nullptr) return E_OUTOFMEMORY;
        break;
      }
      if (!isNumber) return DISP_E_TYPEMISMATCH;
      if (plain.vt == VT_BOOL) {
        // Booleans become "True" or "False". Other numbers become their decimal digits, widened
        // one byte to one unit.
        result.bstrVal = SysAllocString(number != 0 ? u"True" : u"False");
      } else {
        const std::string digits = std::to_string(number);
        const std::u16string wide(digits.begin(), digits.end());
        result.bstrVal = SysAllocString(wide.c_str());
      }
      if (result.bstrVal == nullptr) return E_OUTOFMEMORY;
      break;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
  // The result is complete before the target is cleared, so a target that is the source loses its
  // old contents only after they have been read.
  if (target == source) {
    VARIANT* writable = target;
    VariantClear(writable);
  } else {
    VariantClear(target);
  }
  *target = result;
  return S_OK;
}

void ComModuleLock() { gModuleLocks.fetch_add(1); }
void ComModuleUnlock() { gModuleLocks.fetch_sub(1); }
int32_t ComModuleLockCount() { return gModuleLocks.load(); }
