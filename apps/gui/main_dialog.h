// The windowed program's main dialog: source, method, parameters and destination of a split;
// starts splits and watched folders, opens Options, the assistant information, the about box
// and the user guide.
#pragma once

#include <cstdint>
#include <string>

#include "apps/gui/gui_ids.h"
#include "engine/job/split_job.h"
#include "platform/ui/ui_dialog_class.h"

// The six methods, in list order; every handler recognises a method by its text.
inline constexpr const char* kMethodControlFile = "Split PDF by Control File";
inline constexpr const char* kMethodControlFileFullPath = "Split PDF by Control File - full path";
inline constexpr const char* kMethodSinglePages = "Split PDF into Single Pages";
inline constexpr const char* kMethodCoordinateFile = "Split PDF by Co-ordinate File";
inline constexpr const char* kMethodBookmarks = "Split PDF by Bookmarks";
inline constexpr const char* kMethodFileSize = "Split PDF by File Size";
inline constexpr const char* kMethods[] = {kMethodControlFile,    kMethodControlFileFullPath,
                                           kMethodSinglePages,    kMethodCoordinateFile,
                                           kMethodBookmarks,      kMethodFileSize};

inline constexpr const char* kTextTooManyWatched =
    "Too many folders are currently being watched.  Cannot add another.";
inline constexpr const char* kTextHelpFailed =
    "An error occured while attempting to open the help file.\n\n";
inline constexpr const char* kUserGuideName = "Quorvex_User_Guide.pdf";

// The base name derived from a source path: the text after its last '\' or '/', with a final
// ".pdf" (any case) replaced by "_".
std::string MainDerivedBaseName(const std::string& source);
// The folder of a source: the text before its last '\' or '/'; the current folder when there
// is none.
std::string MainSourceFolder(const std::string& source);

class CSplitMainDlg : public UIDialogClass {
 public:
  explicit CSplitMainDlg(UIModule module) : UIDialogClass(module, kMainTemplate) {}
  const UIMessageMap* GetMessageMap() const override;
  void DoDataExchange(UIDataExchange& dx) override;
  bool OnInitDialog() override;
  // Exit: the source's edit is complete, then the dialog's OK.
  void OnOK() override;

  // deriveBaseName false while the source is being typed: its text is not a complete path yet.
  void UpdateControls(bool deriveBaseName = true);
  void EnableAllControls();
  // The source's edit is complete (the focus left it, Enter, Split): an empty base name is
  // derived from it, as from a chosen source.
  void CompleteSourceEdit();

  void OnSplit();
  void OnBrowseSource();
  void OnBrowseControlFile();
  void OnBrowseDestination();
  void OnWatchFolder();
  void OnHelp();
  void OnOptions();
  void OnAssistant();
  void OnAbout();
  void OnAboutFromMenu();
  void OnChanged() { UpdateControls(); }
  void OnSourceEdited() { UpdateControls(false); }

  // The window title the application built (shown as the caption).
  std::string title;

  // Members, as the profile and the items hold them.
  int32_t logging = 0;
  int32_t silentMode = 0;
  int32_t overwriteOutput = 0;
  int32_t updateNavigation = 0;
  std::string source;
  std::string controlFile;
  std::string destination;
  std::string method;
  int32_t destinationChoice = -1;  // 0 "Same as source folder", 1 "In"
  int32_t highestLevel = 0;
  int32_t lowestLevel = 0;
  std::string baseName;
  int32_t fragmentSize = 0;
  SplitJob* lastWatchJob = nullptr;

  // The folder the user guide is looked for in (the program's own by default).
  std::string programFolder;
};
