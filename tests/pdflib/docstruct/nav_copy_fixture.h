// Helpers of the outline, catalog-view and named-destination copy tests: a small source with
// three pages (objects 3, 4, 5) whose catalog takes extra entries, and a new destination.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/pdflib/actions/da_fixture.h"

namespace navtest {

using datest::Get;
using datest::NewDoc;
using datest::OpenedDoc;
using datest::PdfText;
using datest::Show;

// Catalog 1 (with catalogExtra inside), pages root 2, pages 3, 4 and 5.
inline PdfText ThreePageSource(const std::string& catalogExtra) {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  for (int page = 3; page <= 5; ++page) {
    pdf.Object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  }
  return pdf;
}

inline uint32_t RefNumber(const DobObject* object) {
  return object != nullptr && object->type == DobRef ? static_cast<uint32_t>(object->value) : 0;
}

inline DobObject* CatalogValue(DobDoc doc, const char* key) { return Get(doc, doc->catalog, key); }

// A source opened from text and a new destination, both checked.
class SourceAndFragment {
 public:
  explicit SourceAndFragment(const PdfText& text) : source_(text) {
    EXPECT_EQ(source_.openResult(), 0u);
    EXPECT_EQ(fragment_.result(), 0u);
  }
  DobDoc src() const { return source_.doc(); }
  DobDoc dst() const { return fragment_.doc(); }

 private:
  OpenedDoc source_;
  NewDoc fragment_;
};

}  // namespace navtest
