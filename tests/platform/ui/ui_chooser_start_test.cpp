// Where the file and folder choosers open: the field's folder, else the last folder chosen, else
// the home folder; the back end is told in the request's startFolder.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/ui/ui_chooser_start.h"
#include "platform/ui/ui_folder.h"
#include "platform/ui/ui_headless.h"
#include "tests/support/fixtures.h"
#include "tests/support/scopes.h"

namespace ui_chooser_start_test {

namespace fs = std::filesystem;

enum class Kind { kFile, kFolder };

// Opens a chooser for the field and answers it with answer (nothing: cancel); the folder it
// opened at.
std::string StartOf(Kind kind, const std::string& field,
                    std::optional<std::string> answer = std::nullopt) {
  std::string start = "<not shown>";
  UIHeadlessScript script;
  script.chooseFile = [&](const UIFileDialog& request) {
    start = request.startFolder;
    return answer;
  };
  script.chooseFolder = [&](const UIFolderDialog& request) {
    start = request.startFolder;
    return answer;
  };
  UIScopedHeadlessScript scope(script);
  std::string chosen;
  if (kind == Kind::kFile) {
    UIFileDialog request;
    request.fieldPath = field;
    request.startFolder = "/set/by/the/caller";  // the layer's own answer wins
    UIChooseFile(request, &chosen);
  } else {
    UIFolderDialog request;
    request.initialFolder = field;
    UIChooseFolder(request, &chosen);
  }
  return start;
}

class ChooserStartTest : public ::testing::Test {
 protected:
  void SetUp() override { UIChooserForget(); }
  void TearDown() override { UIChooserForget(); }

  std::string Folder(const std::string& name) {
    const std::string path = work_.File(name);
    fs::create_directories(path);
    return fs::absolute(path).lexically_normal().string();
  }

  testsupport::TempDir work_;
};

TEST_F(ChooserStartTest, TheFieldsFolderElseTheLastChosenElseHome) {
  const std::string home = Folder("home");
  testsupport::EnvScope homeScope("HOME", home);
  const std::string a = Folder("a");
  const std::string b = Folder("b");
  const std::string c = Folder("c");
  testsupport::WriteFile(a + "/in.pdf", "%PDF-1.4\n");
  std::string backslashed = a + "/in.pdf";
  for (char& ch : backslashed) ch = ch == '/' ? '\\' : ch;

  struct Row {
    Kind kind;
    std::string field;
    std::string expected;
  };
  const auto check = [](const std::string& when, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      EXPECT_EQ(StartOf(row.kind, row.field), row.expected)
          << when << ", " << (row.kind == Kind::kFile ? "file" : "folder") << " field \""
          << row.field << "\"";
    }
  };
  // Nothing chosen yet (a cancelled chooser chooses nothing).
  check("nothing chosen", {{Kind::kFile, "", home},
                           {Kind::kFolder, "", home},
                           {Kind::kFile, a + "/in.pdf", a},
                           {Kind::kFile, backslashed, a},
                           {Kind::kFile, a + "/not-yet.pdf", a},
                           {Kind::kFolder, a, a},
                           {Kind::kFolder, a + "/", a},
                           {Kind::kFolder, a + "/missing/deeper", home},
                           {Kind::kFile, "/no/such/place/x.pdf", home},
                           {Kind::kFile, "typed.pdf", home}});

  // A file chosen in b: its folder is where choosers without a usable field open.
  StartOf(Kind::kFile, "", b + "/picked.pdf");
  check("a file chosen in b", {{Kind::kFile, "", b},
                               {Kind::kFolder, "/no/such/place", b},
                               {Kind::kFile, a + "/in.pdf", a},
                               {Kind::kFolder, a, a}});

  // A folder chosen: the folder itself.
  StartOf(Kind::kFolder, a, c + "/");
  check("folder c chosen", {{Kind::kFile, "", c}, {Kind::kFolder, "", c}});

  // The last folder chosen is gone: home again.
  fs::remove(c);
  check("c removed", {{Kind::kFile, "", home}});
}

}  // namespace ui_chooser_start_test
