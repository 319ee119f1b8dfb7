// The server as a loaded library: registration keys, creation by ProgID, ".1" and CLSID, the
// host's own engine flags untouched, creation failures, argument handling through IDispatch,
// unloading and unregistration.
#include <cstring>
#include <filesystem>
#include <tuple>

#include "engine/worker/job_worker.h"
#include "pdflib/errors/report.h"
#include "platform/registry/registry.h"
#include "tests/apps/com/com_client_fixture.h"

namespace com_server_test {

using comtest::Bstr;
using comtest::ComClientTest;
using comtest::U;
using ComRegistration = comtest::ComHomeTest;
using ComCreation = comtest::ComHomeTest;
using ComUnloading = comtest::ComHomeTest;

// Returns the text stored in one value of an HKCR key, with an empty name meaning the key's
// default value. The two bracketed results tell a missing key apart from a missing value, so a
// failed comparison shows which lookup failed instead of an empty string.
std::string ReadText(const std::string& path, const std::string& name = "") {
  RegKey key;
  if (RegOpenKey(RegRoot::kClassesRoot, path, &key) != kRegOk) return "<no key>";
  RegValue value;
  if (RegQueryValue(key, name, &value) != kRegOk) return "<no value>";
  return std::string(value.data.begin(), value.data.end());
}

// Every key of HKCR with its values, as text.
std::string Snapshot() {
  RegTree tree;
  RegParseTree(testsupport::FileExists(RegStoreFile(RegRoot::kClassesRoot))
                   ? testsupport::ReadFile(RegStoreFile(RegRoot::kClassesRoot))
                   : std::string(),
               &tree);
  // Both snapshots are built the same way from the parsed store, so two of them compare equal only
  // if every key and value matches. An absent store file is parsed as empty text, so a store that
  // has never been written still yields a snapshot.
  return RegFormatTree(tree);
}

TEST_F(ComRegistration, WritesTheClassAndTypeLibraryKeysAndRemovesThemAgain) {
  const std::string clsid = GuidToString(CLSID_VORNQuorvex);
  const std::string libid = GuidToString(LIBID_VORNQUORVEXCOMLib);
  RegKey key;
  // An unrelated key that exists before registration must survive unregistration unchanged, which
  // shows that removal touches only the server's own keys.
  ASSERT_EQ(RegCreateKey(RegRoot::kClassesRoot, "Other.Class", &key), kRegOk);
  const std::string before = Snapshot();
  // With no argument RegisterServer registers the server; with true, as below, it unregisters it.
  comtest::RegisterServer();
  // The InprocServer32 and TypeLib values are compared with the canonical path of the built
  // library, so registration must store the resolved absolute path and not a relative one.
  const std::string server = std::filesystem::canonical(QUORVEX_COM_SERVER).string();
  // Each row holds a key path, a value name (empty for the default value) and the expected text.
  // The versioned ".1" ProgID, the version-independent ProgID with its CurVer and the CLSID key
  // must all point at each other.
  const std::vector<std::tuple<std::string, std::string, std::string>> keys = {
      {"VORNQuorvex.VORNQuorvex.1", "", "VORNQuorvex Class"},
      {"VORNQuorvex.VORNQuorvex.1\\CLSID", "", clsid},
      {"VORNQuorvex.VORNQuorvex", "", "VORNQuorvex Class"},
      {"VORNQuorvex.VORNQuorvex\\CLSID", "", clsid},
      {"VORNQuorvex.VORNQuorvex\\CurVer", "", "VORNQuorvex.VORNQuorvex.1"},
      {"CLSID\\" + clsid, "", "VORNQuorvex Class"},
      {"CLSID\\" + clsid + "\\ProgID", "", "VORNQuorvex.VORNQuorvex.1"},
      {"CLSID\\" + clsid + "\\VersionIndependentProgID", "", "VORNQuorvex.VORNQuorvex"},
      {"CLSID\\" + clsid + "\\InprocServer32", "", server},
      {"CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {"CLSID\\" + clsid + "\\TypeLib", "", libid},
      {"TypeLib\\" + libid + "\\1.0", "", "VORN Quorvex COM 1.0 Type Library"},
      {"TypeLib\\" + libid + "\\1.0\\0\\linux", "", server},
  };
  // Streaming the path names the failing row in the report.
  for (const auto& [path, name, text] : keys) EXPECT_EQ(ReadText(path, name), text) << path;
  // The Programmable key carries no value to check, so only its existence is tested.
  EXPECT_EQ(RegOpenKey(RegRoot::kClassesRoot, "CLSID\\" + clsid + "\\Programmable", &key),
            kRegOk);

  comtest::RegisterServer(true);
  comtest::RegisterServer(true);  // a second unregistration succeeds too
  // As before, but for the empty parent keys that registration made.
  std::string after = Snapshot();
  // Registration created the CLSID and TypeLib parent keys, which this store did not have before,
  // and unregistration leaves them empty. Their headers are cut out of the text before the
  // comparison, and the ASSERT fails if a header is missing.
  for (const char* parent : {"[CLSID]\n", "[TypeLib]\n"}) {
    const size_t at = after.find(parent);
    ASSERT_NE(at, std::string::npos) << parent;
    after.erase(at, std::strlen(parent));
  }
  EXPECT_EQ(after, before);
  // Neither registering nor unregistering leaves the server library loaded in the host.
  EXPECT_EQ(ComLoadedLibraryCount(), 0);
}

TEST_F(ComCreation, ByProgIdVersionedProgIdAndClsidLeavingTheHostsFlags) {
  comtest::RegisterServer();
  const std::u16string clsid = U(GuidToString(CLSID_VORNQuorvex));
  // The three names are the version-independent ProgID, the versioned ProgID and the CLSID as
  // text. ComCreateObjectByProgID must accept each of them and create the same class.
  for (const char16_t* name : {kQuorvexProgId, kQuorvexProgIdVersion, clsid.c_str()}) {
    IDispatch* object = nullptr;
    ASSERT_EQ(ComCreateObjectByProgID(name, &object), S_OK);
    // The code starts at -1, so an out-parameter the method never wrote would fail the check.
    int32_t code = -1;
    Bstr missing(std::string("/nonexistent/in.pdf"));
    Bstr folder(std::string("/nonexistent"));
    IVORNQuorvex* early = nullptr;
    // The IDispatch from creation is asked for the vtable interface so that the method is called
    // directly, without Invoke.
    ASSERT_EQ(object->QueryInterface(IID_IVORNQuorvex, reinterpret_cast<void**>(&early)), S_OK);
    // A missing input file does not fail the call: the method returns S_OK and reports 403 in the
    // out-parameter. The other test file checks that GetErrorMessage(403) gives "IO Error".
    EXPECT_EQ(early->SplitByFileSize(missing.get(), folder.get(), 100, &code), S_OK);
    EXPECT_EQ(code, 403);
    early->Release();
    object->Release();
  }
  // The server's engine is its own: its silent mode and waiting starts are not the host's.
  EXPECT_EQ(gSilentMode.load(), 0);
  EXPECT_EQ(gSplitStartsWait.load(), 0);
  // After both Release calls no object is alive, so CoFreeUnusedLibraries must unload the server,
  // and the count confirms it.
  CoFreeUnusedLibraries();
  EXPECT_EQ(ComLoadedLibraryCount(), 0);
}

TEST_F(ComCreation, FailuresLoadNothing) {
  const std::string clsid = GuidToString(CLSID_VORNQuorvex);
  IUnknown* object = nullptr;
  // Nothing registered.
  CLSID id;
  // Before registration neither name resolves. The ProgID fails with CO_E_CLASSSTRING and the
  // CLSID fails with REGDB_E_CLASSNOTREG.
  EXPECT_EQ(CLSIDFromProgID(kQuorvexProgId, &id), CO_E_CLASSSTRING);
  EXPECT_EQ(CoCreateInstance(CLSID_VORNQuorvex, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  comtest::RegisterServer();
  const std::string inproc = "CLSID\\" + clsid + "\\InprocServer32";
  RegKey key;
  ASSERT_EQ(RegOpenKey(RegRoot::kClassesRoot, inproc, &key), kRegOk);
  // The default value of InprocServer32 is overwritten with each path in turn. Relative paths and
  // the empty path are reported as not registered. Only an absolute path that does not exist gives
  // CO_E_DLLNOTFOUND.
  const std::vector<std::pair<std::string, HRESULT>> paths = {
      {"libquorvex-com.so", REGDB_E_CLASSNOTREG},
      {"build/apps/com/libquorvex-com.so", REGDB_E_CLASSNOTREG},
      {"", REGDB_E_CLASSNOTREG},
      {"/nonexistent/libquorvex-com.so", CO_E_DLLNOTFOUND},
  };
  for (const auto& [path, expected] : paths) {
    // The value is written as path.size() bytes, so the empty path stores zero bytes.
    ASSERT_EQ(RegSetValue(key, "", kRegSz, path.data(), path.size()), kRegOk);
    EXPECT_EQ(CoCreateInstance(CLSID_VORNQuorvex, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              expected)
        << path;
    // The out-pointer was null before the loop, and each failure must leave it null and leave no
    // library loaded.
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(ComLoadedLibraryCount(), 0) << path;
  }
  // With InprocServer32 deleted, the CLSID key still exists, yet the class must be reported as not
  // registered.
  ASSERT_EQ(RegDeleteTree(RegRoot::kClassesRoot, inproc), kRegOk);
  EXPECT_EQ(CoCreateInstance(CLSID_VORNQuorvex, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  // This GUID has no key at all in the store.
  const GUID unknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CLSIDFromProgID(u"No.Such.Class", &id), CO_E_CLASSSTRING);
  EXPECT_EQ(ComLoadedLibraryCount(), 0);
}

TEST_F(ComCreation, TheServerRefusesOtherClassesAndAggregation) {
  comtest::RegisterServer();
  // Another class whose keys name this server: the server has no such class.
  const GUID other = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  RegKey key;
  ASSERT_EQ(RegCreateKey(RegRoot::kClassesRoot, "CLSID\\" + GuidToString(other) +
                         "\\InprocServer32", &key), kRegOk);
  const std::string server = std::filesystem::canonical(QUORVEX_COM_SERVER).string();
  // This key names the real server library, so loading succeeds. The refusal must then come from
  // the server itself, as CLASS_E_CLASSNOTAVAILABLE rather than REGDB_E_CLASSNOTREG.
  ASSERT_EQ(RegSetValue(key, "", kRegSz, server.data(), server.size()), kRegOk);
  IUnknown* object = nullptr;
  EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            CLASS_E_CLASSNOTAVAILABLE);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_VORNQuorvex, CLSCTX_INPROC_SERVER, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  // Any non-null outer unknown requests aggregation, and the factory pointer serves here as that
  // outer. The server refuses it and leaves the out-pointer null.
  EXPECT_EQ(factory->CreateInstance(factory, IID_IUnknown, reinterpret_cast<void**>(&object)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  // CreateInstance hands out interfaces of the created object only, so asking it for IClassFactory
  // gives E_NOINTERFACE.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory,
                                    reinterpret_cast<void**>(&object)),
            E_NOINTERFACE);
  factory->Release();
  // Once the factory is released no object or lock remains, so the library must unload.
  CoFreeUnusedLibraries();
  EXPECT_EQ(ComLoadedLibraryCount(), 0);
}

// The server unloads after its last object is released; a held enumerator or a LockServer lock
// keeps it.
TEST_F(ComUnloading, EnumeratorsAndLocksKeepTheServer) {
  comtest::RegisterServer();
  IVORNQuorvex* object = comtest::CreateByProgId(kQuorvexProgId);
  ASSERT_NE(object, nullptr);
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IConnectionPointContainer,
                                   reinterpret_cast<void**>(&container)),
            S_OK);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(container->FindConnectionPoint(DIID__IVORNQuorvexEvents, &point), S_OK);
  IEnumConnections* connections = nullptr;
  // The enumerator is obtained first, and then every other interface is released, so the
  // enumerator is the only reference left.
  ASSERT_EQ(point->EnumConnections(&connections), S_OK);
  point->Release();
  container->Release();
  object->Release();
  // The server counts the enumerator as a live object, so CoFreeUnusedLibraries must keep the
  // library loaded.
  CoFreeUnusedLibraries();
  EXPECT_EQ(ComLoadedLibraryCount(), 1) << "unloaded under a held enumerator";
  connections->Release();

  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_VORNQuorvex, CLSCTX_INPROC_SERVER, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  // A lock taken with LockServer(1) must keep the server loaded even after its factory is
  // released.
  ASSERT_EQ(factory->LockServer(1), S_OK);
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(ComLoadedLibraryCount(), 1) << "unloaded under LockServer";
  // A second factory from the same loaded library releases the lock. This works only if the lock
  // count belongs to the server rather than to one factory.
  ASSERT_EQ(CoGetClassObject(CLSID_VORNQuorvex, CLSCTX_INPROC_SERVER, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  // LockServer(0) drops the last hold on the server, so the next CoFreeUnusedLibraries unloads it.
  ASSERT_EQ(factory->LockServer(0), S_OK);
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(ComLoadedLibraryCount(), 0);
}

// Arguments through IDispatch: counts, kinds (the index of the bad one), names, flags.
TEST_F(ComClientTest, InvokeChecksArgumentsAndNames) {
  DISPID id = 0;
  // The upper-case spelling must resolve to the method's DISPID, so names are matched without
  // regard to case.
  const char16_t* names[] = {u"SPLITBYFILESIZE"};
  ASSERT_EQ(object_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, kDispSplitByFileSize);
  const char16_t* unknown[] = {u"SplitByMagic"};
  // An unknown name fails, and the DISPID slot is set to -1.
  EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, -1);

  Bstr in(std::string("/nonexistent/in.pdf"));
  Bstr out(std::string("/nonexistent"));
  // DISPPARAMS lists arguments from last to first, so args[0] is the third parameter, fileSize,
  // and args[2] is inputFile.
  VARIANT args[3];  // reverse order: fileSize, outputFolder, inputFile
  for (VARIANT& a : args) VariantInit(&a);
  args[2].vt = VT_BSTR;
  args[2].bstrVal = in.get();
  args[1].vt = VT_BSTR;
  args[1].bstrVal = out.get();
  args[0].vt = VT_BSTR;
  Bstr notANumber(std::string("many"));
  args[0].bstrVal = notANumber.get();
  // The fields are the argument array, the named-argument DISPIDs, the argument count and the
  // named count: three positional arguments and no named ones.
  DISPPARAMS params{args, nullptr, 3, 0};
  VARIANT result;
  VariantInit(&result);
  // The index starts at 99, so a later check for 0 proves that Invoke wrote it.
  uint32_t argError = 99;
  EXPECT_EQ(object_->Invoke(kDispSplitByFileSize, IID_NULL, 0, DISPATCH_METHOD, &params, &result,
                            nullptr, &argError),
            DISP_E_TYPEMISMATCH);
  // The argument-error index counts into rgvarg, so 0 points at fileSize, whose text "many" is not
  // a number.
  EXPECT_EQ(argError, 0u);
  // A numeric text and a short are coerced.
  Bstr number(std::string("100"));
  args[0].bstrVal = number.get();
  EXPECT_EQ(object_->Invoke(kDispSplitByFileSize, IID_NULL, 0, DISPATCH_METHOD, &params, &result,
                            nullptr, &argError),
            S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 403);
  // A VT_I4 value for the input file is converted to text, and the call proceeds.
  args[2].vt = VT_I4;  // an input file that is a number
  args[2].lVal = 7;
  args[0].vt = VT_I2;
  args[0].iVal = 100;
  argError = 99;
  EXPECT_EQ(object_->Invoke(kDispSplitByFileSize, IID_NULL, 0, DISPATCH_METHOD, &params, &result,
                            nullptr, &argError),
            S_OK) << "a number converts to text";
  // A null VT_UNKNOWN cannot become text, so the mismatch is reported at index 2, the input file.
  args[2].vt = VT_UNKNOWN;
  args[2].punkVal = nullptr;
  EXPECT_EQ(object_->Invoke(kDispSplitByFileSize, IID_NULL, 0, DISPATCH_METHOD, &params, &result,
                            nullptr, &argError),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argError, 2u);
  // Moving rgvarg past args[0] leaves two arguments, outputFolder and inputFile. Two instead of
  // the required three gives DISP_E_BADPARAMCOUNT.
  params.cArgs = 2;
  params.rgvarg = args + 1;
  EXPECT_EQ(object_->Invoke(kDispSplitByFileSize, IID_NULL, 0, DISPATCH_METHOD, &params, &result,
                            nullptr, &argError),
            DISP_E_BADPARAMCOUNT);
  // DISPID 77 belongs to no member.
  EXPECT_EQ(object_->Invoke(77, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr,
                            &argError),
            DISP_E_MEMBERNOTFOUND);
  // GetVersionNumber can only be read, so a property put finds no member.
  EXPECT_EQ(object_->Invoke(kDispGetVersionNumber, IID_NULL, 0, DISPATCH_PROPERTYPUT, nullptr,
                            &result, nullptr, &argError),
            DISP_E_MEMBERNOTFOUND);
  // The result may still hold the VT_I4 from an earlier call.
  VariantClear(&result);
  uint32_t count = 9;
  // The object reports no type information, so late-bound clients must rely on GetIDsOfNames.
  EXPECT_EQ(object_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
}

}  // namespace com_server_test
