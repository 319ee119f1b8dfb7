// The plug-in inside the viewer: entry and handshake, menus, toolbar and their states.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "pdflib/errors/report.h"
#include "tests/apps/viewer/viewer_fixture.h"

namespace viewertest {
namespace plugin_ui_test {

// Checks the submenu's items in order by both title and command name, then where the submenu and
// the help and about entries hang in the viewer's menus.
TEST_F(ViewerTest, SubmenuHelpAndAboutAreInPlace) {
  VwMenu root = VHFindMenu("ZNKT:KQVA:Root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(VHMenuTitle(root), "VORN PDF Quorvex Assistant");
  std::vector<std::pair<std::string, std::string>> items;
  // Pairs of title and name let one comparison check the order and both fields of every item.
  for (const VHMenuEntry& e : VHMenuEntries(root)) items.emplace_back(e.title, e.name);
  const std::vector<std::pair<std::string, std::string>> expected{
      {"New", "ZNKT:KQVA:New"},
      {"Open", "ZNKT:KQVA:Open"},
      {"Save", "ZNKT:KQVA:Save"},
      {"Close", "ZNKT:KQVA:Close"},
      {"Show Text", "ZNKT:KQVA:Show Text"},
      {"Show Run Start", "ZNKT:KQVA:Show Run Start"},
      {"Activate Rectangle Tool", "ZNKT:KQVA:RectangleTool"},
      {"View Commands", "ZNKT:KQVA:CommandOrder"}};
  EXPECT_EQ(items, expected);
  // The submenu hangs at the end of the top-level "Extensions".
  auto extensions = VHMenuEntries(VHFindMenu("Extensions"));
  ASSERT_FALSE(extensions.empty());
  EXPECT_EQ(extensions.back().name, "ZNKT:KQVA:Root");
  // The last Extensions entry must open the very menu found by name, not just carry its name.
  EXPECT_EQ(extensions.back().submenu, root);
  for (const char* menu : {"UsingExtensions", "AboutExtensions"}) {
    auto entries = VHMenuEntries(VHFindMenu(menu));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().title, "VORN PDF Quorvex Assistant...");
  }
  EXPECT_EQ(VHMenuEntries(VHFindMenu("UsingExtensions")).back().name, "ZNKT:KQVA:Help");
  EXPECT_EQ(VHMenuEntries(VHFindMenu("AboutExtensions")).back().name, "ZNKT:KQVA:About");
  // "Extensions" is top level, the two others under Help.
  std::vector<std::string> top;
  for (VwMenu menu : VHTopMenus()) top.push_back(VHMenuTitle(menu));
  // Only the presence of "Extensions" among the top-level menus is checked here.
  EXPECT_NE(std::find(top.begin(), top.end(), "Extensions"), top.end());
}

TEST_F(ViewerTest, ToolbarButtonsInOrderWithTipsAndTheFlyOut) {
  const auto buttons = VHToolbarButtons("VORN PDF Quorvex Assistant");
  // Exactly five buttons, so the loop below can index both arrays up to 5.
  ASSERT_EQ(buttons.size(), 5u);
  const std::pair<const char*, const char*> expected[] = {
      {"ZNKT:KQVA:New", "Create a new CRD file"},
      {"ZNKT:KQVA:ShowText", "Show Text as VORN PDF Quorvex sees it"},
      {"ZNKT:KQVA:ShowRunStart", "Show the start of text runs"},
      {"ZNKT:KQVA:ActivateRectangleTool", "Activate the Rectangle Tool"},
      {"ZNKT:KQVA:CommandOrder", "Display and reorder commands"}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(buttons[i].name, expected[i].first);
    EXPECT_EQ(buttons[i].tip, expected[i].second);
    EXPECT_NE(VHButtonImage(buttons[i].name), nullptr);
  }
  // Open, Save and Close live only in the New button's fly-out, so their tips are asked for by
  // name below rather than found in the button list.
  EXPECT_TRUE(buttons[0].hasFlyout);
  EXPECT_EQ(buttons[0].flyout,
            (std::vector<std::string>{"ZNKT:KQVA:Open", "ZNKT:KQVA:Save", "ZNKT:KQVA:Close"}));
  EXPECT_EQ(VHButtonTip("ZNKT:KQVA:Open"), "Open an existing CRD file");
  EXPECT_EQ(VHButtonTip("ZNKT:KQVA:Save"), "Save the active CRD file");
  EXPECT_EQ(VHButtonTip("ZNKT:KQVA:Close"), "Close the active CRD file");
  // The dock position record, once per layout.
  const auto positions = VHToolbarPositions("VORN PDF Quorvex Assistant");
  ASSERT_EQ(positions.size(), 2u);
  // Each record is read as six 32-bit words from its start and a 16-bit value at byte offset 36;
  // memcpy avoids assuming the record's alignment, and words 1 and 2 are left unchecked.
  for (const auto& record : positions) {
    int32_t words[6];
    std::memcpy(words, record.data(), sizeof words);
    EXPECT_EQ(words[0], 40);
    EXPECT_EQ(words[3], 0x7fffffff);
    EXPECT_EQ(words[4], -1);
    EXPECT_EQ(words[5], -1);
    int16_t last = 0;
    std::memcpy(&last, record.data() + 36, 2);
    EXPECT_EQ(last, 1);
  }
}

// Enabling and marking of items and buttons in the states a person meets.
TEST_F(ViewerTest, EnablingAndMarkingFollowTheState) {
  const std::string pdf = testsupport::CorpusPath("pdflatex-4-pages-classic.pdf");
  Open(pdf);
  struct State {
    const char* name;
    std::function<void()> enter;
    bool save, close, toggles, showTextMarked, runStartMarked, toolMarked;
  };
  // The states are entered in this order and build on each other: each enter acts on whatever the
  // previous one left, so the drag relies on the tool New turned on, and "closed" follows "tool
  // off".
  const State states[] = {
      {"no file", [] {}, false, false, false, false, false, false},
      {"new file, no rectangle", [] { VHMenuItemRun("ZNKT:KQVA:New"); }, false, true, true,
       false, false, true},
      {"a rectangle", [this] { Drag(100, 100, 200, 150); }, true, true, true, false, false, true},
      {"overlays on", [] {
         // One overlay is switched from the menu and the other from its button; both must mark
         // only the toolbar buttons, since menu items are never marked.
         VHMenuItemRun("ZNKT:KQVA:Show Text");
         VHButtonRun("ZNKT:KQVA:ShowRunStart");
       }, true, true, true, true, true, true},
      {"tool off", [] { VHMenuItemRun("ZNKT:KQVA:RectangleTool"); }, true, true, true, true, true,
       false},
      {"closed", [] { VHMenuItemRun("ZNKT:KQVA:Close"); }, false, false, false, false, false,
       false},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    state.enter();
    EXPECT_TRUE(VHMenuItemEnabled("ZNKT:KQVA:New"));
    EXPECT_TRUE(VHMenuItemEnabled("ZNKT:KQVA:Open"));
    EXPECT_TRUE(VHMenuItemEnabled("ZNKT:KQVA:Help"));
    EXPECT_TRUE(VHMenuItemEnabled("ZNKT:KQVA:About"));
    EXPECT_EQ(VHMenuItemEnabled("ZNKT:KQVA:Save"), state.save);
    EXPECT_EQ(VHButtonEnabled("ZNKT:KQVA:Save"), state.save);
    EXPECT_EQ(VHMenuItemEnabled("ZNKT:KQVA:Close"), state.close);
    for (const char* item : {"ZNKT:KQVA:Show Text", "ZNKT:KQVA:Show Run Start",
                             "ZNKT:KQVA:RectangleTool", "ZNKT:KQVA:CommandOrder"}) {
      EXPECT_EQ(VHMenuItemEnabled(item), state.toggles) << item;
      EXPECT_FALSE(VHMenuItemMarked(item)) << item;  // no menu item is ever marked
    }
    EXPECT_EQ(VHButtonMarked("ZNKT:KQVA:ShowText"), state.showTextMarked);
    EXPECT_EQ(VHButtonMarked("ZNKT:KQVA:ShowRunStart"), state.runStartMarked);
    EXPECT_EQ(VHButtonMarked("ZNKT:KQVA:ActivateRectangleTool"), state.toolMarked);
    // The active tool type follows the tool's mark: "ZNKT:CoordinatorTool" while marked, otherwise
    // "Hand".
    EXPECT_EQ(VHActiveToolType(), state.toolMarked ? "ZNKT:CoordinatorTool" : "Hand");
    for (const char* button : {"ZNKT:KQVA:New", "ZNKT:KQVA:Open", "ZNKT:KQVA:Save",
                               "ZNKT:KQVA:Close", "ZNKT:KQVA:CommandOrder"}) {
      EXPECT_FALSE(VHButtonMarked(button)) << button;
    }
  }
}

// A copy of the plug-in is a new module: its handshake runs on a fresh state.
struct Handshake {
  // True when PlugInMain returned nonzero.
  bool entered;
  // The version the plug-in wrote back through its out-parameter.
  uint32_t version;
  // True only when a handshake proc came back, it returned nonzero and it filled in
  // setupExtension.
  bool shaken;
};
// Each call copies the plug-in to a new numbered file, because dlopen on a path already loaded
// returns that module again; the copy stays loaded after return, so every handshake starts from
// the state of a freshly loaded module.
Handshake RunHandshake(uint32_t viewerVersion) {
  static int copies = 0;
  const std::string copy = std::string(std::getenv("TMPDIR")) + "/copy" +
                           std::to_string(copies++) + ".api";
  std::filesystem::copy_file(QUORVEX_VIEWER_PLUGIN_FILE, copy,
                             std::filesystem::copy_options::overwrite_existing);
  void* module = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(module, nullptr) << dlerror();
  auto entry = reinterpret_cast<VwPlugInMain>(dlsym(module, "PlugInMain"));
  // The second word is the module handle, the same reference the viewer passes when it loads the
  // plug-in.
  void* const words[2] = {nullptr, module};
  Handshake result{false, 0, false};
  VwHandshakeProc handshake = nullptr;
  result.entered = entry(viewerVersion, &result.version, &handshake, words) != 0;
  VwHandshake record{kVwHandshakeVersion, 77, VHCoreTable(), nullptr};
  // Short-circuiting means a missing handshake proc yields false without a call.
  result.shaken = handshake != nullptr && handshake(kVwHandshakeVersion, &record) != 0 &&
                  record.setupExtension != nullptr;
  return result;
}

// Each case starts from the default offers and changes one table: an empty version list withdraws
// it, a list offers it at those versions only, and a null table leaves every offer as is.
TEST_F(ViewerTest, HandshakeCases) {
  struct Case {
    const char* what;
    const char* table;
    std::vector<uint32_t> versions;
    bool shaken;
  };
  const Case cases[] = {
      {"every table", nullptr, {}, true},
      {"viewer at 0x50000 only", "AcroView", {0x50000}, true},
      {"AcroView only as 0x40005", "AcroView", {0x40005}, false},
      {"PDSysFont as 0x40005", "PDSysFont", {0x40005}, true},
      {"PDSysFont as 0x40000", "PagePDEContent", {0x40000}, true},
      {"PDSysFont below its lowest", "PDSysFont", {0x20003}, false},
      {"ASExtra missing", "ASExtra", {}, true},
      {"AcroViewSweetPea missing", "AcroViewSweetPea", {}, true},
      {"PDMetadata missing", "PDMetadata", {}, true},
      {"Win missing", "Win", {}, false},
      {"Cos missing", "Cos", {}, false},
  };
  // Whatever the tables, entry succeeds and answers 0x20000 for a 0x50001 viewer; only the
  // handshake outcome varies, failing when Win or Cos is missing or a needed table is offered too
  // low.
  for (const Case& c : cases) {
    VHResetOffers();
    if (c.table != nullptr) VHOfferTable(c.table, c.versions);
    const Handshake h = RunHandshake(0x50001);
    EXPECT_TRUE(h.entered) << c.what;
    EXPECT_EQ(h.version, 0x20000u) << c.what;
    EXPECT_EQ(h.shaken, c.shaken) << c.what;
  }
  // With a 0x10000 viewer the answered version drops to the viewer's own, 0x10000, instead of
  // 0x20000.
  VHResetOffers();
  EXPECT_EQ(RunHandshake(0x10000).version, 0x10000u);
}

TEST_F(ViewerTest, MissingNeededTableLeavesTheViewerRunningWithoutThePlugIn) {
  // A folder of its own each time: a copy written over a module still loaded would change its
  // code under it, and one at the same path would be that module again.
  testsupport::TempDir dir;
  const std::string folder = dir.path();
  // The fresh folder holds just this one copy, so the load below yields a single result.
  std::filesystem::copy_file(QUORVEX_VIEWER_PLUGIN_FILE, folder + "/KQVAssist.api");
  VHOfferTable("PDModel", {});
  const auto results = VHLoadPlugIns(folder);
  // Offers are restored before any assertion, so a failing ASSERT cannot leave PDModel withdrawn
  // for later tests.
  VHResetOffers();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].loaded);
  EXPECT_EQ(results[0].failure, "handshake failed");
  // The viewer goes on: the plug-in loaded at start still answers.
  EXPECT_TRUE(VHMenuItemEnabled("ZNKT:KQVA:New"));
}

// Lists the plug-in's dynamic symbols with readelf and keeps the defined, non-local, named ones;
// exactly one, PlugInMain, may remain.
TEST(ViewerExports, PlugInMainIsTheOnlyExport) {
  const std::string command =
      std::string("readelf --dyn-syms -W '") + QUORVEX_VIEWER_PLUGIN_FILE + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> defined;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char num[32], value[64], size[32], type[32], bind[32], vis[32], ndx[32], name[512] = "";
    // Lines with fewer than seven fields, such as section headers and blank lines, are not symbol
    // rows.
    if (std::sscanf(line, "%31s %63s %31s %31s %31s %31s %31s %511s", num, value, size, type,
                    bind, vis, ndx, name) < 7) {
      continue;
    }
    // "Ndx" matches the column-title row; UND marks symbols the plug-in imports rather than
    // defines.
    if (std::string(ndx) == "UND" || std::string(ndx) == "Ndx" || name[0] == 0) continue;
    if (std::string(bind) == "LOCAL") continue;
    defined.push_back(name);
  }
  pclose(pipe);
  EXPECT_EQ(defined, std::vector<std::string>{"PlugInMain"});
}

// The plug-in's library is its own: its start and its reports leave the host's library as it was.
TEST_F(ViewerTest, HostLibraryStateIsUntouchedByThePlugIn) {
  // A snapshot of the host library's first recorded error, compared after the plug-in's reader has
  // reported on a bad file.
  const uint32_t firstError = gFirstErrorCode.load();
  // A file the plug-in's reader refuses makes its library report.
  testsupport::TempDir dir;
  const std::string bad = dir.File("bad.crd");
  testsupport::WriteFile(bad, "splitOnTextChange 10 0 5 0\r\n");
  Open(testsupport::CorpusPath("pdflatex-4-pages-classic.pdf"));
  // Any alert the failed Open raises is answered with 1 so the run does not wait on it.
  VHSetAlertAnswerer([](const VHAlert&) { return 1; });
  RunWithChooser("ZNKT:KQVA:Open", bad);
  EXPECT_EQ(gFirstErrorCode.load(), firstError);
}

}  // namespace plugin_ui_test
}  // namespace viewertest

namespace viewertest {
namespace plugin_ui_test {

// The plug-in's library reports through its own error report template, so they are seen.
TEST_F(ViewerTest, PlugInLibraryReportsAreShown) {
  // Save is pointed at a path that is already a directory, so writing the file fails inside the
  // plug-in's library.
  testsupport::TempDir dir;
  const std::string target = dir.File("folder.crd");
  std::filesystem::create_directory(target);
  Open(testsupport::CorpusPath("pdflatex-4-pages-classic.pdf"));
  VHMenuItemRun("ZNKT:KQVA:New");
  // A rectangle is drawn so that Save is enabled, as the state table requires.
  Drag(10, 10, 100, 100);
  std::vector<int32_t> templates;
  UIHeadlessScript script;
  script.chooseFile = [&](const UIFileDialog&) { return std::optional<std::string>(target); };
  // Every dialog template shown is recorded without being answered; 137 must be among them.
  script.dialog = [&](UIWindow, UIModule, int32_t id) { templates.push_back(id); };
  script.messageBox = [](UIWindow, const std::string&, const std::string&, uint32_t) { return 1; };
  UIScopedHeadlessScript scoped(std::move(script));
  VHSetAlertAnswerer([](const VHAlert&) { return 1; });
  VHMenuItemRun("ZNKT:KQVA:Save");
  EXPECT_NE(std::find(templates.begin(), templates.end(), 137), templates.end());
  // The failed save must leave the directory in place rather than replace it with a file.
  EXPECT_TRUE(std::filesystem::is_directory(target));
}

}  // namespace plugin_ui_test
}  // namespace viewertest
