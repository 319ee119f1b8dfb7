// Outlines, viewer settings and named destinations of real files copied into a fragment: the
// fragment is valid for an independent checker and keeps every title and every name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdflib/docstruct/catalog_view.h"
#include "pdflib/docstruct/name_tree.h"
#include "pdflib/docstruct/named_dest_copy.h"
#include "pdflib/docstruct/outline_copy.h"
#include "pdflib/docstruct/page_moving.h"
#include "pdflib/document/funnel.h"
#include "tests/pdflib/docstruct/nav_copy_fixture.h"
#include "tests/pdflib/document/doc_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace nav_copy_corpus_test {

using navtest::CatalogValue;
using navtest::Get;
using navtest::OpenedDoc;
using navtest::Show;

// A cap on collected titles, so that an outline whose /Next chain loops still ends the collection.
constexpr size_t kMaxItems = 100000;

// Titles of the whole outline in reading order, each with its depth.
void CollectTitles(DobDoc doc, const DobObject* parent, int depth,
                   std::vector<std::string>* titles) {
  // Each entry is "depth title": two lists compare equal only when both the titles and the nesting
  // match.
  for (const DobObject* item = Get(doc, parent, "First");
       item != nullptr && titles->size() < kMaxItems; item = Get(doc, item, "Next")) {
    titles->push_back(std::to_string(depth) + " " + Show(doc, Get(doc, item, "Title")));
    CollectTitles(doc, item, depth + 1, titles);
  }
}

std::vector<std::string> OutlineTitles(DobDoc doc) {
  std::vector<std::string> titles;
  const DobObject* root = CatalogValue(doc, "Outlines");
  if (root != nullptr) CollectTitles(doc, root, 0, &titles);
  return titles;
}

// Every key of a /Names /Dests subtree, in tree order.
void CollectNames(DobDoc doc, const DobObject* node, int depth, std::vector<std::string>* keys) {
  // The depth bound ends the walk of a /Kids chain that loops.
  if (depth > 32) return;
  const DobObject* kids = Get(doc, node, "Kids");
  for (int32_t i = 0; kids != nullptr && i < datest::Length(doc, kids); ++i) {
    CollectNames(doc, datest::Element(doc, kids, i), depth + 1, keys);
  }
  const DobObject* pairs = Get(doc, node, "Names");
  // Keys sit at even positions of /Names; a key that DobGetString cannot read is skipped, and its
  // value is never read.
  for (int32_t i = 0; pairs != nullptr && i < datest::Length(doc, pairs); i += 2) {
    const unsigned char* bytes = nullptr;
    int32_t length = 0;
    if (DobGetString(datest::Element(doc, pairs, i), &bytes, &length, datest::PagesHeap(doc),
                     doc) == 0) {
      keys->emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    }
  }
}

std::vector<std::string> DestinationNames(DobDoc doc) {
  std::vector<std::string> keys;
  const DobObject* names = CatalogValue(doc, "Names");
  const DobObject* root = names == nullptr ? nullptr : Get(doc, names, "Dests");
  if (root != nullptr) CollectNames(doc, root, 0, &keys);
  return keys;
}

// A fragment holding source pages first .. first + count - 1 with all navigation copied.
DobDoc MakeFragment(DobDoc source, int32_t first, int32_t count) {
  DobDoc fragment = nullptr;
  EXPECT_EQ(DobDocNew(&fragment), 0u);
  EXPECT_EQ(DobDocConnectFunnel(source, fragment), 0u);
  // Appends source pages first..first+count-1 at the end, with no link handling.
  EXPECT_EQ(DSAppendPages(fragment, kDSAppendAtEnd, source, first, count, nullptr, 0, 0, 0,
                          kDSLinksNone, nullptr),
            0u);
  EXPECT_EQ(DSCopyCatalogView(source, fragment), 0u);
  EXPECT_EQ(DSCopyNamedDests(source, fragment), 0u);
  EXPECT_EQ(DSCopyOutlines(source, fragment), 0u);
  EXPECT_EQ(DobDocDisconnectFunnel(source, fragment), 0u);
  return fragment;
}

void ExpectValidPdf(const std::string& path) {
  // The path is wrapped in single quotes for the shell; a nonzero exit of qpdf --check fails the
  // test and shows its report.
  if (!doctest::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is needed to check the output";
  std::string report;
  EXPECT_EQ(doctest::RunCommand("qpdf --check '" + path + "'", &report), 0) << report;
}

TEST(NavCopyCorpus, LongOutlineIntoAFragment) {
  OpenedDoc source(testsupport::CorpusPath("geotopo-117-pages-outlines.pdf"));
  ASSERT_EQ(source.openResult(), 0u);
  const std::vector<std::string> titles = OutlineTitles(source.doc());
  ASSERT_GT(titles.size(), 20u);

  // 39 pages from the middle of the source: the whole outline is still expected in the fragment,
  // unchanged.
  DobDoc fragment = MakeFragment(source.doc(), 39, 39);
  ASSERT_NE(fragment, nullptr);
  EXPECT_EQ(OutlineTitles(fragment), titles);
  testsupport::TempDir dir;
  const std::string output = dir.File("middle.pdf");
  ASSERT_EQ(doctest::SaveAndClose(fragment, output), 0u);

  // The saved file is reopened to check that the outline survives writing as well as copying.
  OpenedDoc written(output);
  ASSERT_EQ(written.openResult(), 0u);
  EXPECT_EQ(OutlineTitles(written.doc()), titles);
  ExpectValidPdf(output);
}

TEST(NavCopyCorpus, NamedDestinationsIntoAFragment) {
  OpenedDoc source(testsupport::CorpusPath("pdflatex-outline-classic.pdf"));
  ASSERT_EQ(source.openResult(), 0u);
  const std::vector<std::string> names = DestinationNames(source.doc());
  ASSERT_FALSE(names.empty());

  // Only the first two pages go into the fragment, yet every name is kept.
  DobDoc fragment = MakeFragment(source.doc(), 0, 2);
  ASSERT_NE(fragment, nullptr);
  EXPECT_EQ(DestinationNames(fragment), names);
  // Each name still leads to the source page it named, the key of the navigation update.
  for (const std::string& name : names) {
    uint32_t inSource = 0;
    uint32_t inFragment = 0;
    // Both documents must give the same page object number, because the copy keeps the source's
    // numbers.
    EXPECT_EQ(DSFindNamedDest(source.doc(), name.data(), static_cast<int32_t>(name.size()),
                              &inSource),
              1)
        << name;
    EXPECT_EQ(DSFindNamedDest(fragment, name.data(), static_cast<int32_t>(name.size()),
                              &inFragment),
              1)
        << name;
    EXPECT_EQ(inFragment, inSource) << name;
  }
  EXPECT_EQ(OutlineTitles(fragment), OutlineTitles(source.doc()));
  testsupport::TempDir dir;
  const std::string output = dir.File("first.pdf");
  ASSERT_EQ(doctest::SaveAndClose(fragment, output), 0u);
  ExpectValidPdf(output);
}

}  // namespace nav_copy_corpus_test
