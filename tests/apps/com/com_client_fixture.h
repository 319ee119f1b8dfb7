// Tests of the automation server as a client sees it: the built libquorvex-com.so registered
// into the test's private per-user root, the object created by ProgID, and calls made either
// through the vtable (early-bound) or by name through IDispatch (late-bound).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "apps/com/quorvex_interface.h"
#include "platform/com/com_client.h"
#include "platform/com/connection.h"
#include "tests/support/external_tools.h"
#include "tests/support/fixtures.h"
#include "tests/support/scopes.h"

namespace comtest {

// Each byte becomes one char16_t unit, with no UTF-8 decoding; N below does the reverse by keeping
// each unit's low byte.
inline std::u16string U(const std::string& text) { return std::u16string(text.begin(), text.end()); }
// The length comes from SysStringLen, not from a zero unit, so any zero units inside the string
// are copied too.
inline std::string N(BSTR text) {
  std::string out;
  for (uint32_t i = 0; i < SysStringLen(text); ++i) out.push_back(static_cast<char>(text[i]));
  return out;
}

// A BSTR owned for a scope.
class Bstr {
 public:
  // The explicit length keeps a zero unit inside the text instead of ending the string there,
  // which the zero-unit path test relies on.
  explicit Bstr(const std::u16string& text)
      : text_(SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()))) {}
  explicit Bstr(const std::string& text) : Bstr(U(text)) {}
  // Copying is deleted so that two Bstr objects never free the same BSTR.
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return text_; }

 private:
  BSTR text_;
};

// An argument of a split call.
struct Bool {
  // Wrapping the VARIANT_BOOL gives it its own alternative in Arg, so it is not confused with an
  // int32_t argument.
  VARIANT_BOOL value;
};
using Arg = std::variant<std::string, int32_t, Bool>;

// hr is the call's own HRESULT. errorCode is the method's [out, retval] value. It is -1 when the
// late-bound call failed or the early-bound method name was unknown.
struct CallResult {
  HRESULT hr;
  int32_t errorCode;
};

// Calls a method of IVORNQuorvex with an [out, retval] long, early- or late-bound.
inline CallResult CallSplit(IVORNQuorvex* object, bool lateBound, const std::string& method,
                            const std::vector<Arg>& args) {
  // Late-bound: the arguments are packed as VARIANTs in the order given, and the method is looked
  // up by name.
  if (lateBound) {
    std::vector<VARIANT> values(args.size());
    std::vector<std::u16string> texts;
    texts.reserve(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      // Each element is initialised first so that the VariantClear loop after the call is valid
      // for every one of them.
      VariantInit(&values[i]);
      if (const auto* text = std::get_if<std::string>(&args[i])) {
        texts.push_back(U(*text));
        values[i].vt = VT_BSTR;
        values[i].bstrVal = SysAllocStringLen(texts.back().data(),
                                              static_cast<uint32_t>(texts.back().size()));
      } else if (const auto* number = std::get_if<int32_t>(&args[i])) {
        values[i].vt = VT_I4;
        values[i].lVal = *number;
      } else {
        // Any alternative that is neither a string nor an int32_t is a Bool, so std::get cannot
        // throw here.
        values[i].vt = VT_BOOL;
        values[i].boolVal = std::get<Bool>(args[i]).value;
      }
    }
    VARIANT result;
    VariantInit(&result);
    const std::u16string name = U(method);
    const HRESULT hr = ComInvokeByName(object, name.c_str(), DISPATCH_METHOD, values.data(),
                                       static_cast<uint32_t>(values.size()), &result);
    // This frees the BSTRs allocated above. The VT_I4 and VT_BOOL entries are only reset.
    for (VARIANT& v : values) VariantClear(&v);
    int32_t code = -1;
    if (Succeeded(hr)) {
      // A successful late-bound call must come back as VT_I4. The message names the method when it
      // does not.
      EXPECT_EQ(result.vt, VT_I4) << method;
      code = result.lVal;
    }
    VariantClear(&result);
    return {hr, code};
  }
  // Early-bound: argument positions are fixed per method. For example, SplitByBookmarks takes
  // text, text, int32_t, int32_t. A wrong alternative throws std::bad_variant_access.
  auto text = [&](size_t i) { return std::get<std::string>(args[i]); };
  int32_t code = -1;
  HRESULT hr = E_FAIL;
  if (method == "SplitByBookmarks") {
    // The Bstr objects live until the end of the branch, so the strings outlive the call.
    Bstr a(text(0)), b(text(1));
    hr = object->SplitByBookmarks(a.get(), b.get(), std::get<int32_t>(args[2]),
                                  std::get<int32_t>(args[3]), &code);
  } else if (method == "SplitByControlFile") {
    Bstr a(text(0)), b(text(1)), c(text(2));
    hr = object->SplitByControlFile(a.get(), b.get(), c.get(), std::get<Bool>(args[3]).value,
                                    &code);
  } else if (method == "SplitByCoordFile") {
    Bstr a(text(0)), b(text(1)), c(text(2));
    hr = object->SplitByCoordFile(a.get(), b.get(), c.get(), &code);
  } else if (method == "SplitByFileSize") {
    Bstr a(text(0)), b(text(1));
    hr = object->SplitByFileSize(a.get(), b.get(), std::get<int32_t>(args[2]), &code);
  } else if (method == "SplitIntoSinglePages") {
    Bstr a(text(0)), b(text(1)), c(text(2));
    hr = object->SplitIntoSinglePages(a.get(), b.get(), c.get(), &code);
  } else {
    // An unknown name fails the test but still returns {E_FAIL, -1}.
    ADD_FAILURE() << "no such split " << method;
  }
  return {hr, code};
}

// Registers the built server into this test's per-user root.
inline void RegisterServer(bool unregister = false) {
  std::string error;
  // In this void helper, ASSERT_EQ only returns from the helper. The message is the error text
  // that ComRegisterServerFile filled in.
  ASSERT_EQ(ComRegisterServerFile(QUORVEX_COM_SERVER, unregister, &error), S_OK) << error;
}

// Failures are EXPECTs, so the caller gets a null pointer back and decides what to do;
// ComClientTest::SetUp asserts on it.
inline IVORNQuorvex* CreateByProgId(const char16_t* progId) {
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
  IVORNQuorvex* object = nullptr;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVORNQuorvex,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  return object;
}

// Each test registers into a per-user root of its own.
class ComHomeTest : public ::testing::Test {
 protected:
  testsupport::TempDir temp_;
  // Members are initialised in declaration order, so temp_ exists before QUORVEX_HOME is pointed
  // at its "home" entry.
  testsupport::EnvScope home_{"QUORVEX_HOME", temp_.File("home")};
};

class ComClientTest : public ComHomeTest {
 protected:
  void SetUp() override {
    // Registration must come before creation, because CLSIDFromProgID resolves the ProgID that
    // registration wrote.
    RegisterServer();
    object_ = CreateByProgId(kQuorvexProgId);
    ASSERT_NE(object_, nullptr);
  }
  void TearDown() override {
    // object_ may be null if SetUp failed, or if a test released it and reset it, as the events
    // test does.
    if (object_ != nullptr) object_->Release();
    // This asks for libraries with no live objects to be unloaded, so the check below fails when
    // something kept the server loaded.
    CoFreeUnusedLibraries();
    EXPECT_EQ(ComLoadedLibraryCount(), 0) << "the server stayed loaded";
  }

  IVORNQuorvex* object_ = nullptr;
};

}  // namespace comtest
