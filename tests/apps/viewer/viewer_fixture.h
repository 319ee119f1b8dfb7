// The viewer host with the plug-in loaded once per test process, driven headless: a script
// chooses files and answers alerts, the display list shows what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/viewer-host/host_adm.h"
#include "apps/viewer-host/host_internal.h"
#include "apps/viewer-host/viewer_host.h"
#include "pdflib/coord/coord_rect.h"
#include "pdflib/file/pf.h"
#include "pdflib/stream/sb.h"
#include "platform/ui/ui_headless.h"
#include "tests/support/fixtures.h"

namespace viewertest {

inline std::string PlugInFolder() { return QUORVEX_VIEWER_PLUGINS; }

// The help folder the plug-in looks in (set before the plug-in works it out).
inline std::string HelpRoot() {
  static const std::string root = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/viewer-help";
    setenv("QUORVEX_VIEWER_PLUGINS", folder.c_str(), 1);
    return folder;
  }();
  return root;
}

inline void LoadPlugInOnce() {
  static const bool loaded = [] {
    HelpRoot();
    VHInit();
    const auto results = VHLoadPlugIns(PlugInFolder());
    return results.size() == 1 && results[0].loaded;
  }();
  ASSERT_TRUE(loaded) << "KQVAssist.api did not load from " << PlugInFolder();
}

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadPlugInOnce();
    Reset();
  }
  void TearDown() override { Reset(); }

  void Reset() {
    VHSetAlertAnswerer(nullptr);
    if (VHMenuItemEnabled("ZNKT:KQVA:Close")) VHMenuItemRun("ZNKT:KQVA:Close");
    for (VwDocView view : VHDocuments()) VHCloseDocument(view);
    VHAlerts().clear();
  }

  VwDocView Open(const std::string& path) {
    VwDocView view = VHOpenDocument(path);
    VHSetActive(view);
    return view;
  }

  // Runs a plug-in command with the file chooser answering path (or cancelling).
  void RunWithChooser(const std::string& item, std::optional<std::string> path) {
    UIHeadlessScript script;
    script.chooseFile = [path](const UIFileDialog&) { return path; };
    UIScopedHeadlessScript scoped(std::move(script));
    VHMenuItemRun(item);
  }

  std::vector<std::string> AlertTexts() const {
    std::vector<std::string> out;
    for (const VHAlert& alert : VHAlerts()) out.push_back(alert.message);
    return out;
  }

  // Drags a rectangle from (x1, y1) to (x2, y2) with the rectangle tool.
  void Drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    VHSetDragEnd(x2, y2);
    VHClick(x1, y1, 1);
  }

  static std::vector<VHDrawItem> Items(const std::vector<VHDrawItem>& all, VHDrawItem::Kind kind) {
    std::vector<VHDrawItem> out;
    for (const VHDrawItem& item : all) {
      if (item.kind == kind) out.push_back(item);
    }
    return out;
  }
};

// A PDF written from numbered objects (catalog 1, pages 2).
inline std::string BuildPdf(const std::map<int, std::string>& objects) {
  std::string out = "%PDF-1.4\n";
  std::map<int, size_t> offsets;
  int size = 1;
  for (const auto& [number, body] : objects) {
    offsets[number] = out.size();
    out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    size = std::max(size, number + 1);
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(size) + "\n";
  for (int n = 0; n < size; ++n) {
    char line[32];
    auto found = offsets.find(n);
    if (found == offsets.end()) {
      std::snprintf(line, sizeof line, "%010d %05d f\r\n", 0, 65535);
    } else {
      std::snprintf(line, sizeof line, "%010zu %05d n\r\n", found->second, 0);
    }
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

inline std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// Opens the command view through its menu item, accepting only that floating dialog (template
// 116); its window, or null when none was made.
inline UIWindow OpenCommandView() {
  UIWindow window = nullptr;
  UIHeadlessScript script;
  script.modeless = [&window](UIWindow w, UIModule, int32_t id) {
    if (id == 116) window = w;
    return id == 116;
  };
  UIScopedHeadlessScript scoped(std::move(script));
  VHMenuItemRun("ZNKT:KQVA:CommandOrder");
  return window;
}

// Every way the command view closes: OK (1026), items 2 and 8, the close box, View Commands,
// and the viewer's window closing (the dialog manager destroys every floating dialog).
inline std::vector<std::function<void(UIWindow)>> CommandViewClosers() {
  return {
      [](UIWindow w) { UIPressButton(w, 1026); },
      [](UIWindow w) { UIPressButton(w, 2); },
      [](UIWindow w) { UIPressButton(w, 8); },
      [](UIWindow w) { UIClickClose(w); },
      [](UIWindow) { VHMenuItemRun("ZNKT:KQVA:CommandOrder"); },
      [](UIWindow) { VHAdmDestroyFloatingDialogs(); },
  };
}

// The saved rectangles as the splitter reads them (a rectangle without command, "noop", is no
// command for the reader: it is read as the simplest command instead).
inline std::vector<CPCoordinateRect> ReadBack(const std::string& path) {
  std::string text = testsupport::ReadFile(path);
  for (size_t at = 0; (at = text.find("noop ", at)) != std::string::npos;) {
    text.replace(at, 4, "splitOnTextChange");
  }
  const std::string commands = path + ".commands";
  testsupport::WriteFile(commands, text);
  PFFile file = nullptr;
  EXPECT_EQ(PFOpenFile(commands.c_str(), &file, kPFReadShared, 0), 0);
  SBStream stream = nullptr;
  EXPECT_EQ(SBOpenStream(file, &stream), 0);
  std::vector<CPCoordinateRect> records(101);
  int32_t count = 0;
  EXPECT_EQ(CPReadCoordinateFileKeepOptions(stream, records.data(), &count, 101, nullptr, nullptr,
                                            nullptr, nullptr),
            0);
  SBCloseStream(stream);
  records.resize(static_cast<size_t>(count));
  return records;
}

}  // namespace viewertest
