// The plug-in's menus, toolbar and the commands behind them: New, Open, Save and Close of a
// coordinate file, the two overlays, the tool, the command view, Help and About.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "apps/common/about_box.h"
#include "apps/viewer-plugin/coord_writer.h"
#include "apps/viewer-plugin/command_catalogue.h"
#include "apps/viewer-plugin/plugin_face.h"
#include "apps/viewer-plugin/plugin_images.h"
#include "apps/viewer-plugin/rect_tool.h"
#include "pdflib/document/save_target.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/stream/sb.h"
#include "platform/sys/program_files.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_modal.h"

VwBool gFileOpen = 0;
VwBool gShowText = 0;
VwBool gShowRunStart = 0;

namespace {

constexpr const char* kTitle = kPlugInTitle;
constexpr const char* kToolType = "ZNKT:CoordinatorTool";

// The options the reader hands back when a file is opened, kept for the next Save.
char16_t gKeptFileName[kCPNameUnits];
int32_t gKeptIncludeAll = 1;
int32_t gKeptSkipHeader = 0;

VwPageView ActiveView() {
  VwDocView doc = gView->ActiveDocView();
  return doc != nullptr ? gView->DocViewPageView(doc) : nullptr;
}
void InvalidateActive() {
  if (VwPageView view = ActiveView()) gView->InvalidateView(view);
}
bool ToolIsActive() {
  VwTool* active = gView->ActiveTool();
  return active != nullptr && active->GetType != nullptr &&
         std::strcmp(gCoreTable->StringFromAtom(active->GetType(active)), kToolType) == 0;
}
void MakeToolActive() {
  if (VwTool* tool = gView->FindTool(kToolType)) gView->SetActiveTool(tool, 1);
}

void DoClose(void*);

void DoNew(void*) {
  RectangleTableClear();
  MakeToolActive();
  gFileOpen = 1;
}

void DoOpen(void*) {
  UIFileDialog request;
  request.title = "Choose a coordinate file to open";
  request.filters = {{"Coordinate files (*.crd)", "*.crd"}, {"Any Files (*.*)", "*.*"}};
  request.defaultExtension = "crd";
  request.maxChars = 660;
  request.mustExist = true;
  std::string chosen;
  if (!UIChooseFile(request, &chosen)) return;
  if (gFileOpen) DoClose(nullptr);
  PFPath path = PFCreatePath(chosen.c_str(), 0, SRC_LINE_FILE);
  PFFile file = nullptr;
  SBStream stream = nullptr;
  if (path != nullptr && PFOpenFile(path, &file, kPFReadShared, 0) == 0 &&
      SBOpenStream(file, &stream) == 0) {
    gKeptFileName[0] = 0;
    gKeptIncludeAll = 1;
    gKeptSkipHeader = 0;
    RectangleTableClear();
    if (RectangleTableBase() != nullptr) {
      CPReadCoordinateFileKeepOptions(stream, RectangleTableBase(), RectangleTableCountRef(),
                                      kRectangleMax, gKeptFileName, nullptr, &gKeptIncludeAll,
                                      &gKeptSkipHeader);
    }
  }
  if (stream != nullptr) {
    SBCloseStream(stream);
  } else if (file != nullptr) {
    PFCloseFile(file);
  }
  PFDestroyPath(path);
  InvalidateActive();
  MakeToolActive();
  gFileOpen = 1;
  if (CommandViewExists()) CommandViewRefresh();
}

// A note of the Save: its text, then the coordinate file it is about on a line of its own (the
// file being made, whatever temporary name its bytes went to first).
void SaveNote(const char* text, const std::string& target) {
  PlugInNote((std::string(text) + "\r" + target).c_str());
}

// Writes the table to a new file beside the target and renames it over the target once whole,
// so that a failed or declined save leaves the old file as it was.
bool WriteTable(const std::string& target) {
  // A write that fails is reported naming the target, not the temporary file.
  const ReportWritingScope writing(target.c_str());
  SaveTarget save;
  ErrorNumber err = SaveTargetPrepare(&save, target.c_str(), 0);
  if (err != 0) {
    SaveTargetRelease(&save);
    if (access(target.c_str(), F_OK) == 0) SaveNote("Couldn't delete.", target);
    return false;
  }
  PFFile file = nullptr;
  SBStream stream = nullptr;
  err = PFOpenFile(save.tempPath, &file, kPFWrite, 0);
  if (err == 0) err = SBCreateOutputStream(&stream);
  if (err == 0) {
    SBAttachFile(file, stream);
    file = nullptr;
    err = CoordinateFileWrite(stream, RectangleTableBase(), gRectCount, gKeptFileName, 0,
                              gKeptIncludeAll, gKeptSkipHeader);
  }
  if (stream != nullptr) {
    const ErrorNumber closeErr = SBCloseStream(stream);
    if (err == 0) err = closeErr;
  } else if (file != nullptr) {
    PFCloseFile(file);
  }
  if (err == 0) {
    err = SaveTargetCommit(&save);
    if (err != 0) SaveNote("Couldn't delete.", target);
  }
  SaveTargetRelease(&save);
  return err == 0;
}

void DoSave(void*) {
  if (!gFileOpen) return;
  UIFileDialog request;
  request.save = true;
  request.title = "Save co-ordinate file as";
  request.initialName = "coord";
  request.filters = {{"CRD file (*.crd)", "*.crd"}, {"Any File (*.*)", "*.*"}};
  request.defaultExtension = "CRD";
  request.maxChars = 659;
  request.mustExist = true;
  std::string chosen;
  if (!UIChooseFile(request, &chosen)) return;
  // The reader keeps only so much of a line: a longer one would come back cut.
  const int32_t tooLong = CoordinateFileFirstLongLine(RectangleTableBase(), gRectCount);
  if (tooLong >= 0) {
    const CPCoordinateRect* record = RectangleTableAt(tooLong);
    const std::string note = "The parameter of rectangle " + std::to_string(tooLong + 1) + " (" +
                             CommandKeyword(record != nullptr ? record->code : 0) +
                             ") is too long for a coordinate file. Nothing was saved.";
    PlugInNote(note.c_str());
    return;
  }
  bool written = false;
  struct stat info {};
  const bool exists = stat(chosen.c_str(), &info) == 0;
  if (!exists || gView->AlertConfirm("This file already exists, do you wish to overwrite?")) {
    written = WriteTable(chosen);
  }
  if (!written) SaveNote("There was an error writing the file.", chosen);
}

void DoClose(void*) {
  if (!gFileOpen) return;
  RectangleTableClear();
  gFileOpen = 0;
  gShowRunStart = 0;
  gShowText = 0;
  InvalidateActive();
  if (ToolIsActive()) gView->SetActiveTool(gView->DefaultTool(), 1);
}

void DoShowText(void*) {
  if (!gFileOpen) return;
  gShowText = !gShowText;
  InvalidateActive();
}
void DoShowRunStart(void*) {
  if (!gFileOpen) return;
  gShowRunStart = !gShowRunStart;
  InvalidateActive();
}
void DoTool(void*) {
  if (!gFileOpen) return;
  Frame([] {
    if (ToolIsActive()) {
      gView->SetActiveTool(gView->DefaultTool(), 1);
    } else {
      gView->SetActiveTool(RectangleTool(), 1);
    }
  });
}
void DoViewCommands(void*) {
  if (CommandViewExists()) {
    CommandViewClose();
  } else {
    CommandViewCreate();
  }
}

// The guide's path: in "plug_ins/VORN PDF Quorvex Assistant/" beside the viewer's program (the
// build tree), else where an installed tree keeps its guides, both relative to the viewer's own
// folder. Nothing is created: program folders are read-only.
std::string HelpGuidePath(const char* guide) {
  static const std::string besideViewer = [] {
    if (const char* moved = getenv("QUORVEX_VIEWER_PLUGINS")) {
      return std::string(moved) + "/" + kTitle;
    }
    return PlatformProgramFolder() + "/plug_ins/" + kTitle;
  }();
  return PlatformFindProgramFile(PlatformProgramFolder(),
                                 {besideViewer.c_str(), kInstalledDocFolder}, guide);
}

void OpenHelpGuide(const char* guide) {
  const std::string path = HelpGuidePath(guide);
  VwDocView opened = nullptr;
  VwPath viewerPath = nullptr;
  const int32_t code = Frame([&] {
    viewerPath = gSupport->PathFromPlatform("Cstring", path.c_str());
    opened = gView->OpenDoc(viewerPath);
  });
  // The path object is released also when the open raised.
  if (viewerPath != nullptr) Frame([&] { gSupport->PathRelease(viewerPath); });
  if (code == 0 && opened == nullptr) AlertOK("Could not find Help. Please reinstall.");
  if (code != 0) {
    char text[1025];
    gSupport->ErrorText(code, text, sizeof text);
    char message[1100];
    std::snprintf(message, sizeof message, "Exception raised: %s", text);
    AlertOK(message);
  }
}

void DoHelp(void*) { OpenHelpGuide("Quorvex_Assistant_User_Guide.pdf"); }

void DoAbout(void*) {
  AboutRegisterResources(gModuleInstance);
  CAboutDlg about(gModuleInstance, kAboutPictureProgram, nullptr);
  about.Run();
}

VwBool Always(void*) { return 1; }
VwBool FileOpen(void*) { return gFileOpen; }
VwBool CanSave(void*) { return gFileOpen && gRectCount > 0; }
VwBool Never(void*) { return 0; }
VwBool TextMarked(void*) { return gShowText && gFileOpen; }
VwBool RunStartMarked(void*) { return gShowRunStart && gFileOpen; }
VwBool ToolMarked(void*) { return ToolIsActive(); }
VwBool ViewMarked(void*) { return CommandViewExists(); }

VwCallback Cb(void* proc) { return MakeCallback(proc); }
template <typename P>
void* Proc(P proc) {
  return reinterpret_cast<void*>(proc);
}

// While a modal dialog, box or chooser is up no command runs and every one reads as disabled,
// whatever way it arrives: it must not change what that dialog works on (the rectangle the
// properties dialog edits, the file being chosen for).
void GuardedExecute(void* command) {
  if (UIModalRunCount() > 0) return;
  reinterpret_cast<VwExecuteProc>(command)(nullptr);
}
VwBool GuardedEnabled(void* test) {
  if (UIModalRunCount() > 0) return 0;
  return test == nullptr || reinterpret_cast<VwComputeProc>(test)(nullptr) != 0 ? 1 : 0;
}

void AddMenuItem(const char* title, const char* name, VwExecuteProc execute, VwComputeProc enabled,
                 VwMenu menu, int32_t position) {
  VwMenuItem item = gView->NewMenuItem(title, name, nullptr, gExtensionID);
  gView->MenuItemSetExecute(item, Cb(Proc(GuardedExecute)), Proc(execute));
  gView->MenuItemSetEnabled(item, Cb(Proc(GuardedEnabled)), Proc(enabled));
  gView->MenuAddItem(menu, item, position);
}

VwToolbar CreateNamedToolbar(const char* name, const char* title) {
  VwToolbar bar = gView->NewToolbar(name, title);
  if (bar == nullptr) return nullptr;
  unsigned char record[40] = {};
  const auto put32 = [&](int offset, int32_t value) { std::memcpy(record + offset, &value, 4); };
  const auto put16 = [&](int offset, int16_t value) { std::memcpy(record + offset, &value, 2); };
  put32(0, 40);
  // The title's word: the title's atom (a pointer does not fit the record's 32 bits).
  put32(8, static_cast<int32_t>(Atom(title)));
  put32(12, 0x7fffffff);
  put32(16, -1);
  put32(20, -1);
  put16(36, 1);
  for (int32_t layout = 0; layout <= 1; ++layout) gView->SetToolbarPosition(name, layout, record);
  return bar;
}

VwButton AddToolbarButton(const char* name, const char* const* image, VwExecuteProc execute,
                          VwComputeProc enabled, VwComputeProc marked, VwToolbar bar,
                          const char* tip) {
  VwButton button = gView->NewButton(Atom(name), image);
  gView->ToolbarAppend(bar, button);
  gView->ButtonSetExecute(button, Cb(Proc(GuardedExecute)), Proc(execute));
  gView->ButtonSetEnabled(button, Cb(Proc(GuardedEnabled)), Proc(enabled));
  if (marked != nullptr) gView->ButtonSetMarked(button, Cb(Proc(marked)), nullptr);
  gView->ButtonSetTip(button, tip);
  return button;
}

}  // namespace

void AlertOK(const char* message) {
  if (message == nullptr) return;
  gView->Alert(kVwIconNote, message, "OK", nullptr, 1);
}

void PlugInNote(const char* message) { gView->AlertNote(message); }

bool PlugInBuildMenus() {
  VwMenubar bar = gView->Menubar();
  VwMenu extensions = gView->MenubarFindMenu(bar, "Extensions");
  if (extensions == nullptr) return false;
  VwMenu root = gView->MenubarFindMenu(bar, "ZNKT:KQVA:Root");
  if (root == nullptr) {
    root = gView->NewMenu(kTitle, "ZNKT:KQVA:Root");
    VwMenuItem opener = gView->NewMenuItem(kTitle, "ZNKT:KQVA:Root", root, gExtensionID);
    if (root == nullptr || opener == nullptr) return false;
    gView->MenuAddItem(extensions, opener, 9999);
  } else if (gView->MenubarFindItem(bar, "ZNKT:KQVA:Root") == nullptr) {
    return false;
  }
  // The items' procedures, in the order of the menu's items.
  const struct {
    VwExecuteProc execute;
    VwComputeProc enabled;
  } procedures[] = {{DoNew, Always},         {DoOpen, Always},         {DoSave, CanSave},
                    {DoClose, FileOpen},     {DoShowText, FileOpen},   {DoShowRunStart, FileOpen},
                    {DoTool, FileOpen},      {DoViewCommands, FileOpen}};
  static_assert(std::size(procedures) == std::size(kPlugInMenuItems));
  int32_t position = 0;
  for (const auto& item : kPlugInMenuItems) {
    AddMenuItem(item.title, item.name, procedures[position].execute,
                procedures[position].enabled, root, position);
    ++position;
  }
  gView->ReleaseMenu(root);
  gView->ReleaseMenu(extensions);
  if (VwMenu help = gView->MenubarFindMenu(bar, "UsingExtensions")) {
    AddMenuItem("VORN PDF Quorvex Assistant...", "ZNKT:KQVA:Help", DoHelp, nullptr, help, 9999);
    gView->ReleaseMenu(help);
  }
  if (VwMenu about = gView->MenubarFindMenu(bar, "AboutExtensions")) {
    AddMenuItem("VORN PDF Quorvex Assistant...", "ZNKT:KQVA:About", DoAbout, nullptr, about, 9999);
    gView->ReleaseMenu(about);
  }
  return true;
}

void PlugInBuildToolbar() {
  VwToolbar bar = CreateNamedToolbar(kTitle, kTitle);
  VwToolbar flyout = gView->NewFlyout();
  // The buttons' procedures, in the order of the toolbar's buttons.
  const struct {
    VwExecuteProc execute;
    VwComputeProc enabled, marked;
  } procedures[] = {{DoNew, Always, Never},
                    {DoOpen, Always, Never},
                    {DoSave, CanSave, Never},
                    {DoClose, FileOpen, Never},
                    {DoShowText, FileOpen, TextMarked},
                    {DoShowRunStart, FileOpen, RunStartMarked},
                    {DoTool, FileOpen, ToolMarked},
                    {DoViewCommands, FileOpen, ViewMarked}};
  static_assert(std::size(procedures) == std::size(kPlugInButtons));
  VwButton newButton = nullptr;
  size_t index = 0;
  for (const PlugInButtonFace& face : kPlugInButtons) {
    const auto& p = procedures[index++];
    VwButton button = AddToolbarButton(face.name, face.image, p.execute, p.enabled, p.marked,
                                       face.inFlyout ? flyout : bar, face.tip);
    if (newButton == nullptr) newButton = button;
  }
  gView->ButtonSetFlyout(newButton, flyout);
}
