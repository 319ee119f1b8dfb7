// Split by bookmarks: the level dialog (template 147) and the interactive start.
#include <charconv>
#include <string>

#include "engine/split/bookmarks.h"
#include "engine/split/split_text.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"

namespace {

// An edit's text as an unsigned number of at least 1 between blanks; false when it does not
// read.
bool ReadLevel(UIWindow dialog, int32_t item, int32_t* levelOut) {
  std::string text = UIItemText(dialog, item);
  // Leading blanks and tabs are skipped, so an empty or all-blank edit fails here before any
  // number is read.
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  uint32_t value = 0;
  const char* begin = text.data() + start;
  const char* end = text.data() + text.size();
  // from_chars into an unsigned value takes no sign, so "-3" or "+3" fails, and a number past the
  // uint32_t range fails with result_out_of_range.
  const auto result = std::from_chars(begin, end, value);
  if (result.ec != std::errc() || result.ptr == begin) return false;
  // Only blanks may follow the number.
  for (const char* rest = result.ptr; rest != end; ++rest) {
    if (*rest != ' ' && *rest != '\t') return false;
  }
  // The value is read as uint32_t but stored as int32_t: "0" fails here, and "3000000000" fits
  // uint32_t yet is refused because it exceeds INT32_MAX.
  if (value < 1 || value > static_cast<uint32_t>(INT32_MAX)) return false;
  *levelOut = static_cast<int32_t>(value);
  return true;
}

// The dialog is up, so its warning is shown even in silent mode: otherwise OK would seem dead.
void Warn(UIWindow dialog, const char* text) {
  UIMessageBox(dialog, text, "Warning", kUIMbOk | kUIMbIconExclamation);
}

}  // namespace

UIDialogTemplate BookmarkLevelDialogTemplate() {
  UIDialogTemplate dialog;
  dialog.id = kBookmarkLevelTemplate;
  dialog.caption = "Bookmark Levels";
  dialog.width = 200;
  dialog.height = 80;
  using K = UIItemKind;
  dialog.items = {
      {-1, K::kStatic, "Split at bookmarks from level", 7, 10, 110, 8, true},
      {kBookmarkItemFirstLevel, K::kEdit, "", 120, 8, 30, 12, true},
      {-1, K::kStatic, "to level", 7, 28, 110, 8, true},
      {kBookmarkItemSecondLevel, K::kEdit, "", 120, 26, 30, 12, true},
      {kUIIdOk, K::kDefaultButton, "OK", 36, 56, 50, 14, true},
      {kUIIdCancel, K::kButton, "Cancel", 110, 56, 50, 14, true},
  };
  return dialog;
}

intptr_t SplitByBookmarkLevelDialogProc(UIWindow dialog, uint32_t message, uintptr_t wParam,
                                        intptr_t lParam) {
  switch (message) {
    case kUIMsgInitDialog:
      // The two int32_t that SplitByBookmarkAskLevels passes are kept as user data, so the OK
      // handler can reach them in a later message.
      UISetWindowUserData(dialog, lParam);
      UISetItemText(dialog, kBookmarkItemFirstLevel, "");
      UISetItemText(dialog, kBookmarkItemSecondLevel, "");
      return 1;
    case kUIMsgCommand: {
      // The item id is in the low 16 bits of wParam.
      const int32_t item = static_cast<int32_t>(wParam & 0xFFFF);
      if (item == kUIIdCancel) {
        UIEndDialog(dialog, kUIIdCancel);
        return 1;
      }
      // Edit notifications and any other item fall through to the default handling.
      if (item != kUIIdOk) return 0;
      auto* levels = reinterpret_cast<int32_t*>(UIGetWindowUserData(dialog));
      int32_t lowest = 0;
      int32_t highest = 0;
      // Each failed read warns and returns 1 without ending the dialog, so the user can correct
      // the number and press OK again.
      if (!ReadLevel(dialog, kBookmarkItemFirstLevel, &lowest)) {
        Warn(dialog, kTextFirstLevelInvalid);
        return 1;
      }
      if (!ReadLevel(dialog, kBookmarkItemSecondLevel, &highest)) {
        Warn(dialog, kTextSecondLevelInvalid);
        return 1;
      }
      // A first number above the second is taken: it chooses no bookmark.
      if (levels != nullptr) {
        levels[0] = lowest;
        levels[1] = highest;
      }
      UIEndDialog(dialog, kUIIdOk);
      return 1;
    }
    default:
      return 0;
  }
}

int SplitByBookmarkAskLevels(UIModule instance, UIWindow parent, int32_t* lowest,
                             int32_t* highest) {
  int32_t levels[2] = {0, 0};
  const intptr_t result =
      UIDialogBoxParam(instance, kBookmarkLevelTemplate, parent, &SplitByBookmarkLevelDialogProc,
                       reinterpret_cast<intptr_t>(levels));
  // Cancel, and any other result of UIDialogBoxParam, gives 0 and leaves *lowest and *highest
  // untouched.
  if (result != kUIIdOk) return 0;
  if (lowest != nullptr) *lowest = levels[0];
  if (highest != nullptr) *highest = levels[1];
  return 1;
}

ErrorNumber SplitByBookmarkInteractive(UIModule instance, UIWindow parent, uint32_t overwrite,
                                       uint32_t updateMode) {
  PFPath source = nullptr;
  ErrorNumber err = PFChoosePdfFile(&source, 0, "Choose a PDF file");
  if (err != 0) return err;
  int32_t lowest = 0;
  int32_t highest = 0;
  std::string folder;
  // The folder is asked for only after the levels are confirmed; cancelling either step leaves err
  // at 0 from the file choice, so 0 is returned.
  if (SplitByBookmarkAskLevels(instance, parent, &lowest, &highest) &&
      SplitChooseOutputFolder(&folder)) {
    err = SplitByBookmarkStart(instance, parent, source, folder.c_str(), lowest, highest, 1,
                               overwrite, updateMode);
  }
  // SplitByBookmarkStart copies the path into the job, so the path is destroyed here on every
  // route after the file choice.
  PFDestroyPath(source);
  return err;
}
