// The component layer's own pieces: GUID text, BSTR layout, VARIANT coercions, the global
// interface table's cookies and IDispatch through a compiled-in table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/connection.h"
#include "platform/com/dispatch_table.h"

namespace com_layer_test {

// A braced string in lowercase parses back to the same GUID, so hex digits are read without regard
// to case. The refusals cover a string without braces, one digit short, a misplaced hyphen, a
// non-hex digit, the empty string and bare braces.
TEST(ComGuid, TextRoundTripAndRefusals) {
  const GUID g = {0x81495F54, 0x0263, 0x47F1, {0xBF, 0x24, 0x03, 0x39, 0x3F, 0x20, 0xE4, 0x46}};
  EXPECT_EQ(GuidToString(g), "{81495F54-0263-47F1-BF24-03393F20E446}");
  GUID back{};
  ASSERT_TRUE(GuidFromString("{81495f54-0263-47f1-bf24-03393f20e446}", &back));
  EXPECT_EQ(back, g);
  for (const char* bad : {"81495F54-0263-47F1-BF24-03393F20E446", "{81495F54-0263-47F1-BF24-03393F20E44}",
                          "{81495F54-0263-47F1-BF2403393F20E4466}", "{81495F54-0263-47F1-BF24-03393F20E44G}",
                          "", "{}"}) {
    EXPECT_FALSE(GuidFromString(bad, &back)) << bad;
  }
}

TEST(ComBstr, LengthPrefixedAndZeroTerminated) {
  const char16_t units[] = {u'a', u'\0', u'b'};
  BSTR text = SysAllocStringLen(units, 3);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 3u);
  uint32_t bytes = 0;
  // The byte count sits in the four bytes just before the first unit and counts bytes, not units:
  // 3 units of 2 bytes give 6. The embedded u'\0' does not shorten the length.
  std::memcpy(&bytes, reinterpret_cast<uint8_t*>(text) - 4, 4);
  EXPECT_EQ(bytes, 6u);
  EXPECT_EQ(text[3], u'\0');
  SysFreeString(text);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  // Only the next allocation fails: the call at 356 succeeds again.
  SysAllocFailNext(1);
  EXPECT_EQ(SysAllocString(u"x"), nullptr);
  BSTR made = SysAllocString(u"x");
  EXPECT_NE(made, nullptr);
  SysFreeString(made);
}

struct Coercion {
  VARIANT from;
  VARTYPE to;
  HRESULT hr;
  int64_t number;  // the result's integer (booleans -1 / 0)
};

// Writes the value into llVal whatever vt says, so cases that need another member (dblVal, byref,
// scode) overwrite it after Make, as r8 does at 379.
VARIANT Make(VARTYPE vt, int64_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  v.llVal = value;
  return v;
}

TEST(ComVariant, IntegerAndBooleanCoercions) {
  VARIANT big = Make(VT_I8, int64_t{1} << 40);
  VARIANT r8 = Make(VT_R8, 0);
  r8.dblVal = 2.6;
  // Worked bounds: 1<<40 does not fit VT_I4, 70000 exceeds VT_I2's 32767, any nonzero becomes
  // boolean -1, 2.6 becomes 3, and VT_EMPTY becomes 0.
  const std::vector<Coercion> cases = {
      {Make(VT_I2, 7), VT_I4, S_OK, 7},
      {Make(VT_UI1, 255), VT_I4, S_OK, 255},
      {big, VT_I4, DISP_E_OVERFLOW, 0},
      {Make(VT_I4, 70000), VT_I2, DISP_E_OVERFLOW, 0},
      {Make(VT_I4, 5), VT_BOOL, S_OK, -1},
      {Make(VT_I4, 0), VT_BOOL, S_OK, 0},
      {Make(VT_BOOL, -1), VT_I4, S_OK, -1},
      {r8, VT_I4, S_OK, 3},
      {Make(VT_EMPTY, 0), VT_I4, S_OK, 0},
      {Make(VT_UNKNOWN, 0), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {Make(VT_NULL, 0), VT_BOOL, DISP_E_TYPEMISMATCH, 0},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &cases[i].from, 0, cases[i].to), cases[i].hr) << i;
    if (Succeeded(cases[i].hr)) {
      EXPECT_EQ(out.vt, cases[i].to) << i;
      // Reads the union member that matches the target type, since the expected number is stored
      // as one int64_t for all cases.
      const int64_t got = cases[i].to == VT_BOOL ? out.boolVal : cases[i].to == VT_I2 ? out.iVal : out.lVal;
      EXPECT_EQ(got, cases[i].number) << i;
    }
  }
  // Texts: numbers parse, others do not; numbers and booleans become text.
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  // The spaces around the digits are accepted, while a trailing letter at 413 is refused.
  text.bstrVal = SysAllocString(u" 42 ");
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(VariantChangeType(&out, &text, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 42);
  SysFreeString(text.bstrVal);
  text.bstrVal = SysAllocString(u"4x");
  EXPECT_EQ(VariantChangeType(&out, &text, 0, VT_I4), DISP_E_TYPEMISMATCH);
  VariantClear(&text);
  VARIANT flag = Make(VT_BOOL, 0);
  flag.boolVal = VARIANT_TRUE;
  // Source and destination are the same VARIANT, so an in-place change of type must work.
  ASSERT_EQ(VariantChangeType(&flag, &flag, 0, VT_BSTR), S_OK);
  EXPECT_EQ(std::u16string(flag.bstrVal), u"True");
  VariantClear(&flag);
  // By reference: read through.
  int32_t target = 9;
  // With VT_BYREF the value is read through byref from target, not from the VARIANT itself.
  VARIANT ref = Make(VT_I4 | VT_BYREF, 0);
  ref.byref = &target;
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 9);
}

// A counted object for the table.
class Counted final : public IUnknown {
 public:
  // Adds a reference only on success. Release never frees the object, because the test keeps it on
  // the stack and checks refs directly.
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!(iid == IID_IUnknown)) return E_NOINTERFACE;
    AddRef();
    *object = this;
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  ULONG refs = 1;
};

TEST(ComGlobalInterfaceTable, CookiesAreNeverZeroNorReused) {
  IGlobalInterfaceTable* table = nullptr;
  ASSERT_EQ(ComGetGlobalInterfaceTable(&table), S_OK);
  Counted object;
  std::vector<uint32_t> cookies;
  for (int i = 0; i < 3; ++i) {
    uint32_t cookie = 0;
    ASSERT_EQ(table->RegisterInterfaceInGlobal(&object, IID_IUnknown, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    for (uint32_t earlier : cookies) EXPECT_NE(cookie, earlier);
    cookies.push_back(cookie);
    ASSERT_EQ(table->RevokeInterfaceFromGlobal(cookie), S_OK);
  }
  EXPECT_EQ(object.refs, 1u);
  // A revoked cookie is refused rather than matched to a later registration.
  EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookies[0]), E_INVALIDARG);
  uint32_t cookie = 0;
  ASSERT_EQ(table->RegisterInterfaceInGlobal(&object, IID_IUnknown, &cookie), S_OK);
  IUnknown* fetched = nullptr;
  ASSERT_EQ(table->GetInterfaceFromGlobal(cookie, IID_IUnknown, reinterpret_cast<void**>(&fetched)),
            S_OK);
  EXPECT_EQ(fetched, &object);
  // refs rises from 1 to 3: one reference is held by the registration and one by the fetched
  // pointer. Both are dropped at 465 and 466.
  EXPECT_EQ(object.refs, 3u);
  fetched->Release();
  table->RevokeInterfaceFromGlobal(cookie);
  EXPECT_EQ(object.refs, 1u);
  table->Release();
}

// A table of two methods over a plain struct.
struct Adder {
  int32_t total = 0;
};
constexpr DispKind kTwo[] = {DispKind::kInt32, DispKind::kBool};
// The lambda gets its arguments in declared order (amount, negate), while DISPPARAMS passes them
// reversed. The I2 amount arrives in lVal because the table coerces each argument to its DispKind.
const DispMethod kAdderMethods[] = {
    {"Add", 3, 0, kTwo, 2, DispKind::kInt32,
     [](void* self, const VARIANT* a, VARIANT* r) {
       auto* adder = static_cast<Adder*>(self);
       adder->total += a[1].boolVal == VARIANT_TRUE ? -a[0].lVal : a[0].lVal;
       r->vt = VT_I4;
       r->lVal = adder->total;
       return S_OK;
     }},
};
const GUID kAdderIid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
const DispInterface kAdder{"IAdder", &kAdderIid, kAdderMethods, 1};

TEST(ComDispatchTable, NamesWithoutCaseReverseArgumentsAndErrors) {
  DISPID id = 0;
  const char16_t* names[] = {u"aDD"};
  ASSERT_EQ(DispTableGetIDsOfNames(kAdder, names, 1, &id), S_OK);
  EXPECT_EQ(id, 3);
  const char16_t* two[] = {u"Add", u"value"};
  DISPID ids[2];
  EXPECT_EQ(DispTableGetIDsOfNames(kAdder, two, 2, ids), DISP_E_UNKNOWNNAME);
  // Known names are still filled in when another name in the same call is unknown.
  EXPECT_EQ(ids[0], 3);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);

  Adder adder;
  VARIANT args[2];  // reverse: negate, amount
  args[0] = Make(VT_BOOL, 0);
  args[1] = Make(VT_I2, 5);
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(DispTableInvoke(kAdder, &adder, 3, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params,
                            &result, nullptr),
            S_OK);
  EXPECT_EQ(result.lVal, 5);
  args[0].boolVal = VARIANT_TRUE;
  // Negate is now true, so the total goes from 5 to 0.
  ASSERT_EQ(DispTableInvoke(kAdder, &adder, 3, DISPATCH_METHOD, &params, nullptr, nullptr), S_OK);
  EXPECT_EQ(adder.total, 0) << "a null result drops the retval, the call still runs";
  uint32_t argError = 9;
  args[1] = Make(VT_DISPATCH, 0);
  EXPECT_EQ(DispTableInvoke(kAdder, &adder, 3, DISPATCH_METHOD, &params, &result, &argError),
            DISP_E_TYPEMISMATCH);
  // argError indexes rgvarg in DISPPARAMS order, so 1 names the amount.
  EXPECT_EQ(argError, 1u);
  // A VT_ERROR holding DISP_E_PARAMNOTFOUND marks an omitted argument, which a parameter that is
  // not optional refuses.
  args[1] = Make(VT_ERROR, 0);
  args[1].scode = DISP_E_PARAMNOTFOUND;
  EXPECT_EQ(DispTableInvoke(kAdder, &adder, 3, DISPATCH_METHOD, &params, &result, &argError),
            DISP_E_PARAMNOTOPTIONAL);
  DISPID named = 0;
  DISPPARAMS withNames{args, &named, 2, 1};
  EXPECT_EQ(DispTableInvoke(kAdder, &adder, 3, DISPATCH_METHOD, &withNames, &result, nullptr),
            DISP_E_NONAMEDARGS);
  // One argument against two declared parameters gives a bad count.
  params.cArgs = 1;
  EXPECT_EQ(DispTableInvoke(kAdder, &adder, 3, DISPATCH_METHOD, &params, &result, nullptr),
            DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(DispTableInvoke(kAdder, &adder, 4, DISPATCH_METHOD, &params, &result, nullptr),
            DISP_E_MEMBERNOTFOUND);
  // A property put against a method id is answered as not found, the same as the unknown id 4.
  EXPECT_EQ(DispTableInvoke(kAdder, &adder, 3, DISPATCH_PROPERTYPUT, &params, &result, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

}  // namespace com_layer_test
