// The open and save choosers for PDF files.
#include <string>

#include "core/error_numbers.h"
#include "pdflib/file/pf.h"
#include "platform/ui/ui.h"

namespace {

constexpr int32_t kOpenNameChars = 260;  // a 261-character name buffer
constexpr int32_t kSaveNameChars = 263;  // a 264-character name buffer

// Settings both choosers share: a null title shows as empty, and filter index 0 selects the PDF
// filter ahead of the any-file one.
UIFileDialog PdfFileDialog(const char* title) {
  UIFileDialog dialog;
  dialog.title = title != nullptr ? title : "";
  dialog.filters = {{"PDF files (*.pdf)", "*.pdf"}, {"Any Files (*.*)", "*.*"}};
  dialog.filterIndex = 0;
  dialog.defaultExtension = "pdf";
  return dialog;
}

// Compares only the last four characters after lowering ASCII capitals, so "a.PDF" matches and a
// name shorter than four characters never does.
bool EndsWithPdf(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return end == ".pdf";
}

// On success stores the new path; when PFCreatePath gives null, a name longer than
// kPFPathMaxNarrow is reported as a bad filename, anything else as lack of memory, and pathOut is
// left as it was.
ErrorNumber HandOut(const std::string& chosen, PFPath* pathOut) {
  PFPath path = PFCreatePath(chosen.c_str(), 0, __LINE__, __FILE__);
  if (path == nullptr) return chosen.size() > kPFPathMaxNarrow ? kErrBadFilename : kErrNoMemSmall;
  *pathOut = path;
  return 0;
}

}  // namespace

ErrorNumber PFChoosePdfFile(PFPath* pathOut, int /*ignored*/, const char* title) {
  if (pathOut == nullptr) return kErrNullParameter;
  UIFileDialog dialog = PdfFileDialog(title);
  dialog.mustExist = true;
  dialog.maxChars = kOpenNameChars;
  std::string chosen;
  // A cancelled or failed dialog returns kErrUnsuccessful without touching pathOut.
  if (!UIChooseFile(dialog, &chosen)) return kErrUnsuccessful;
  return HandOut(chosen, pathOut);
}

ErrorNumber PFChooseSavePdfFile(PFPath* pathOut, const char* title, const char* initialName) {
  if (pathOut == nullptr) return kErrNullParameter;
  UIFileDialog dialog = PdfFileDialog(title);
  dialog.save = true;
  dialog.overwritePrompt = true;
  dialog.maxChars = kSaveNameChars;
  dialog.initialName = initialName != nullptr ? initialName : "";
  if (dialog.initialName.size() > static_cast<size_t>(kSaveNameChars)) {
    dialog.initialName.resize(kSaveNameChars);
  }
  std::string chosen;
  if (!UIChooseFile(dialog, &chosen)) return kErrUnsuccessful;
  // A chosen "report" becomes "report.pdf", while "Report.Pdf" is kept as it is.
  if (!EndsWithPdf(chosen)) chosen += ".pdf";
  return HandOut(chosen, pathOut);
}
