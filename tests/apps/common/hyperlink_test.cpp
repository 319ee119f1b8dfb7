/*
 * Tests the link control, both on the about page and on bare headless dialogs: underlining, hand
 * cursor and colour by state, how its text and URL fill each other in, the beep and message box
 * for each opener failure, the fallback web command, and how that command is split into arguments.
 * Openers are shell scripts put first on PATH. Each one appends every argument it gets as a line
 * of its own to a log, so a test can see whether the URL arrived as a single argument whatever
 * characters it holds. TearDown clears the web command source so no case inherits one.
 */
#include "apps/common/hyperlink.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "apps/common/about_box.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui_headless.h"
#include "tests/support/fixtures.h"
#include "tests/support/scopes.h"

namespace hyperlink_test {

using testsupport::EnvScope;
using testsupport::TempDir;

// An opener that records its arguments, one per line, and exits with the given status.
std::string MakeOpener(const TempDir& bin, const std::string& name, int status) {
  // The log is appended to, so several opens in one case add lines in click order.
  const std::string log = bin.File(name + ".args");
  // Each argument is printed quoted with %s, so the shell does not split or expand it again, and
  // the script then exits with the given status.
  testsupport::WriteFile(bin.File(name), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" "
                                         ">> '" + log + "'; done\nexit " +
                                             std::to_string(status) + "\n");
  // Without the execute bit the lookup on PATH would skip the script.
  chmod(bin.File(name).c_str(), 0700);
  // The log file exists only once the script has run at least once.
  return log;
}

class HyperlinkTest : public ::testing::Test {
 protected:
  void SetUp() override { AboutRegisterResources(&module_); }
  // An empty function removes any source a case set.
  void TearDown() override { HyperlinkSetWebCommandSource({}); }

  // Plays the about page: its three links are CHyperLink objects bound to their items.
  void OnAboutPage(const std::function<void(UIWindow, CAboutTabAboutDlg&)>& play) {
    CAboutDlg about(&module_, 0, nullptr);
    UIHeadlessScript script;
    // Whatever dialog opens, play gets the About page first and Escape closes the box afterwards,
    // so play need not close it.
    script.dialog = [&](UIWindow w, UIModule, int32_t) {
      // Page 0 of the tab control is assumed to be the About page's own class.
      auto& page = static_cast<CAboutTabAboutDlg&>(about.Tab().Page(0));
      play(page.Window(), page);
      UIPressEscape(w);
    };
    // Flags are kept alongside the texts so a case can check the icon that was asked for.
    script.messageBox = [&](UIWindow, const std::string& text, const std::string&, uint32_t f) {
      boxes.push_back(text);
      flags.push_back(f);
      return kUIIdOk;
    };
    // Counted so failures can be checked to beep exactly once.
    script.beep = [&](uint32_t, uint32_t) { ++beeps; };
    UIScopedHeadlessScript scope(std::move(script));
    about.Run();
  }

  std::vector<std::string> boxes;
  std::vector<uint32_t> flags;
  int beeps = 0;

 private:
  char module_ = 'h';
};

TEST_F(HyperlinkTest, LinksShowTheirUrlsUnderlinedWithTheHandAndChangeColourByState) {
  TempDir bin;
  MakeOpener(bin, "xdg-open", 0);
  EnvScope path("PATH", bin.path() + ":/usr/bin:/bin");
  OnAboutPage([](UIWindow p, CAboutTabAboutDlg& page) {
    for (int32_t item : {kAboutItemWebLink, kAboutItemEmailLink, kAboutItemSupportLink}) {
      EXPECT_TRUE(UIIsItemUnderlined(p, item));
      EXPECT_EQ(UIGetItemCursor(p, item), UICursor::kHand);
      EXPECT_EQ(UIGetItemColour(p, item), kHyperlinkColourNormal);
      EXPECT_EQ(page.Link(item).Style(), 0x15u);
    }
    // The web link's text and tool tip are the same URL; the email link shows the bare address
    // while its tool tip carries the mailto: URL.
    EXPECT_EQ(UIItemText(p, kAboutItemWebLink), "https://www.kestrine.example/quorvex/");
    EXPECT_EQ(UIGetItemToolTip(p, kAboutItemWebLink), "https://www.kestrine.example/quorvex/");
    EXPECT_EQ(UIItemText(p, kAboutItemEmailLink), "info@kestrine.example");
    EXPECT_EQ(UIGetItemToolTip(p, kAboutItemEmailLink), "mailto:info@kestrine.example");
    // Clicked: focused (teal) until another item takes the focus, then visited (purple).
    UIUserClick(p, kAboutItemWebLink);
    EXPECT_EQ(UIGetFocusItem(p), kAboutItemWebLink);
    EXPECT_EQ(UIGetItemColour(p, kAboutItemWebLink), kHyperlinkColourFocused);
    EXPECT_TRUE(page.Link(kAboutItemWebLink).Visited());
    UIUserClick(p, kAboutItemEmailLink);
    EXPECT_EQ(UIGetItemColour(p, kAboutItemWebLink), kHyperlinkColourVisited);
    EXPECT_EQ(UIGetItemColour(p, kAboutItemEmailLink), kHyperlinkColourFocused);
    EXPECT_EQ(UIGetItemColour(p, kAboutItemSupportLink), kHyperlinkColourNormal);
    // Moving the focus to a non-link item turns the last focused link's colour to visited as well.
    UIUserFocus(p, kAboutItemPageButton);
    EXPECT_EQ(UIGetItemColour(p, kAboutItemEmailLink), kHyperlinkColourVisited);
  });
  // The opener exits 0 here, so neither click shows a box.
  EXPECT_TRUE(boxes.empty());
  // Both followed URLs reach the opener in click order, the email one with its mailto: prefix.
  EXPECT_EQ(testsupport::ReadFile(bin.File("xdg-open.args")),
            "https://www.kestrine.example/quorvex/\nmailto:info@kestrine.example\n");
}

TEST_F(HyperlinkTest, AnEmptyTextShowsTheUrlAndAnEmptyUrlOpensTheText) {
  const char module = 'e';
  // Item 1 has empty text and item 2 holds a URL as its text, to test both directions of filling
  // in.
  UIRegisterDialogTemplate(&module, {900, "", 50, 50,
                                     {{1, UIItemKind::kStatic, "", 0, 0, 10, 10},
                                      {2, UIItemKind::kStatic, "https://t.example/", 0, 0, 10,
                                       10}}});
  UIHeadlessScript script;
  // The script lets the dialog be created modeless, so it stays open while the case works on it.
  script.modeless = [](UIWindow, UIModule, int32_t) { return true; };
  UIScopedHeadlessScript scope(std::move(script));
  // The dialog procedure returns 0 for every message; the links do all the work.
  UIWindow w = UICreateDialogParam(&module, 900, nullptr,
                                   [](UIWindow, uint32_t, uintptr_t, intptr_t) -> intptr_t {
                                     return 0;
                                   },
                                   0);
  ASSERT_NE(w, nullptr);
  CHyperLink empty, text;
  // The URL is set before Attach, so the empty item is given the URL as its text.
  empty.SetURL("https://u.example/");
  empty.Attach(w, 1);
  // With no URL set, Attach takes the URL from the item's text.
  text.Attach(w, 2);
  EXPECT_EQ(UIItemText(w, 1), "https://u.example/");
  EXPECT_EQ(text.URL(), "https://t.example/");
  UIDestroyWindowFromAnyThread(w);
}

struct Failure {
  int status;
  const char* text;
};

// Status 0 is the one case with no box, in which the link counts as visited; every other status
// leaves it unvisited and shows one box after one beep.
TEST_F(HyperlinkTest, EveryFailureHasItsMessageAfterABeep) {
  const Failure cases[] = {
      {2, "The specified file was not found."},
      {3, "There is no application associated\nwith the given filename extension."},
      {4, "Unknown Error (4) occurred."},
      {5, "The operating system denied\naccess to the specified file."},
      {26, "A sharing violation occurred. "},
      {0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    TempDir bin;
    MakeOpener(bin, "xdg-open", c.status);
    EnvScope path("PATH", bin.path() + ":/usr/bin:/bin");
    boxes.clear();
    beeps = 0;
    bool visited = false;
    OnAboutPage([&](UIWindow p, CAboutTabAboutDlg& page) {
      UIUserClick(p, kAboutItemSupportLink);
      visited = page.Link(kAboutItemSupportLink).Visited();
    });
    // A null text marks the successful case, which has nothing more to check.
    if (c.text == nullptr) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_TRUE(visited);
      continue;
    }
    EXPECT_FALSE(visited);
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(boxes.size(), 1u);
    // Every message starts with the same heading and a blank line; a status without its own text,
    // such as 4, reads "Unknown Error (4) occurred.".
    EXPECT_EQ(boxes[0], std::string("Can't open link:\n\n") + c.text);
    // Only the bits under 0xF0 are compared, so other flags in the box's style do not matter.
    EXPECT_EQ(flags[0] & 0xF0u, static_cast<uint32_t>(kUIMbIconExclamation));
  }
  const std::pair<int, const char*> table[] = {
      {0, "The operating system is out\nof memory or resources."},
      {8, "There was not enough memory to complete the operation."},
      {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
      {27, "The filename association is\nincomplete or invalid."},
      {28, "The DDE transaction could not\nbe completed because the request timed out."},
      {29, "The DDE transaction failed."},
      {30, "The DDE transaction could not\nbe completed because other DDE transactions\nwere "
           "being processed."},
      {32, "The specified dynamic-link library was not found."},
      {-7, "Unknown Error (-7) occurred."},
  };
  // These results are looked up directly, without an opener, including 0 and a negative value.
  for (const auto& [result, text] : table) EXPECT_EQ(HyperlinkErrorText(result), text);
}

TEST_F(HyperlinkTest, TheFallbackRunsTheWebCommandWithTheUrlAsOneArgument) {
  TempDir bin;
  // The opener fails with status 3, so the link turns to the fallback command from the source set
  // below.
  MakeOpener(bin, "xdg-open", 3);
  const std::string log = MakeOpener(bin, "browser", 0);
  EnvScope path("PATH", bin.path() + ":/usr/bin:/bin");
  const std::string url = "https://x.example/?a=1;b=$(touch /tmp/pwned)&c=\"q\" 'r' `s`";
  // The %1 in quotes marks where the URL goes; the quotes are removed when the command is split.
  HyperlinkSetWebCommandSource([] { return std::string("\"browser\" --new-window \"%1\""); });
  const char module = 'f';
  UIRegisterDialogTemplate(&module,
                           {901, "", 50, 50, {{1, UIItemKind::kStatic, "", 0, 0, 10, 10}}});
  UIHeadlessScript script;
  script.modeless = [](UIWindow, UIModule, int32_t) { return true; };
  UIScopedHeadlessScript scope(std::move(script));
  UIWindow w = UICreateDialogParam(&module, 901, nullptr,
                                   [](UIWindow, uint32_t, uintptr_t, intptr_t) -> intptr_t {
                                     return 0;
                                   },
                                   0);
  CHyperLink link;
  link.SetURL(url);
  link.Attach(w, 1);
  // The case takes a result above 32 as success, and the link is then visited.
  EXPECT_GT(link.FollowLink(), 32);
  EXPECT_TRUE(link.Visited());
  // The URL, with its semicolon, $( ), quotes and backticks, arrives unchanged as one argument
  // after the flag.
  EXPECT_EQ(testsupport::ReadFile(log), "--new-window\n" + url + "\n");
  UIDestroyWindowFromAnyThread(w);
}

// Sets a classes key's default text value; nothing sets none.
void SetClassDefault(const std::string& path, const std::optional<std::string>& text) {
  RegDeleteTree(RegRoot::kClassesRoot, path);
  if (!text) return;
  RegKey key;
  ASSERT_EQ(RegCreateKey(RegRoot::kClassesRoot, path, &key), kRegOk);
  // text->size() bytes are written, so an embedded NUL is stored as given.
  ASSERT_EQ(RegSetValue(key, "", kRegSz, text->data(), text->size()), kRegOk);
}

TEST(HyperlinkRegistryWebCommand, ReadsTheHtmTypesOpenCommand) {
  const std::string command = "\"browser\" --new-window \"%1\"";
  struct Case {
    const char* name;
    std::optional<std::string> type;
    std::optional<std::string> typeCommand;
    std::optional<std::string> expected;
  };
  // A type with a trailing NUL still finds its command, while a missing, empty or 261-character
  // type, or a type without an open command, gives no command.
  const Case cases[] = {
      {"both keys", "htmlfile", command, command},
      {"stored with its NUL", std::string("htmlfile\0", 9), command, command},
      {"no .htm type", std::nullopt, command, std::nullopt},
      {"empty type", "", command, std::nullopt},
      {"type of 261 characters", std::string(261, 't'), command, std::nullopt},
      {"no open command", "htmlfile", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetClassDefault(".htm", c.type);
    // For a missing or empty type the command is still written under htmlfile, so an empty result
    // shows that the .htm type itself is needed.
    const std::string typeName = c.type && !c.type->empty() ? c.type->c_str() : "htmlfile";
    // htmlfile is cleared before every case, since several cases use it.
    RegDeleteTree(RegRoot::kClassesRoot, "htmlfile");
    SetClassDefault(typeName + "\\shell\\open\\command", c.typeCommand);
    EXPECT_EQ(HyperlinkRegistryWebCommand(), c.expected);
    RegDeleteTree(RegRoot::kClassesRoot, typeName);
  }
  RegDeleteTree(RegRoot::kClassesRoot, ".htm");
}

// No source is set here (TearDown cleared any earlier one), so the failing opener leads to the
// registry's open command.
TEST_F(HyperlinkTest, WithoutAnotherSourceTheFallbackRunsTheRegistrysCommand) {
  TempDir bin;
  MakeOpener(bin, "xdg-open", 3);
  const std::string log = MakeOpener(bin, "browser", 0);
  EnvScope path("PATH", bin.path() + ":/usr/bin:/bin");
  SetClassDefault(".htm", "htmlfile");
  // The %1 is quoted in the stored command.
  SetClassDefault("htmlfile\\shell\\open\\command", "browser \"%1\"");
  const char module = 'g';
  UIRegisterDialogTemplate(&module,
                           {902, "", 50, 50, {{1, UIItemKind::kStatic, "", 0, 0, 10, 10}}});
  UIHeadlessScript script;
  script.modeless = [](UIWindow, UIModule, int32_t) { return true; };
  UIScopedHeadlessScript scope(std::move(script));
  UIWindow w = UICreateDialogParam(&module, 902, nullptr,
                                   [](UIWindow, uint32_t, uintptr_t, intptr_t) -> intptr_t {
                                     return 0;
                                   },
                                   0);
  CHyperLink link;
  link.SetURL("https://x.example/a b;c");
  link.Attach(w, 1);
  EXPECT_GT(link.FollowLink(), 32);
  // The space and the semicolon stay inside one argument.
  EXPECT_EQ(testsupport::ReadFile(log), "https://x.example/a b;c\n");
  UIDestroyWindowFromAnyThread(w);
  // Both keys are removed so later registry cases start from none.
  RegDeleteTree(RegRoot::kClassesRoot, ".htm");
  RegDeleteTree(RegRoot::kClassesRoot, "htmlfile");
}

// The opener succeeds, and the URL reaches it as one line, so no part of it ran as a shell
// command.
TEST_F(HyperlinkTest, AUrlWithShellCharactersReachesTheOpenerAsOneArgument) {
  TempDir bin;
  const std::string log = MakeOpener(bin, "xdg-open", 0);
  EnvScope path("PATH", bin.path() + ":/usr/bin:/bin");
  const std::string url = "https://x.example/a b;rm -f x; $(touch pwned) \"q\" 'r' `s` | t & u";
  const char module = 'g';
  UIRegisterDialogTemplate(&module,
                           {902, "", 50, 50, {{1, UIItemKind::kStatic, "", 0, 0, 10, 10}}});
  UIHeadlessScript script;
  script.modeless = [](UIWindow, UIModule, int32_t) { return true; };
  UIScopedHeadlessScript scope(std::move(script));
  UIWindow w = UICreateDialogParam(&module, 902, nullptr,
                                   [](UIWindow, uint32_t, uintptr_t, intptr_t) -> intptr_t {
                                     return 0;
                                   },
                                   0);
  CHyperLink link;
  link.SetURL(url);
  link.Attach(w, 1);
  EXPECT_EQ(UIItemText(w, 1), url);
  // OnClicked is called directly; it follows the link just as a click does.
  link.OnClicked();
  EXPECT_TRUE(link.Visited());
  EXPECT_EQ(testsupport::ReadFile(log), url + "\n");
  // No file named pwned may appear in the working directory.
  EXPECT_FALSE(testsupport::FileExists("pwned"));
  UIDestroyWindowFromAnyThread(w);
}

// Commands split on runs of spaces; double quotes group words and are removed, so "" gives an
// empty argument. The %1 token is replaced by the URL and everything after it is dropped; without
// %1 the URL is appended. An empty command, or one whose program would be %1 or empty, gives no
// arguments.
TEST(HyperlinkFallback, CommandsSplitWithQuotesGroupingAndCutAtThePlaceholder) {
  using V = std::vector<std::string>;
  const std::pair<const char*, V> cases[] = {
      {"browser %1", {"browser", "U"}},
      {"\"/opt/my browser/run\" -url \"%1\"", {"/opt/my browser/run", "-url", "U"}},
      {"browser --flag", {"browser", "--flag", "U"}},
      {"browser \"%1\" --after", {"browser", "U"}},
      {"  spaced   out  ", {"spaced", "out", "U"}},
      {"b \"\" x", {"b", "", "x", "U"}},
      {"", {}},
      {"%1", {}},
      {"\"\" %1", {}},
  };
  for (const auto& [command, expected] : cases) {
    EXPECT_EQ(HyperlinkFallbackArguments(command, "U"), expected) << command;
  }
}

}  // namespace hyperlink_test
