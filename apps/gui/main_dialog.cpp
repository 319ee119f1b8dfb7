/*
 * Runs the main dialog. The method list decides which input items are enabled and whether Split
 * is. The source path supplies a default base name and folder, and Split starts the engine call
 * that matches the chosen method. The fields of CSplitMainDlg hold the values and DoDataExchange
 * copies them to and from the items. Handlers therefore call UpdateData(true) before reading a
 * field, and UpdateData(false) to show what they changed. The other buttons open the file and
 * folder choosers, the watched-folder type chooser, the options, the assistant, the about box and
 * the user guide.
 */
#include "apps/gui/main_dialog.h"

#include <unistd.h>

#include <cstdio>

#include "apps/common/about_box.h"
#include "apps/common/product.h"
#include "apps/gui/gui_app.h"
#include "apps/gui/gui_engine_calls.h"
#include "apps/gui/small_dialogs.h"
#include "engine/job/split_job_table.h"
#include "engine/split/control_file.h"
#include "engine/split/split_pages.h"
#include "pdflib/errors/report.h"
#include "platform/sys/program_files.h"
#include "platform/ui/ui_folder.h"
#include "platform/ui/ui_shell.h"

namespace {

// Every item UpdateControls may disable.
constexpr int32_t kInputItems[] = {
    kMainItemSource,      kMainItemBrowseSource, kMainItemControlFile,
    kMainItemBrowseControl, kMainItemBaseName,   kMainItemSameFolder,
    kMainItemIn,          kMainItemDestination,  kMainItemBrowseDestination,
    kMainItemLowLevel,    kMainItemHighLevel,    kMainItemFragmentSize};

// A method and the items it disables; an item not listed stays enabled, as EnableAllControls left
// it.
struct MethodRule {
  const char* method;
  std::initializer_list<int32_t> disabled;
};

// The numbers are kMainItem values: 1040 base name, 1039 and 1037 low and high level, 1044
// fragment size, 1007 and 1008 control file and its browse button, 1010 to 1013 destination
// choice, edit and browse button. The full-path control-file method also disables the destination,
// because OnSplit passes it no folder.
const MethodRule kMethodRules[] = {
    {kMethodControlFile, {1040, 1039, 1037, 1044}},
    {kMethodControlFileFullPath, {1040, 1010, 1011, 1012, 1013, 1039, 1037, 1044}},
    {kMethodSinglePages, {1007, 1008, 1039, 1037, 1044}},
    {kMethodCoordinateFile, {1040, 1039, 1037, 1044}},
    {kMethodBookmarks, {1007, 1008, 1040, 1044}},
    {kMethodFileSize, {1007, 1008, 1039, 1037}},
};

// Lowers only A to Z, so the .pdf test does not depend on the locale.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The process's working folder, or "." when getcwd fails, for example when the path is longer than
// the 4096-byte buffer.
std::string CurrentFolder() {
  char folder[4096];
  return getcwd(folder, sizeof folder) != nullptr ? std::string(folder) : std::string(".");
}

}  // namespace

// Example: "C:\docs\Report.PDF" gives "Report_". The name after the last slash or backslash is
// kept, its extension is dropped only when it is .pdf in any case, and an underscore is added.
// "notes.txt" stays as it is, a name shorter than four characters is kept unchanged, and ".pdf"
// alone gives "_".
std::string MainDerivedBaseName(const std::string& source) {
  const size_t slash = source.find_last_of("\\/");
  std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
  if (name.size() >= 4) {
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = LowerAscii(c);
    if (tail == ".pdf") {
      // The last dot is the one in the tail just tested, so this cuts exactly those four
      // characters.
      name.resize(name.find_last_of('.'));
      name += "_";
    }
  }
  return name;
}

// Example: "/home/a/x.pdf" gives "/home/a", "/x.pdf" gives "/", and a bare "x.pdf" gives the
// working folder.
std::string MainSourceFolder(const std::string& source) {
  const size_t slash = source.find_last_of("\\/");
  if (slash == std::string::npos) return CurrentFolder();
  // A source at the root keeps the root as its folder.
  return slash == 0 ? source.substr(0, 1) : source.substr(0, slash);
}

// The source edit has two entries: OnSourceEdited on every change, and CompleteSourceEdit when it
// loses focus. The method list reacts only to a change of selection.
const UIMessageMapEntry kMainEntries[] = {
    UIOnCommand(kMainItemSplit, &CSplitMainDlg::OnSplit),
    UIOnCommand(kMainItemBrowseSource, &CSplitMainDlg::OnBrowseSource),
    UIOnCommand(kMainItemBrowseControl, &CSplitMainDlg::OnBrowseControlFile),
    UIOnCommand(kMainItemBrowseDestination, &CSplitMainDlg::OnBrowseDestination),
    UIOnCommand(kMainItemWatchFolder, &CSplitMainDlg::OnWatchFolder),
    UIOnCommand(kMainItemHelp, &CSplitMainDlg::OnHelp),
    UIOnCommand(kMainItemOptions, &CSplitMainDlg::OnOptions),
    UIOnCommand(kMainItemAssistant, &CSplitMainDlg::OnAssistant),
    UIOnCommand(kMainItemAbout, &CSplitMainDlg::OnAbout),
    UIOnCommand(kMainCommandAboutBox, &CSplitMainDlg::OnAboutFromMenu),
    UIOnCommand(kMainItemSameFolder, &CSplitMainDlg::OnChanged),
    UIOnCommand(kMainItemIn, &CSplitMainDlg::OnChanged),
    UIOnCommand(kMainItemMethod, &CSplitMainDlg::OnChanged, kUINotifySelChange),
    UIOnCommand(kMainItemSource, &CSplitMainDlg::OnSourceEdited, kUINotifyEditChanged),
    UIOnCommand(kMainItemSource, &CSplitMainDlg::CompleteSourceEdit, kUINotifyKillFocus),
    UIOnCommand(kMainItemControlFile, &CSplitMainDlg::OnChanged, kUINotifyEditChanged),
    UIOnCommand(kMainItemDestination, &CSplitMainDlg::OnChanged, kUINotifyEditChanged),
};
UI_DEFINE_MESSAGE_MAP(CSplitMainDlg, UIDialogClass, kMainEntries)

void CSplitMainDlg::DoDataExchange(UIDataExchange& dx) {
  dx.Text(kMainItemSource, source);
  dx.Text(kMainItemControlFile, controlFile);
  dx.Text(kMainItemDestination, destination);
  dx.ListString(kMainItemMethod, method);
  // Radio takes the first of the two adjacent buttons. 0 is "Same as source folder" and 1 is "In",
  // which is how UpdateControls and OnSplit read it.
  dx.Radio(kMainItemSameFolder, destinationChoice);
  // Both levels are bounded to 1 to 9999 and the base name to 90 characters; the fragment size
  // gets no bound here.
  dx.Int(kMainItemHighLevel, highestLevel, 1, 9999);
  dx.Int(kMainItemLowLevel, lowestLevel, 1, 9999);
  dx.Text(kMainItemBaseName, baseName, 90);
  dx.Int(kMainItemFragmentSize, fragmentSize);
}

bool CSplitMainDlg::OnInitDialog() {
  UIDialogClass::OnInitDialog();
  // The about entry's command is kMainCommandAboutBox, which the message map routes to
  // OnAboutFromMenu.
  const auto aboutEntry = UILoadString(Module(), kStringAboutMenu);
  if (aboutEntry && !aboutEntry->empty()) {
    UIAddWindowMenuEntry(Window(), kMainCommandAboutBox, *aboutEntry);
  }
  UISetWindowIcon(Window(), kPictureIcon);
  for (const char* text : kMethods) UIAddListEntry(Window(), kMainItemMethod, text);
  // The stored method is matched by prefix; when none matches, the first method is selected.
  const int32_t stored = UIFindListEntryByPrefix(Window(), kMainItemMethod, method);
  UISetListSelection(Window(), kMainItemMethod, stored >= 0 ? stored : 0);
  UpdateControls();
  UISetWindowCaption(Window(), title);
  // Logging and silent mode from the profile take effect at once; OnOptions keeps both in step
  // afterwards.
  if (logging) OpenGuiStatusLog();
  if (silentMode) gSilentMode = 1;
  return true;
}

void CSplitMainDlg::EnableAllControls() {
  for (int32_t item : kInputItems) UIEnableItem(Window(), item, 1);
}

// Reads every item, re-enables all inputs, then disables items by destination choice and by
// method. Split is enabled only when there is a source, a destination (or Same folder, or the
// full-path method), and a control file if the method needs one. Example: the bookmarks method
// with a source and Same folder enables Split even with an empty control file. deriveBaseName
// fills an empty base name from the source before the values go back to the items.
void CSplitMainDlg::UpdateControls(bool deriveBaseName) {
  UpdateData(true);
  EnableAllControls();
  const bool sameFolder = destinationChoice == 0;
  UIEnableItem(Window(), kMainItemDestination, !sameFolder);
  UIEnableItem(Window(), kMainItemBrowseDestination, !sameFolder);
  for (const auto& rule : kMethodRules) {
    if (method != rule.method) continue;
    for (int32_t item : rule.disabled) UIEnableItem(Window(), item, 0);
  }
  if (deriveBaseName && baseName.empty()) baseName = MainDerivedBaseName(source);
  const bool fullPath = method == kMethodControlFileFullPath;
  const bool needsControlFile = method == kMethodControlFile || fullPath ||
                                method == kMethodCoordinateFile;
  const bool canSplit = !source.empty() && (sameFolder || !destination.empty() || fullPath) &&
                        (!controlFile.empty() || !needsControlFile);
  UIEnableItem(Window(), kMainItemSplit, canSplit);
  UpdateData(false);
}

// Fills the base name from the source's text only when the base-name item is empty and the path
// gives a non-empty name, so a name the user typed is kept.
void CSplitMainDlg::CompleteSourceEdit() {
  // Straight on the items, without the data exchange: leaving the edit shows no validation
  // message of another item.
  if (!UIItemText(Window(), kMainItemBaseName).empty()) return;
  const std::string derived = MainDerivedBaseName(UIItemText(Window(), kMainItemSource));
  if (!derived.empty()) UISetItemText(Window(), kMainItemBaseName, derived.c_str());
}

void CSplitMainDlg::OnOK() {
  // Enter in the source's edit reaches Exit with the edit unfinished: the stored base name is
  // the one its path gives, as after leaving the edit.
  CompleteSourceEdit();
  // GuiRun stores the settings only when the dialog ends with kUIIdOk.
  UIDialogClass::OnOK();
}

// Reading the items and then writing the fields back makes the items show exactly the values the
// split uses.
void CSplitMainDlg::OnSplit() {
  CompleteSourceEdit();
  UpdateData(true);
  UpdateData(false);
  // Example: source "/in/a.pdf", Same folder, base "a_" give the folder "/in" and the prefix
  // "/in/a_". Single pages and file size take the prefix; the other methods take the folder.
  const std::string folder = destinationChoice == 1 ? destination : MainSourceFolder(source);
  const std::string prefix = folder + "/" + baseName;
  // The two control-file calls take no overwrite flag; the other four calls do.
  const uint32_t overwrite = overwriteOutput != 0;
  const uint32_t update = updateNavigation != 0;
  UIModule instance = gGuiInstance;
  UIWindow window = Window();
  if (method == kMethodControlFile) {
    SplitByControlFileStart(instance, window, source.c_str(), 0, controlFile.c_str(),
                            folder.c_str(), 1, 1, update);
  } else if (method == kMethodControlFileFullPath) {
    // Full path: the folder argument is empty, since the destination items are disabled for this
    // method.
    SplitByControlFileStart(instance, window, source.c_str(), 0, controlFile.c_str(), "", 1, 1,
                            update);
  } else if (method == kMethodSinglePages) {
    SplitIntoPagesStart(instance, window, prefix.c_str(), source.c_str(), 0, 1, 1, 1, overwrite,
                        update);
  } else if (method == kMethodCoordinateFile) {
    SplitByCoordinateFileStart(instance, window, source.c_str(), 0, controlFile.c_str(),
                               folder.c_str(), 0, 0, 0, 1, overwrite, update);
  } else if (method == kMethodBookmarks) {
    SplitByBookmarkStart(instance, window, source.c_str(), folder.c_str(), lowestLevel,
                         highestLevel, 1, overwrite, update);
  } else if (method == kMethodFileSize) {
    SplitByFileSizeStart(instance, window, source.c_str(), prefix.c_str(), 0, fragmentSize, 1,
                         overwrite, update);
  }
}

void CSplitMainDlg::OnBrowseSource() {
  UpdateData(true);
  UIFileDialog request;
  request.owner = Window();
  request.defaultExtension = "pdf";
  request.filters = {{"PDF file (*.pdf)", "*.pdf"}, {"All files (*.*)", "*.*"}};
  request.overwritePrompt = true;
  request.fieldPath = source;
  std::string chosen;
  if (UIChooseFile(request, &chosen)) {
    source = chosen;
    UpdateData(false);
  }
  UpdateControls();
}

void CSplitMainDlg::OnBrowseControlFile() {
  UpdateData(true);
  UIFileDialog request;
  request.owner = Window();
  // The filter follows the method: .crd for the coordinate-file method, .txt for every other
  // method.
  if (method == kMethodCoordinateFile) {
    request.filters = {{"Co-ordinate file (*.crd)", "*.crd"}, {"All files (*.*)", "*.*"}};
  } else {
    request.filters = {{"Control file (*.txt)", "*.txt"}, {"All files (*.*)", "*.*"}};
  }
  request.fieldPath = controlFile;
  std::string chosen;
  if (UIChooseFile(request, &chosen)) {
    controlFile = chosen;
    UpdateData(false);
  }
  UpdateControls();
}

void CSplitMainDlg::OnBrowseDestination() {
  UpdateData(true);
  UIFolderDialog request;
  request.owner = Window();
  request.title = "Select destination folder";
  request.initialFolder = destination;
  std::string chosen;
  if (UIChooseFolder(request, &chosen)) {
    destination = chosen;
    UpdateData(false);
  }
  UpdateControls();
}

void CSplitMainDlg::OnWatchFolder() {
  // When WatchedFolderCanAdd refuses, only the message box shows and no type chooser opens.
  if (!WatchedFolderCanAdd(gGuiInstance, Window())) {
    UIMessageBox(Window(), kTextTooManyWatched, kProductName, kUIMbOk);
    return;
  }
  CWatchTypeDlg type(Module(), Window());
  if (type.DoModal() != kUIIdOk) return;
  switch (type.watchType) {
    case 0:
      WatchedFolderInteractive(gGuiInstance, Window(), &lastWatchJob, WatchModeSinglePages,
                               "*.pdf");
      break;
    case 1:
      WatchedFolderInteractive(gGuiInstance, Window(), &lastWatchJob, WatchModeControlFile,
                               "*.txt");
      break;
    case 2:
      // The coordinate file reaches the engine through a global; snprintf cuts it to the global's
      // size before the watcher starts.
      std::snprintf(gWatchedFolderCoordinateFile, sizeof gWatchedFolderCoordinateFile, "%s",
                    type.coordinateFile.c_str());
      WatchedFolderInteractive(gGuiInstance, Window(), &lastWatchJob, WatchModeCoordinateFile,
                               "*.pdf");
      break;
    // Any other type starts nothing.
    default:
      break;
  }
}

void CSplitMainDlg::OnHelp() {
  // Beside the program (the build tree), else where an installed tree keeps its guides.
  const std::string path =
      PlatformFindProgramFile(programFolder, {".", kInstalledDocFolder}, kUserGuideName);
  // A result of 32 or less counts as failure; the message names the path that was tried.
  if (UIShellOpen(path) <= 32) {
    const std::string text = kTextHelpFailed + path;
    UIMessageBox(Window(), text.c_str(), kProductName, kUIMbOk);
  }
}

void CSplitMainDlg::OnOptions() {
  COptionsDlg options(Module(), Window());
  options.logging = logging;
  options.silentMode = silentMode;
  options.overwriteOutput = overwriteOutput;
  options.updateNavigation = updateNavigation;
  // On Cancel no option changes.
  if (options.DoModal() != kUIIdOk) return;
  // Only a change of the logging option opens or closes the log, so an open log is not reopened
  // and its first record is not written twice.
  if (logging && !options.logging) CloseGuiStatusLog();
  if (!logging && options.logging) OpenGuiStatusLog();
  logging = options.logging;
  silentMode = options.silentMode;
  overwriteOutput = options.overwriteOutput;
  updateNavigation = options.updateNavigation;
  // Unlike OnInitDialog, which only sets it to 1, this sets gSilentMode either way.
  gSilentMode = silentMode;
}

void CSplitMainDlg::OnAssistant() {
  CAssistantDlg assistant(Module(), Window());
  assistant.DoModal();
}

void CSplitMainDlg::OnAbout() {
  CAboutDlg about(Module(), kAboutPictureProgram, Window());
  about.Run();
}

// Unlike the About button, the menu entry also sets the dialog's caption back to title afterwards.
void CSplitMainDlg::OnAboutFromMenu() {
  OnAbout();
  UISetWindowCaption(Window(), title);
}
