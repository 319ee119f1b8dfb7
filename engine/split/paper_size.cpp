// Paper sizes of the paper-size mode: which paper a page is, and the fragment names from it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/split/coordinate_file.h"
#include "engine/split/coordinate_names.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/errors/report.h"

namespace {

// One point is 65536 Fixed units, so the table's integer sizes are point counts scaled by 65536;
// Letter's 612 points becomes 40108032.
constexpr Fixed Points(int32_t points) { return points * 65536; }

// Sizes are kept upright, the short side first, so a page is compared only after its own sides are
// put in that order.
struct Paper {
  const char* name;
  Fixed shortSide;
  Fixed longSide;
};

// In the order in which a later match replaces an earlier one.
constexpr Paper kPapers[] = {
    {"Letter", Points(612), Points(792)},  {"Legal", Points(612), Points(1008)},
    {"Tabloid", Points(792), Points(1224)}, {"A3", 55174086, 78023962},
    {"A4", 39011981, 55174086},
};

// The difference is taken in 64 bits, so two 32-bit values of opposite sign cannot overflow; the
// test is strictly below the tolerance.
bool Near(int64_t a, int64_t b) { return std::llabs(a - b) < kPaperSizeTolerance; }

// Saturates a 64-bit width or height into the 32-bit Fixed range instead of letting it wrap.
Fixed Clamped(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<Fixed>(value);
}

}  // namespace

int PaperSizesMatch(Fixed width1, Fixed width2, Fixed height1, Fixed height2) {
  return Near(width1, width2) && Near(height1, height2) ? 1 : 0;
}

// nameOut must hold 16 bytes; the result is the paper name plus "LS" for landscape or "P"
// otherwise, and a square page counts as "P".
void PaperSizeName(char* nameOut, Fixed width, Fixed height) {
  const bool landscape = width > height;
  const Fixed shortSide = landscape ? height : width;
  const Fixed longSide = landscape ? width : height;
  const char* name = "Unknown";
  bool listed = false;
  // Every entry is tested and the last match wins, so a page within tolerance of two entries takes
  // the later one.
  for (const Paper& paper : kPapers) {
    if (PaperSizesMatch(shortSide, paper.shortSide, longSide, paper.longSide)) {
      name = paper.name;
      listed = true;
    }
  }
  // A 792-point short side that is not Tabloid's length is a roll when it is longer than 1224
  // points, so 792 x 1500 gives "RollP", and 792 x 1000 gives "TabloidP".
  if (Near(shortSide, Points(792))) {
    if (!Near(longSide, Points(1224))) name = longSide > Points(1224) ? "Roll" : "Tabloid";
  } else if (!listed && shortSide > Points(792)) {
    // Larger than any listed short side but not one of them (A3's short side is larger too).
    name = "Ssize";
  }
  std::snprintf(nameOut, 16, "%s%s", name, landscape ? "LS" : "P");
}

// The name reads counter_base_paper_1; for counter 3, base "report" and a 612 x 792 page it is
// "3_report_LetterP_1", then widened into at most kCPNameUnits units.
void PaperSizeFragmentName(int32_t counter, char16_t* fileNameOut, Fixed width, Fixed height,
                           const char* sourcePath) {
  char paper[16];
  PaperSizeName(paper, width, height);
  const std::string base = CoordinateSourceBaseName(sourcePath);
  char text[kCPNameUnits * 3];
  std::snprintf(text, sizeof text, "%ld_%s_%s_%ld", static_cast<long>(counter), base.c_str(),
                paper, 1L);
  CoordinateWidenName(text, fileNameOut, kCPNameUnits);
}

ErrorNumber PaperSizeOfPage(DobDoc source, int32_t pageIndex, Fixed* widthOut,
                            Fixed* heightOut) {
  dsPage page = nullptr;
  ErrorNumber err = DSAcquirePage(source, pageIndex, &page);
  if (err != 0) {
    // A lookup that fails half-way still hands back its record.
    if (page != nullptr) DSReleasePage(page);
    return err;
  }
  DSRect box{};
  int32_t rotation = 0;
  err = DSGetCropBox(page, &box);
  // A rotation that cannot be read counts as none, while a crop box that cannot be read fails the
  // call.
  if (err == 0 && DSGetPageRotation(page, &rotation) != 0) rotation = 0;
  // The page is released before any return, so the failure path below holds no page.
  DSReleasePage(page);
  if (err != 0) return err;
  Fixed width = Clamped(static_cast<int64_t>(box.right) - box.left);
  Fixed height = Clamped(static_cast<int64_t>(box.top) - box.bottom);
  // Negative rotations are brought into 0..359, so -90 becomes ((-90 % 360) + 360) % 360 = 270 and
  // the sides are swapped.
  const int32_t quarter = ((rotation % 360) + 360) % 360;
  if (quarter == 90 || quarter == 270) std::swap(width, height);
  *widthOut = width;
  *heightOut = height;
  return 0;
}
