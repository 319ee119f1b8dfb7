// Every split method of the automation object on the shared corpus, early- and late-bound, with
// the fragments checked by qpdf and pdftotext; the modes, the texts and the failures a client
// sees; nothing printed.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "engine/split/coordinate_file.h"
#include "engine/version/module_version.h"
#include "engine/worker/job_worker.h"
#include "pdflib/errors/report.h"
#include "tests/apps/com/com_client_fixture.h"
#include "tests/engine/split/cross_link_check.h"
#include "tests/support/scopes.h"

namespace com_split_corpus_test {

namespace fs = std::filesystem;
using comtest::Arg;
using comtest::Bool;
using comtest::CallResult;
using comtest::CallSplit;
using testsupport::CorpusPath;
using testsupport::PageTexts;
using testsupport::Quoted;

// This corpus file is used by several tests, which each expect its fragments to add up to 117
// pages.
constexpr const char* kGeotopo = "geotopo-117-pages-outlines.pdf";

// Only file names are returned, and they are sorted, so comparisons do not depend on directory
// iteration order.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Gives -1 when qpdf fails, which makes any page total built from it wrong. std::stoi skips
// leading whitespace and stops at the trailing newline.
int PageCount(const std::string& path) {
  std::string output;
  if (testsupport::RunCommand("qpdf --show-npages " + Quoted(path), &output) != 0) return -1;
  return std::stoi(output);
}

// Only qpdf's exit status is used; its report is discarded.
bool QpdfAccepts(const std::string& path) {
  return testsupport::RunCommand("qpdf --check " + Quoted(path) + " >/dev/null") == 0;
}

// Tests that check fragments with these tools skip when either tool is absent.
bool HaveTools() { return testsupport::HaveTool("qpdf") && testsupport::HaveTool("pdftotext"); }

// Standard output and error go to a file for the scope; Text() tells what was written.
class CaptureStdio {
 public:
  explicit CaptureStdio(const std::string& path) : path_(path) {
    // Flushing first sends output written before the capture to the real streams and not into the
    // file.
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = dup(1);
    err_ = dup(2);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Both descriptors now share one open file, so stdout and stderr text interleave in it. The
    // temporary descriptor is closed because 1 and 2 keep the file open.
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
  }
  ~CaptureStdio() { Restore(); }
  std::string Text() {
    // Restoring first flushes everything into the file before it is read. It also means later test
    // output, such as assertion messages, is no longer captured.
    Restore();
    return testsupport::ReadFile(path_);
  }

 private:
  void Restore() {
    // A negative saved descriptor marks the streams as already restored, so the destructor does
    // nothing after Text().
    if (out_ < 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out_, 1);
    dup2(err_, 2);
    close(out_);
    close(err_);
    out_ = err_ = -1;
  }
  std::string path_;
  int out_ = -1;
  int err_ = -1;
};

// The parameter chooses the binding: true calls through IDispatch and false through the vtable, as
// the instance names "Late" and "Early" show. CallSplit builds the call for either binding from
// the same argument list.
class SplitMethods : public comtest::ComClientTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool Late() const { return GetParam(); }
  CallResult Call(const std::string& method, const std::vector<Arg>& args) {
    return CallSplit(object_, Late(), method, args);
  }
  std::string Folder(const std::string& name) {
    // Each call creates a fresh directory under the test's temporary area.
    const std::string path = temp_.File(name);
    fs::create_directories(path);
    return path;
  }
};

TEST_P(SplitMethods, BookmarksOfGeotopoAtLevelOne) {
  if (!HaveTools()) GTEST_SKIP() << "qpdf and pdftotext are needed";
  const std::string out = Folder("out");
  const CallResult r = Call("SplitByBookmarks", {CorpusPath(kGeotopo), out, 1, 1});
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.errorCode, 0);
  const std::vector<std::string> files = FilesIn(out);
  // Twelve fragments, one of them untitled.pdf, that qpdf accepts and that add up to all 117
  // pages. This shows no page is lost or repeated.
  EXPECT_EQ(files.size(), 12u);
  EXPECT_NE(std::find(files.begin(), files.end(), "untitled.pdf"), files.end());
  int pages = 0;
  for (const std::string& name : files) {
    EXPECT_TRUE(QpdfAccepts(out + "/" + name)) << name;
    pages += PageCount(out + "/" + name);
  }
  EXPECT_EQ(pages, 117);
}

TEST_P(SplitMethods, ControlFileWithFullPathsIgnoresTheOutputFolder) {
  if (!HaveTools()) GTEST_SKIP() << "qpdf and pdftotext are needed";
  const std::string source = CorpusPath("pdflatex-4-pages-classic.pdf");
  const std::vector<std::string> texts = PageTexts(source);
  ASSERT_EQ(texts.size(), 4u);
  const std::string out = Folder("out");
  const std::string control = temp_.File("control.txt");
  // Each control line holds a page list, a tab and a full output path, ending in CRLF. "3-4,1"
  // gives pages 3, 4, 1 and "2,1-2" gives 2, 1, 2, so pages may repeat and appear out of order.
  testsupport::WriteFile(control, "3-4,1\t" + out + "/a.pdf\r\n2,1-2\t" + out + "/b.pdf\r\n");
  const CallResult r = Call("SplitByControlFile",
                            {source, temp_.File("never"), control, Bool{VARIANT_TRUE}});
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.errorCode, 0);
  // Every target is a full path, so the output folder argument is never used and never created.
  EXPECT_FALSE(fs::exists(temp_.File("never")));
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"a.pdf", "b.pdf"}));
  const std::map<std::string, std::vector<int>> expected = {{"a.pdf", {3, 4, 1}},
                                                            {"b.pdf", {2, 1, 2}}};
  for (const auto& [name, pages] : expected) {
    EXPECT_TRUE(QpdfAccepts(out + "/" + name)) << name;
    const std::vector<std::string> got = PageTexts(out + "/" + name);
    ASSERT_EQ(got.size(), pages.size()) << name;
    // Page numbers in the control file start at 1, so page p of the source has text texts[p - 1].
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(got[i], texts[pages[i] - 1]) << name;
  }
}

TEST_P(SplitMethods, CoordinateFileGivesTheFragmentsOfItsStart) {
  if (!HaveTools()) GTEST_SKIP() << "qpdf and pdftotext are needed";
  const std::string header = " 300 830 560 800";
  // Both rules use the same four numbers as their rectangle.
  const std::string rules = "splitontextchange" + header + "\nprovidefilename" + header + "\n";
  const std::string coordinates = temp_.File("headers.crd");
  testsupport::WriteFile(coordinates, rules);
  const std::string source = CorpusPath(kGeotopo);

  // The engine's own start, run here in the host.
  const std::string direct = Folder("direct");
  {
    // The engine entry point is called directly in the host, with silent mode on and starts
    // waiting. Waiting is switched off again, and the scope restores silent mode, before the COM
    // call runs. A return of 0 means the split started without error.
    testsupport::SilentModeScope silent(1);
    SplitJobSetStartsWait(1);
    EXPECT_EQ(SplitByCoordinateFileStart(nullptr, nullptr, source.c_str(), 0,
                                         coordinates.c_str(), (direct + "/").c_str(), 0, 0, 0, 1,
                                         0, 0),
              0u);
    SplitJobSetStartsWait(0);
  }
  const std::string out = Folder("out");
  const CallResult r = Call("SplitByCoordFile", {source, out, coordinates});
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.errorCode, 0);
  const std::vector<std::string> files = FilesIn(out);
  EXPECT_GT(files.size(), 1u);
  // The server must produce the same fragment names as the engine's direct run.
  EXPECT_EQ(files, FilesIn(direct));
  int pages = 0;
  for (const std::string& name : files) {
    EXPECT_TRUE(QpdfAccepts(out + "/" + name)) << name;
    pages += PageCount(out + "/" + name);
  }
  EXPECT_EQ(pages, 117);
}

TEST_P(SplitMethods, FileSizeNamesFragmentsAfterTheInputInAnyCase) {
  if (!HaveTools()) GTEST_SKIP() << "qpdf and pdftotext are needed";
  // The input has a mixed-case name and an upper-case extension. Each fragment must start with
  // "Report_", keeping the stem as written whatever the extension's case.
  const std::string in = Folder("in") + "/Report.PDF";
  fs::copy_file(CorpusPath(kGeotopo), in);
  const std::string out = Folder("out");
  const CallResult r = Call("SplitByFileSize", {in, out, 200});
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.errorCode, 0);
  const std::vector<std::string> files = FilesIn(out);
  EXPECT_GT(files.size(), 1u);
  int pages = 0;
  for (const std::string& name : files) {
    EXPECT_EQ(name.rfind("Report_", 0), 0u) << name;
    EXPECT_TRUE(QpdfAccepts(out + "/" + name)) << name;
    pages += PageCount(out + "/" + name);
  }
  EXPECT_EQ(pages, 117);
}

TEST_P(SplitMethods, SinglePagesIntoTheCurrentFolderKeepTheirText) {
  if (!HaveTools()) GTEST_SKIP() << "qpdf and pdftotext are needed";
  const std::string source = CorpusPath("rotated-4-pages.pdf");
  const std::vector<std::string> texts = PageTexts(source);
  ASSERT_EQ(texts.size(), 4u);
  const std::string here = Folder("here");
  const fs::path previous = fs::current_path();
  // An empty output folder means the current directory. The previous directory is restored right
  // after the call, before any ASSERT can return early.
  fs::current_path(here);
  const CallResult r = Call("SplitIntoSinglePages", {source, std::string(), std::string("pg")});
  fs::current_path(previous);
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.errorCode, 0);
  EXPECT_EQ(FilesIn(here),
            (std::vector<std::string>{"pg1.pdf", "pg2.pdf", "pg3.pdf", "pg4.pdf"}));
  for (int i = 0; i < 4; ++i) {
    const std::string path = here + "/pg" + std::to_string(i + 1) + ".pdf";
    EXPECT_TRUE(QpdfAccepts(path));
    const std::vector<std::string> got = PageTexts(path);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], texts[i]);
  }
}

TEST_P(SplitMethods, OverwriteOffAddsASuffixOnReplaces) {
  const std::string source = CorpusPath("rotated-4-pages.pdf");
  const std::string out = Folder("out");
  // An output folder ending in a slash is accepted as well.
  auto run = [&] { return Call("SplitIntoSinglePages", {source, out + "/", std::string("p")}); };
  ASSERT_EQ(run().errorCode, 0);
  ASSERT_EQ(run().errorCode, 0);
  // With overwrite off, the second run keeps the first four files and writes four more with a "_1"
  // suffix, such as p1_1.pdf, so there are eight.
  EXPECT_EQ(FilesIn(out).size(), 8u);
  EXPECT_TRUE(fs::exists(out + "/p1_1.pdf"));
  // 1 is not VARIANT_TRUE, but any non-zero value turns overwriting on.
  ASSERT_EQ(object_->SetOverwriteMode(1), S_OK);
  ASSERT_EQ(run().errorCode, 0);
  // With overwrite on, the third run replaces existing files instead of adding more, so the count
  // stays eight.
  EXPECT_EQ(FilesIn(out).size(), 8u);
}

// Update mode: only VARIANT_TRUE turns it on; then the bookmark fragments of geotopo point at
// each other.
TEST_P(SplitMethods, UpdateModeNeedsVariantTrue) {
  // The cross-link check script needs the pikepdf module.
  if (!HaveTools() || testsupport::RunCommand("/usr/bin/python3 -c 'import pikepdf'") != 0) {
    GTEST_SKIP() << "qpdf, pdftotext and pikepdf are needed";
  }
  const std::string source = CorpusPath(kGeotopo);
  const std::vector<std::string> sourceTexts = PageTexts(source);
  const std::string script = temp_.File("check.py");
  testsupport::WriteFile(script, splittest::kCrossLinkCheck);
  // 1 is tried first and VARIANT_TRUE second, each with its own output folder.
  for (const VARIANT_BOOL mode : {VARIANT_BOOL{1}, VARIANT_TRUE}) {
    const std::string out = Folder(mode == 1 ? "one" : "true");
    ASSERT_EQ(object_->SetUpdateMode(mode), S_OK);
    const CallResult r = Call("SplitByBookmarks", {source, out, 1, 1});
    ASSERT_EQ(r.errorCode, 0);
    std::string arguments;
    // Each fragment is matched to the source page whose text equals its first page. The script
    // receives path:startIndex:pageCount for every fragment.
    for (const std::string& name : FilesIn(out)) {
      const std::vector<std::string> texts = PageTexts(out + "/" + name);
      ASSERT_FALSE(texts.empty()) << name;
      const auto at = std::find(sourceTexts.begin(), sourceTexts.end(), texts[0]);
      ASSERT_NE(at, sourceTexts.end()) << name;
      arguments += " " + Quoted(out + "/" + name + ":" +
                                std::to_string(at - sourceTexts.begin()) + ":" +
                                std::to_string(texts.size()));
    }
    std::string output;
    const int status = testsupport::RunCommand(
        "/usr/bin/python3 " + Quoted(script) + " " + Quoted(source) + arguments, &output);
    // With 1 update mode stays off, so the cross-link check must fail. With VARIANT_TRUE it must
    // pass.
    if (mode == VARIANT_TRUE) {
      EXPECT_EQ(status, 0) << output;
    } else {
      EXPECT_NE(status, 0) << "update mode was on for 1";
    }
  }
}

TEST_P(SplitMethods, FailuresTravelInTheErrorCodeAndNothingIsPrinted) {
  const std::string out = Folder("out");
  // The capture covers just the two calls and ends at Text(), before any assertion prints.
  CaptureStdio capture(temp_.File("stdio.txt"));
  const CallResult missing =
      Call("SplitIntoSinglePages", {temp_.File("missing.pdf"), out, std::string("p")});
  const CallResult encrypted = Call(
      "SplitIntoSinglePages", {CorpusPath("libreoffice-encrypted.pdf"), out, std::string("p")});
  const std::string printed = capture.Text();
  EXPECT_EQ(missing.hr, S_OK);
  // Both failures come back with S_OK and a code: 403 for the missing file and 103 for the
  // encrypted one. No fragment is written and nothing is printed.
  EXPECT_EQ(missing.errorCode, 403);
  EXPECT_EQ(encrypted.hr, S_OK);
  EXPECT_EQ(encrypted.errorCode, 103);
  EXPECT_EQ(printed, "");
  EXPECT_TRUE(FilesIn(out).empty());
}

// A refused coordinate file returns the reader's number; a page whose text cannot be read
// returns its number once every page has been split.
TEST_P(SplitMethods, CoordinateFileFailuresTravelInTheErrorCode) {
  const std::string refused = temp_.File("refused.crd");
  // The reader refuses this rule, so the call reports 107 and writes nothing.
  testsupport::WriteFile(refused, "extracttext 10 10 5 0\n");
  const std::string out = Folder("out");
  const CallResult irregular =
      Call("SplitByCoordFile", {CorpusPath("outlines-4-pages.pdf"), out, refused});
  EXPECT_EQ(irregular.hr, S_OK);
  EXPECT_EQ(irregular.errorCode, 107);
  EXPECT_TRUE(FilesIn(out).empty());

  const std::string change = temp_.File("change.crd");
  // On the file with an unreadable page, the split still writes all three fragments, and 13002 is
  // reported only after that.
  testsupport::WriteFile(change, "splitontextchange 60 720 400 690\n");
  const CallResult unreadable =
      Call("SplitByCoordFile", {std::string(QUORVEX_SOURCE_DIR) +
                                    "/tests/fixtures/real-world/unreadable-page-broken-flate.pdf",
                                out, change});
  EXPECT_EQ(unreadable.hr, S_OK);
  EXPECT_EQ(unreadable.errorCode, 13002);
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"unreadable-page-broken-flate.pdf",
                                                    "unreadable-page-broken-flate_1.pdf",
                                                    "unreadable-page-broken-flate_2.pdf"}));
}

// The instance names make each test appear as Early or Late.
INSTANTIATE_TEST_SUITE_P(Binding, SplitMethods, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Late" : "Early"; });

using Texts = comtest::ComClientTest;

TEST_F(Texts, ErrorMessagesAndTheVersionEarlyAndLate) {
  // Code 0 and an unknown code both give "Unknown error.", so 0 has no message of its own.
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {0, "Unknown error."}, {99999, "Unknown error."}, {403, "IO Error"},
      {108, "Control file is malformed."}};
  for (const auto& [code, text] : cases) {
    BSTR got = nullptr;
    ASSERT_EQ(object_->GetErrorMessage(code, &got), S_OK);
    EXPECT_EQ(comtest::N(got), text) << code;
    SysFreeString(got);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = code;
    VARIANT result;
    VariantInit(&result);
    // The lower-case name resolves in late binding too, and must return the same text.
    ASSERT_EQ(ComInvokeByName(object_, u"geterrormessage", DISPATCH_METHOD, &arg, 1, &result),
              S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(comtest::N(result.bstrVal), text) << code;
    VariantClear(&result);
  }
  // The project's version in style 4: "major.minor[.build] [revision]".
  std::string expected = std::to_string(QUORVEX_VERSION_MAJOR + 0) + "." +
                         std::to_string(QUORVEX_VERSION_MINOR + 0);
  if (QUORVEX_VERSION_PATCH + 0 != 0) expected += "." + std::to_string(QUORVEX_VERSION_PATCH + 0);
  expected += " [" + std::to_string(QUORVEX_VERSION_TWEAK + 0) + "]";
  BSTR version = nullptr;
  ASSERT_EQ(object_->GetVersionNumber(&version), S_OK);
  EXPECT_EQ(comtest::N(version), expected);
  SysFreeString(version);
  VARIANT result;
  VariantInit(&result);
  // A call that sets both the method and property-get flags is accepted.
  ASSERT_EQ(ComInvokeByName(object_, u"GetVersionNumber", DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                            nullptr, 0, &result),
            S_OK);
  EXPECT_EQ(comtest::N(result.bstrVal), expected);
  VariantClear(&result);
  // A null result pointer is allowed, and the version is then discarded.
  EXPECT_EQ(ComInvokeByName(object_, u"GetVersionNumber", DISPATCH_METHOD, nullptr, 0, nullptr),
            S_OK);
}

}  // namespace com_split_corpus_test
