// The outline copy made once as bytes: every later copy written from them, and the navigation
// update that writes them with the jumps pointed at the fragments, give the bytes the copy and
// the update of the objects themselves give, whatever object numbers the fragment has.
#include "pdflib/docstruct/outline_template.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pdflib/docstruct/named_dest_copy.h"
#include "pdflib/docstruct/nav_update.h"
#include "pdflib/docstruct/outline_copy.h"
#include "pdflib/docstruct/outline_plan.h"
#include "pdflib/docstruct/page_moving.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/funnel.h"
#include "pdflib/document/purge.h"
#include "pdflib/document/written_objects.h"
#include "pdflib/object/dob.h"
#include "tests/pdflib/actions/link_map_ptr.h"
#include "tests/pdflib/docstruct/nav_copy_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"
#include "tests/support/fixtures.h"

namespace outline_template_test {

using datest::MapPtr;
using navtest::PdfText;
using navtest::ThreePageSource;

// Pages 3, 4 and 5, named destinations "name-a" (page 3) and "name-b" (page 4), and an outline
// under root 10 whose items jump in every way the copy knows; extra changes what a case needs.
PdfText Source(const std::vector<std::pair<int, std::string>>& extra) {
  PdfText pdf = ThreePageSource("/Outlines 10 0 R /Names 40 0 R");
  pdf.Object(10, "<< /Type /Outlines /First 11 0 R /Last 16 0 R /Count 6 >>");
  // A destination array whose page is object 5: a fresh fragment's copy starts at number 5.
  pdf.Object(11,
             "<< /Title (A) /Parent 10 0 R /Next 14 0 R /First 12 0 R /Last 13 0 R /Count 2 "
             "/Dest [5 0 R /XYZ 0 792 null] >>");
  pdf.Object(12, "<< /Title (A1 \\(paren\\) back\\\\slash) /Parent 11 0 R /Next 13 0 R "
                 "/Dest (name-a) >>");
  pdf.Object(13, "<< /Title (A2) /Parent 11 0 R /Prev 12 0 R /A 30 0 R >>");
  pdf.Object(14, "<< /Title (B) /Parent 10 0 R /Prev 11 0 R /Next 15 0 R "
                 "/A << /S /URI /URI (u) /Next << /S /GoTo /D /name-b >> >> >>");
  pdf.Object(15, "<< /Title (C) /Parent 10 0 R /Prev 14 0 R /Next 16 0 R /Count -1 >>");
  pdf.Object(16, "<< /Title (D) /Parent 10 0 R /Prev 15 0 R /A << /S /GoTo /D [] >> "
                 "/Dest /name-gone >>");
  pdf.Object(30, "<< /S /GoTo /D [4 0 R /Fit] /Next << /S /URI /URI (v) >> >>");
  pdf.Object(40, "<< /Dests 41 0 R >>");
  pdf.Object(41, "<< /Names [(name-a) [3 0 R /Fit] (name-b) << /D [4 0 R /FitH 700] >>] >>");
  for (const auto& [number, text] : extra) pdf.Object(number, text);
  return pdf;
}

struct Case {
  const char* name;
  std::vector<std::pair<int, std::string>> extra;
  bool asBytes;  // whether the later copies are written from bytes
};

std::vector<Case> Cases() {
  return {
      {"every kind of jump", {}, true},
      {"an action holding a stream",
       {{15, "<< /Title (C) /Parent 10 0 R /Prev 14 0 R /Next 16 0 R /A << /S /JavaScript "
             "/JS 50 0 R >> >>"},
        {50, "<< /Length 11 >>\nstream\napp.alert()\nendstream"}},
       true},
      {"a destination whose element 0 is no reference",
       {{16, "<< /Title (D) /Parent 10 0 R /Prev 15 0 R /Dest [1 /Fit] >>"}}, false},
      {"a jump to another file with a file specification of its own",
       {{16, "<< /Title (D) /Parent 10 0 R /Prev 15 0 R /A << /S /GoToR /F << /Type /Filespec "
             ">> /D [0 /Fit] >> >>"}},
       false},
  };
}

// A new document with extra objects of its own before the outline: its copy gets other numbers.
std::string Copied(DobDoc source, int extraObjects, const testsupport::TempDir& dir) {
  dstest::NewDoc fragment;
  EXPECT_EQ(fragment.result(), 0u);
  for (int i = 0; i < extraObjects; ++i) {
    DobObject made = DobNullValue();
    EXPECT_EQ(DobNewInt(&made, i, 1, fragment.doc()), 0u);
  }
  EXPECT_EQ(DSCopyOutlines(source, fragment.doc()), 0u);
  const std::string path = dir.File("copied.pdf");
  EXPECT_EQ(DobDocSaveAs(fragment.doc(), path.c_str(), 0), 0u);
  return testsupport::ReadFile(path);
}

TEST(OutlineTemplate, EveryLaterCopyWrittenFromBytesIsWhatTheObjectCopyMakes) {
  testsupport::TempDir dir;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const PdfText pdf = Source(c.extra);
    dstest::OpenedDoc objectByObject(pdf);
    ASSERT_EQ(objectByObject.openResult(), 0u);
    objectByObject.doc()->outlinePlan = new DSOutlinePlan;  // not usable: every copy walks
    std::vector<std::string> expected;
    for (const int extra : {0, 7}) expected.push_back(Copied(objectByObject.doc(), extra, dir));
    ASSERT_NE(expected[0].find("/Title (A2)"), std::string::npos);

    dstest::OpenedDoc source(pdf);
    ASSERT_EQ(source.openResult(), 0u);
    EXPECT_EQ(Copied(source.doc(), 0, dir), expected[0]) << "the first copy";
    EXPECT_EQ(Copied(source.doc(), 7, dir), expected[1]) << "the second";
    EXPECT_EQ(Copied(source.doc(), 0, dir), expected[0]) << "the third";
    ASSERT_EQ(DobDocPurgeHeaps(source.doc(), nullptr, 0, 0), 0u);
    EXPECT_EQ(Copied(source.doc(), 7, dir), expected[1]) << "after the source was purged";
    ASSERT_NE(source.doc()->outlinePlan, nullptr);
    EXPECT_EQ(source.doc()->outlinePlan->held != nullptr, c.asBytes);
  }
}

// Source pages 3 and 5 went into fragments b.pdf (beside) and sub/c.pdf; page 4 into none. With
// names, the map knows where "name-a" and "name-b" lead, as a split records them.
MapPtr Map(const std::string& folder, bool withNames) {
  MapPtr map(new DAPageLinkMap);
  DAPageLinkMapInit(map.get());
  const auto add = [&](uint32_t page, int32_t index, const std::string& path) {
    ASSERT_EQ(DAPageLinkMapAdd(map.get(), page, 100 + page), 0u);
    DAPageLinkEntry& entry = map->entries[map->count - 1];
    entry.pageIndex = index;
    entry.fileName = MMTrackedMalloc(path.size() + 1, SRC_LINE_FILE);
    std::memcpy(entry.fileName, path.c_str(), path.size() + 1);
  };
  add(3, 2, folder + "/b.pdf");
  add(5, 1, folder + "/sub/c.pdf");
  map->cursor = map->count;
  if (withNames) {
    EXPECT_EQ(DAPageLinkMapAddName(map.get(), "name-a", 6, 0, 3), 0u);
    EXPECT_EQ(DAPageLinkMapAddName(map.get(), "name-b", 6, 1, 4), 0u);
  }
  return map;
}

// The held fragment as the split writes it: the source's names, then its outline, copied the
// second time (from bytes when the source allows); the objects written from bytes, if any.
std::string Held(DobDoc source, const testsupport::TempDir& dir,
                 std::shared_ptr<const DobWrittenObjects>* writtenOut, uint32_t* firstOut) {
  {
    dstest::NewDoc first;
    EXPECT_EQ(DSCopyOutlines(source, first.doc()), 0u);
  }
  dstest::NewDoc fragment;
  EXPECT_EQ(DSCopyNamedDests(source, fragment.doc()), 0u);
  EXPECT_EQ(DSCopyOutlines(source, fragment.doc()), 0u);
  *writtenOut = DobDocGetWrittenObjects(fragment.doc(), firstOut);
  const std::string path = dir.File("held.pdf");
  EXPECT_EQ(DobDocSaveAs(fragment.doc(), path.c_str(), 0), 0u);
  return path;
}

// The held fragment updated and saved: its outline's objects read and updated, or (written
// non-null) written from the bytes with the jumps pointed at the fragments.
std::string Updated(const std::string& held, const std::string& own, const DAPageLinkMap* map,
                    const std::shared_ptr<const DobWrittenObjects>& written, uint32_t first,
                    const testsupport::TempDir& dir) {
  dstest::OpenedDoc doc(held);
  EXPECT_EQ(doc.openResult(), 0u);
  DobDocKeepUnloadedAsWritten(doc.doc());
  bool done = false;
  if (written != nullptr) {
    EXPECT_EQ(DSUpdateWrittenOutline(doc.doc(), first, written, own.c_str(), 0, map, &done), 0u);
    EXPECT_TRUE(done);
  }
  if (!done) {
    EXPECT_EQ(DSUpdateOutlines(doc.doc(), own.c_str(), 0, map), 0u);
  }
  EXPECT_EQ(DSUpdateNamedDests(doc.doc(), map), 0u);
  const std::string path = dir.File("updated.pdf");
  EXPECT_EQ(DobDocSaveAs(doc.doc(), path.c_str(), 0), 0u);
  return testsupport::ReadFile(path);
}

// The update of an outline written from bytes points every jump where the update of its objects
// does: by page, by a name the map knows or (a map without names) the fragment's own tree
// holds, to a page no fragment got, from the fragments' folder and from another, and again for
// fragment after fragment of the same run (what one worked out for a folder is kept).
TEST(OutlineTemplate, AnOutlineWrittenFromBytesIsUpdatedAsItsObjectsAre) {
  testsupport::TempDir dir;
  for (const Case& c : Cases()) {
    if (!c.asBytes) continue;
    SCOPED_TRACE(c.name);
    dstest::OpenedDoc source(Source(c.extra));
    ASSERT_EQ(source.openResult(), 0u);
    std::shared_ptr<const DobWrittenObjects> written;
    uint32_t first = 0;
    const std::string held = Held(source.doc(), dir, &written, &first);
    ASSERT_NE(written, nullptr);
    for (const bool withNames : {true, false}) {
      MapPtr map = Map("/out", withNames);
      for (const char* own : {"/out/a.pdf", "/out/a2.pdf", "/elsewhere/deep/a.pdf"}) {
        SCOPED_TRACE(std::string(own) + (withNames ? ", names in the map" : ", names in the tree"));
        const std::string expected = Updated(held, own, map.get(), nullptr, 0, dir);
        EXPECT_NE(expected.find("b.pdf) \r>> "), std::string::npos);
        EXPECT_EQ(Updated(held, own, map.get(), written, first, dir), expected);
      }
    }
  }
}

// Pages 3 to 5: a link by page (to page 4), one by name, a URI link whose /Next jumps to page 5,
// a link without an action, and a text annotation; page 5 links to a page no fragment gets.
PdfText LinkSource() {
  PdfText pdf = ThreePageSource("/Names 40 0 R");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                "/Annots [60 0 R 61 0 R 62 0 R] >>");
  pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                "/Annots [63 0 R 64 0 R] >>");
  pdf.Object(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [65 0 R] >>");
  pdf.Object(40, "<< /Dests << /Names [(there) [5 0 R /Fit]] >> >>");
  pdf.Object(60, "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /GoTo /D [4 0 R /Fit] >> >>");
  pdf.Object(61, "<< /Subtype /Link /Rect [0 0 1 1] /Dest (there) >>");
  pdf.Object(62, "<< /Subtype /Text /Rect [0 0 1 1] /Contents (note) >>");
  pdf.Object(63, "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /URI /URI (u) "
                 "/Next << /S /GoTo /D [5 0 R /XYZ 0 0 0] >> >> >>");
  pdf.Object(64, "<< /Subtype /Link /Rect [0 0 1 1] >>");
  pdf.Object(65, "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /GoTo /D [9 0 R /Fit] >> >>");
  return pdf;
}

// The links a fragment's pages noted as they were made are retargeted as the walk of its pages
// retargets them.
TEST(OutlineTemplate, NotedLinksAreUpdatedAsTheWalkOfThePagesUpdatesThem) {
  testsupport::TempDir dir;
  const std::string held = dir.File("held.pdf");
  const std::string own = dir.File("a.pdf");
  std::vector<uint32_t> noted;
  MapPtr map(new DAPageLinkMap);
  DAPageLinkMapInit(map.get());
  {
    dstest::OpenedDoc source(LinkSource());
    ASSERT_EQ(source.openResult(), 0u);
    dstest::NewDoc fragment;
    ASSERT_EQ(DobDocConnectFunnel(source.doc(), fragment.doc()), 0u);
    ASSERT_EQ(DSAppendPages(fragment.doc(), kDSAppendAtEnd, source.doc(), 0, 3, nullptr, 0, 0, 0,
                            kDSLinksAndMap, map.get()),
              0u);
    DobDocDisconnectFunnel(source.doc(), fragment.doc());
    ASSERT_EQ(DAPageLinkMapCloseFragment(map.get(), own.c_str(), 0, fragment.doc()), 1);
    ASSERT_TRUE(DobDocNotedLinkAnnots(fragment.doc(), &noted));
    ASSERT_EQ(DobDocSaveAs(fragment.doc(), held.c_str(), 0), 0u);
  }
  EXPECT_EQ(noted.size(), 4u);  // the links with an action
  std::string expected;
  for (const bool byNotes : {false, true}) {
    dstest::OpenedDoc doc(held);
    ASSERT_EQ(doc.openResult(), 0u);
    std::vector<uint32_t> none;
    EXPECT_FALSE(DobDocNotedLinkAnnots(doc.doc(), &none)) << "an opened document notes nothing";
    DobDocKeepUnloadedAsWritten(doc.doc());
    EXPECT_EQ(byNotes ? DSUpdateNotedLinks(doc.doc(), noted, own.c_str(), 0, map.get())
                      : DSUpdateLinks(doc.doc(), own.c_str(), 0, map.get()),
              0u);
    const std::string path = dir.File(byNotes ? "notes.pdf" : "walk.pdf");
    ASSERT_EQ(DobDocSaveAs(doc.doc(), path.c_str(), 0), 0u);
    if (!byNotes) {
      expected = testsupport::ReadFile(path);
      EXPECT_NE(expected.find("/F (a.pdf)"), std::string::npos);
    } else {
      EXPECT_EQ(testsupport::ReadFile(path), expected);
    }
  }
}

}  // namespace outline_template_test
