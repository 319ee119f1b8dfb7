// The automation object's mended faults: null out-pointers, arguments that do not fit the job,
// a refused temporary root, BSTRs that cannot be made. The server runs as the built library,
// except where a failure must be injected into this process's own copy of the object.
#include <unistd.h>

#include <filesystem>

#include "apps/com/quorvex_object.h"
#include "engine/job/split_job.h"
#include "platform/sys/temp_root.h"
#include "tests/apps/com/com_client_fixture.h"

namespace com_object_test {

namespace fs = std::filesystem;
using comtest::Bstr;
using ObjectFaults = comtest::ComClientTest;

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST_F(ObjectFaults, NullOutPointersRunNothing) {
  const std::string out = temp_.File("out");
  fs::create_directories(out);
  Bstr in(testsupport::CorpusPath("rotated-4-pages.pdf"));
  Bstr folder(out);
  Bstr base(std::string("p"));
  Bstr control(temp_.File("control.txt"));
  EXPECT_EQ(object_->SplitByBookmarks(in.get(), folder.get(), 1, 1, nullptr), E_POINTER);
  EXPECT_EQ(object_->SplitByControlFile(in.get(), folder.get(), control.get(), 0, nullptr),
            E_POINTER);
  EXPECT_EQ(object_->SplitByCoordFile(in.get(), folder.get(), control.get(), nullptr), E_POINTER);
  EXPECT_EQ(object_->SplitByFileSize(in.get(), folder.get(), 10, nullptr), E_POINTER);
  EXPECT_EQ(object_->SplitIntoSinglePages(in.get(), folder.get(), base.get(), nullptr),
            E_POINTER);
  EXPECT_EQ(object_->GetVersionNumber(nullptr), E_POINTER);
  EXPECT_EQ(object_->GetErrorMessage(403, nullptr), E_POINTER);
  EXPECT_TRUE(FilesIn(out).empty());
}

// A path is converted whole: one that just fits the job's field runs, one byte more gives 404
// and writes nothing, as does one holding a zero unit.
TEST_F(ObjectFaults, ArgumentsThatDoNotFitTheJobAreRefusedWhole) {
  // An input path of exactly kSplitJobTextSize - 1 bytes.
  std::string folder = temp_.File("deep");
  const std::string name = "/in.pdf";
  size_t remaining = kSplitJobTextSize - 1 - folder.size() - name.size();
  while (remaining > 1) {
    // Components of at most 100 characters; never leave a remainder of 1.
    const size_t take = remaining > 101 ? (remaining - 101 >= 2 ? 100 : 98) : remaining - 1;
    folder += "/" + std::string(take, 'd');
    remaining -= take + 1;
  }
  ASSERT_EQ(folder.size() + name.size(), kSplitJobTextSize - 1) << folder;
  fs::create_directories(folder);
  fs::copy_file(testsupport::CorpusPath("rotated-4-pages.pdf"), folder + name);
  const std::string out = temp_.File("out");
  fs::create_directories(out);
  Bstr fits(folder + name);
  Bstr folderText(out);
  Bstr base(std::string("p"));
  int32_t code = -1;
  ASSERT_EQ(object_->SplitIntoSinglePages(fits.get(), folderText.get(), base.get(), &code), S_OK);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(FilesIn(out).size(), 4u);

  fs::rename(folder, folder + "x");
  Bstr over(folder + "x" + name);
  const std::string out2 = temp_.File("out2");
  fs::create_directories(out2);
  Bstr folder2(out2);
  ASSERT_EQ(object_->SplitIntoSinglePages(over.get(), folder2.get(), base.get(), &code), S_OK);
  EXPECT_EQ(code, 404);
  // An output folder too long for the prefix.
  Bstr longFolder(out2 + "/" + std::string(kSplitJobTextSize, 'o'));
  Bstr in(testsupport::CorpusPath("rotated-4-pages.pdf"));
  ASSERT_EQ(object_->SplitIntoSinglePages(in.get(), longFolder.get(), base.get(), &code), S_OK);
  EXPECT_EQ(code, 404);
  // A zero unit would cut the path short.
  std::u16string withZero = comtest::U(out2 + "/p");
  withZero.push_back(u'\0');
  withZero += u"x";
  Bstr zero(withZero);
  ASSERT_EQ(object_->SplitIntoSinglePages(in.get(), zero.get(), base.get(), &code), S_OK);
  EXPECT_EQ(code, 404);
  ASSERT_EQ(object_->SplitByBookmarks(zero.get(), folder2.get(), 1, 1, &code), S_OK);
  EXPECT_EQ(code, 404);
  EXPECT_TRUE(FilesIn(out2).empty());
}

TEST_F(ObjectFaults, ARefusedTemporaryRootIsTheResult) {
  const std::string tmp = temp_.File("tmp");
  fs::create_directories(tmp);
  testsupport::EnvScope tmpdir("TMPDIR", tmp);
  // Someone else's link where this user's temporary root belongs.
  const std::string elsewhere = temp_.File("elsewhere");
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, PlatformTempRootPath(tmp, geteuid()));
  const std::string out = temp_.File("out");
  fs::create_directories(out);
  Bstr in(testsupport::CorpusPath("rotated-4-pages.pdf"));
  Bstr folder(out);
  Bstr base(std::string("p"));
  int32_t code = -1;
  ASSERT_EQ(object_->SplitIntoSinglePages(in.get(), folder.get(), base.get(), &code), S_OK);
  EXPECT_EQ(code, 411);
  ASSERT_EQ(object_->SplitByFileSize(in.get(), folder.get(), 10, &code), S_OK);
  EXPECT_EQ(code, 411);
  EXPECT_TRUE(FilesIn(out).empty());
  EXPECT_TRUE(FilesIn(elsewhere).empty());
}

// In this process's own copy of the object, where allocation failures can be made.
TEST(ObjectInProcess, ABstrThatCannotBeMadeIsOutOfMemory) {
  CVORNQuorvex* object = CVORNQuorvex::Create();
  ASSERT_NE(object, nullptr);
  BSTR text = reinterpret_cast<BSTR>(&text);  // not null before the call
  SysAllocFailNext(1);
  EXPECT_EQ(object->GetVersionNumber(&text), E_OUTOFMEMORY);
  EXPECT_EQ(text, nullptr);
  text = reinterpret_cast<BSTR>(&text);
  SysAllocFailNext(1);
  EXPECT_EQ(object->GetErrorMessage(403, &text), E_OUTOFMEMORY);
  EXPECT_EQ(text, nullptr);
  // Late-bound the failure is the call's result too.
  SysAllocFailNext(1);
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(ComInvokeByName(object, u"GetVersionNumber", DISPATCH_METHOD, nullptr, 0, &result),
            E_OUTOFMEMORY);
  EXPECT_EQ(result.vt, VT_EMPTY);
  ASSERT_EQ(object->GetVersionNumber(&text), S_OK);
  EXPECT_NE(text, nullptr);
  SysFreeString(text);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(ComModuleLockCount(), 0);
}

TEST(ObjectInProcess, OutputFolderAndFileSizeBase) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"", "", ""},
      {"/out", "/out/", ""},
      {"/out/", "/out/", ""},
      {"C:\\out\\", "C:\\out\\", ""},
  };
  for (const auto& [folder, expected, unused] : cases) {
    EXPECT_EQ(QuorvexOutputFolder(folder), expected) << folder;
  }
  const std::vector<std::tuple<std::string, std::string, std::string>> bases = {
      {"/out/", "/in/Report.PDF", "/out/Report_"},
      {"C:\\out\\", "C:\\in\\Report.pdf", "C:\\out\\Report_"},
      {"/out/", "/in/a.b.Pdf", "/out/a.b_"},
      {"/out/", "/in/notes.txt", "/out/notes.txt"},
      {"", "x.pdf", "x_"},
      {"/out/", "/in/.pdf", "/out/_"},
  };
  for (const auto& [folder, input, expected] : bases) {
    EXPECT_EQ(QuorvexFileSizeBase(folder, input), expected) << input;
  }
}

}  // namespace com_object_test
