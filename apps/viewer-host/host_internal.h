// The host's state, shared by its table implementations. One viewer per process: the tables are
// plain function pointers, so their state is process-wide.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/viewer-host/viewer_host.h"
#include "apps/viewer-host/zoom_steps.h"
#include "pdflib/docstruct/page_tree.h"
#include "core/error_numbers.h"
#include "pdflib/file/pf.h"
#include "pdflib/object/dob_object.h"

// What a viewer call raises.
struct VwException {
  int32_t code;
};
[[noreturn]] void VHRaise(int32_t code);

struct VHPageGeometry;

struct VwDocRec {
  std::string path;
  // What the page tree says of each page's boxes and rotation, read once per page.
  std::map<int32_t, std::unique_ptr<VHPageGeometry>> geometry;
  DobDoc document = nullptr;  // null when the library refused the file
  SBStream stream = nullptr;
  ErrorNumber openError = 0;
  int32_t pageCount = 1;
};

struct VwPathRec {
  std::string text;
};

struct VwPageViewRec {
  VwDocViewRec* docView = nullptr;
};

struct VwDocViewRec {
  std::unique_ptr<VwDocRec> doc;
  VwPageViewRec pageView;
  int32_t page = 0;
  VHZoomState zoom;
  bool invalid = true;
  std::vector<VHDrawItem> display;
};

struct VwPageRec {
  VwDocRec* doc = nullptr;
  dsPage page = nullptr;
  int32_t number = 0;
};

// Geometry of a page as the viewer shows it: the crop box clipped to the media box (points,
// unrotated page space), the rotation (0, 90, 180, 270) and the media box.
struct VHPageGeometry {
  double x0, y0, x1, y1;
  int32_t rotation;
  VwFixedRect media;
};
VHPageGeometry VHGeometry(VwDocRec* doc, int32_t page);

// Tables.
const VwCoreTable* VHCoreTable();
const VwSupportTable* VHSupportTable();
const VwCosTable* VHCosTable();
const VwModelTable* VHModelTable();
const VwViewTable* VHViewTable();
const VwWinTable* VHWinTable();

VwAtom VHAtom(const char* text);
const char* VHAtomText(VwAtom atom);

// Runs a call into a plug-in as its outermost frame: what escapes becomes an alert.
template <typename F>
auto VHGuard(const char* what, F&& call) -> decltype(call());
void VHAlertEscaped(const char* what, int32_t code);

// The focus moves to a dialog's window when it shows, and is nobody's when that window goes.
void VHFocusMovedTo(void* window);
void VHFocusWindowGone(void* window);

// Sends a notification to everybody registered for it.
void VHNotifyDoc(int32_t selector, VwDocView view);
void VHNotifyPageView(int32_t selector, VwPageView view);
void VHForgetRegistrations();

template <typename F>
auto VHGuard(const char* what, F&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const VwException& e) {
    VHAlertEscaped(what, e.code);
  } catch (...) {
    VHAlertEscaped(what, -1);
  }
  return decltype(call())();
}
