/*
 * Builds the windowed program's four dialog templates and registers them under one module, along
 * with the about box, the engine's progress and error-report dialogs, the engine's split and
 * watched-folder templates, a menu string, the icon and the assistant figure. Templates are plain
 * values. Each item is listed as id, kind, text and a rectangle of x, y, width and height, with -1
 * for items no code addresses. GuiRegisterResources has to run before any dialog built from these
 * ids is shown; main.cpp calls it ahead of the run.
 */
#include "apps/gui/gui_resources.h"

#include "apps/common/about_box.h"
#include "apps/gui/gui_ids.h"
#include "apps/gui/gui_engine_calls.h"
#include "engine/worker/job_progress.h"
#include "pdflib/errors/error_dialog.h"
#include "platform/ui/ui.h"

// The icon as picture lines and their count, passed together to UIRegisterPicture.
extern const char* const kGuiIconXpm[];
extern const int32_t kGuiIconLines;

namespace {

using K = UIItemKind;

// The main dialog, 330 by 250. It has three group boxes (method, files, options), then a row of
// seven buttons at y 229. The last of them, Exit, carries kUIIdOk as the default button, so Enter
// ends the dialog as Exit does.
UIDialogTemplate MainTemplate() {
  return {kMainTemplate, "", 330, 250,
          {
              {-1, K::kGroupBox, "Select method of splitting", 7, 4, 316, 66},
              {kMainItemMethod, K::kListBox, "", 14, 15, 302, 50},
              {-1, K::kGroupBox, "Select source and destination folders", 7, 72, 316, 102},
              {-1, K::kStatic, "Source PDF file", 14, 83, 150, 8},
              {kMainItemSource, K::kEdit, "", 14, 92, 278, 12},
              {kMainItemBrowseSource, K::kButton, "...", 296, 91, 20, 14},
              {-1, K::kStatic, "Co-ordinate/Control File Path", 14, 108, 150, 8},
              {kMainItemControlFile, K::kEdit, "", 14, 117, 278, 12},
              {kMainItemBrowseControl, K::kButton, "...", 296, 116, 20, 14},
              {-1, K::kStatic, "Destination Folder", 14, 133, 150, 8},
              {kMainItemSameFolder, K::kRadioButton, "Same as source folder", 14, 143, 100, 10},
              {kMainItemIn, K::kRadioButton, "In", 116, 143, 22, 10},
              {kMainItemDestination, K::kEdit, "", 140, 142, 152, 12},
              {kMainItemBrowseDestination, K::kButton, "...", 296, 141, 20, 14},
              {-1, K::kStatic, "Output Base Filename", 14, 159, 90, 8},
              {kMainItemBaseName, K::kEdit, "", 106, 157, 186, 12},
              {-1, K::kGroupBox, "Options", 7, 176, 316, 46},
              {-1, K::kStatic, "Split by bookmark level", 14, 189, 90, 8},
              {kMainItemLowLevel, K::kEdit, "", 106, 187, 36, 12},
              {-1, K::kStatic, "to", 146, 189, 10, 8},
              {kMainItemHighLevel, K::kEdit, "", 158, 187, 36, 12},
              {-1, K::kStatic, "Fragment Size (kb)", 14, 206, 90, 8},
              {kMainItemFragmentSize, K::kEdit, "", 106, 204, 50, 12},
              {kMainItemSplit, K::kButton, "&Split", 7, 229, 42, 14},
              {kMainItemAssistant, K::kButton, "Ass&istant", 52, 229, 44, 14},
              {kMainItemWatchFolder, K::kButton, "&Watch Folder", 99, 229, 50, 14},
              {kMainItemOptions, K::kButton, "&Options", 152, 229, 42, 14},
              {kMainItemAbout, K::kButton, "&About", 197, 229, 40, 14},
              {kMainItemHelp, K::kButton, "&Help", 240, 229, 40, 14},
              {kUIIdOk, K::kDefaultButton, "E&xit", 283, 229, 40, 14},
          }};
}

// Four check boxes for the options that OnOptions copies in and out. OK returns kUIIdOk, and
// OnOptions requires that before it takes any value.
UIDialogTemplate OptionsTemplate() {
  return {kOptionsTemplate, "Options", 200, 108,
          {
              {-1, K::kGroupBox, "VORN PDF Quorvex options", 7, 7, 186, 74},
              {kOptionsItemLogging, K::kCheckBox, "&Logging enabled", 14, 20, 170, 10},
              {kOptionsItemOverwrite, K::kCheckBox, "O&verwrite output files", 14, 34, 170, 10},
              {kOptionsItemSilent, K::kCheckBox, "&Silent mode", 14, 48, 170, 10},
              {kOptionsItemUpdate, K::kCheckBox, "Update &navigational elements", 14, 62, 170,
               10},
              {kUIIdOk, K::kDefaultButton, "&OK", 89, 88, 50, 14},
              {kUIIdCancel, K::kButton, "&Cancel", 143, 88, 50, 14},
          }};
}

// The three radio buttons are listed in the same order as the cases 0, 1 and 2 of OnWatchFolder's
// switch: single pages, control file, coordinate file. The edit and its browse button are for the
// coordinate file.
UIDialogTemplate WatchTypeTemplate() {
  return {kWatchTypeTemplate, "VORN PDF Quorvex - Select Watched Folder Type", 240, 116,
          {
              {-1, K::kGroupBox, "Select Watched Folder Type", 7, 7, 226, 82},
              {kTypeItemSinglePages, K::kRadioButton, "Split into Single Pages", 14, 20, 150, 10},
              {kTypeItemControlFile, K::kRadioButton, "Split by Control File", 14, 34, 150, 10},
              {kTypeItemCoordinateFile, K::kRadioButton, "Split by Coordinate File", 14, 48, 150,
               10},
              {kTypeItemFile, K::kEdit, "", 24, 66, 180, 12},
              {kTypeItemBrowse, K::kButton, "...", 208, 65, 20, 14},
              {kUIIdOk, K::kDefaultButton, "OK", 129, 96, 50, 14},
              {kUIIdCancel, K::kButton, "Cancel", 183, 96, 50, 14},
          }};
}

// The picture item's text "135" names kPictureAssistant, the figure AssistantPictureSketch draws,
// which is registered below under that number.
UIDialogTemplate AssistantTemplate() {
  return {kAssistantTemplate, "About VORN PDF Quorvex Assistant", 310, 228,
          {
              {-1, K::kGroupBox, "About VORN PDF Quorvex Assistant", 7, 7, 296, 192},
              {-1, K::kStatic,
               "VORN PDF Quorvex Assistant is used to create co-ordinate files (.crd) for use "
               "when Splitting by Co-ordinate File.  You can find VORN PDF Quorvex Assistant "
               "within the PDF viewer under the Plug-ins menu as shown in Figure 1 below.",
               14, 19, 282, 34},
              {kAssistantItemPicture, K::kPicture, "135", 14, 58, 282, 122},
              {-1, K::kStatic, "Figure 1. VORN PDF Quorvex Assistant Toolbar and Menu", 14, 184,
               282, 9},
              {kUIIdOk, K::kDefaultButton, "OK", 253, 207, 50, 14},
          }};
}

}  // namespace

void GuiRegisterResources(UIModule module) {
  UIRegisterDialogTemplate(module, MainTemplate());
  UIRegisterDialogTemplate(module, OptionsTemplate());
  UIRegisterDialogTemplate(module, WatchTypeTemplate());
  UIRegisterDialogTemplate(module, AssistantTemplate());
  AboutRegisterResources(module);

  // The engine's progress template is kept as it is, except for its caption.
  UIDialogTemplate progress = JobProgressDialogTemplate();
  progress.caption = kProgressCaption;
  UIRegisterDialogTemplate(module, progress);
  // ErrorReportDialogStyle::kWindowedApp selects the error report's look for this program.
  UIRegisterDialogTemplate(module,
                           GetErrorReportDialogTemplate(ErrorReportDialogStyle::kWindowedApp));
  // The watched-folder set-up, watcher, page-number and bookmark-level templates, plus the
  // watched-folder pictures.
  GuiRegisterEngineTemplates(module);

  // CSplitMainDlg::OnInitDialog adds this to the window menu only when it loads and is not empty.
  UIRegisterString(module, kStringAboutMenu, "&About VORN Quorvex...");
  UIRegisterPicture(module, kPictureIcon, kGuiIconXpm, kGuiIconLines);
  // Registered as a sketch of fills, frames, texts and images, not as picture lines like the icon.
  UIRegisterPictureSketch(module, kPictureAssistant, AssistantPictureSketch());
}
