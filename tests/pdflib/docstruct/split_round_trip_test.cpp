// The whole chain of a split on real files: open, append every page into a new document with
// its links, record the pages, save; independent tools check the result.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdflib/docstruct/page_moving.h"
#include "pdflib/document/funnel.h"
#include "tests/pdflib/actions/da_fixture.h"
#include "tests/pdflib/actions/link_map_ptr.h"
#include "tests/pdflib/document/doc_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace split_round_trip_test {

using datest::Get;
using datest::MapPtr;
using datest::OpenedDoc;
using datest::PagesHeap;
using testsupport::PageTexts;
using testsupport::Quoted;

// The source as a fragment shows it: annotations other than links are left out by the copy, so
// their appearances (form fields, say) draw no text there.
constexpr const char* kStripScript = R"(import sys
import pikepdf
pdf = pikepdf.open(sys.argv[1])
for page in pdf.pages:
    annots = page.obj.get('/Annots')
    if annots is not None:
        page.obj.Annots = pikepdf.Array([a for a in annots if a.get('/Subtype') == '/Link'])
pdf.save(sys.argv[2])
)";

// Writes the pikepdf script into the temporary directory and runs it on the input; true only when
// python3 exits with status 0, so a missing interpreter or module comes back as false rather than
// as a failed test.
bool StripOtherAnnotations(const std::string& input, const std::string& output,
                           const testsupport::TempDir& dir) {
  const std::string script = dir.File("strip.py");
  testsupport::WriteFile(script, kStripScript);
  return doctest::RunCommand("/usr/bin/python3 " + Quoted(script) + " " + Quoted(input) + " " +
                             Quoted(output)) == 0;
}

// Counts, over every object of a document, the dictionaries whose /Type is typeName.
int CountTyped(DobDoc doc, const char* typeName) {
  // Object numbers run from 1 to one below the table's count; 0 is not looked at, as in PDF it
  // heads the free list and is never a real object.
  XRTable table = DobDocGetXRefTable(doc);
  const SBAtom type = datest::Atom(doc, "Type");
  const SBAtom wanted = datest::Atom(doc, typeName);
  int found = 0;
  for (int32_t n = 1; n < XRGetCount(table); ++n) {
    const DobObject reference = datest::Ref(static_cast<uint32_t>(n));
    // Anything that does not read as a dictionary is skipped, so only DobDict values are counted.
    if (DobGetType(&reference, doc->objectHeap, doc) != DobDict) continue;
    DobObject* value = nullptr;
    // A failed lookup and a dictionary without /Type are both skipped rather than counted.
    if (DobDictGet(&reference, type, &value, doc->objectHeap, doc) != 0 || value == nullptr) {
      continue;
    }
    SBAtom name = 0;
    // Atoms are compared rather than text; both come from this same document, and a value that is
    // not a name adds nothing.
    if (DobGetName(value, &name, doc->objectHeap, doc) == 0 && name == wanted) ++found;
  }
  return found;
}

// The /S names of every action chain of the link annotations of a document's pages, and the
// number of its other annotations.
std::vector<std::string> LinkActionKinds(DobDoc doc, int* otherAnnotations = nullptr) {
  // The result is empty when the page count can't be read.
  std::vector<std::string> kinds;
  int32_t count = 0;
  if (DSGetPageCount(doc, &count) != 0) return kinds;
  for (int32_t i = 0; i < count; ++i) {
    dsPage page = nullptr;
    // The first page that can't be acquired ends the walk, so later pages add nothing; it is not
    // released because it was never acquired.
    if (DSAcquirePage(doc, i, &page) != 0) break;
    DobObject* entry = nullptr;
    DSGetPageDict(page, &entry);
    const DobObject* annots = Get(doc, entry, "Annots");
    // A page without /Annots counts as having none.
    const int32_t length = annots == nullptr ? 0 : datest::Length(doc, annots);
    for (int32_t a = 0; a < length; ++a) {
      const DobObject* annot = datest::Element(doc, annots, a);
      // Show gives the subtype as PDF text, leading slash included; an annotation of any other
      // subtype, or with none, only bumps the optional counter.
      if (datest::Show(doc, Get(doc, annot, "Subtype")) != "/Link") {
        if (otherAnnotations != nullptr) ++*otherAnnotations;
        continue;
      }
      // Each action along the /Next chain adds its /S in order; a link whose /A is a /URI followed
      // by a /GoTo adds "/URI" and then "/GoTo".
      for (const DobObject* action = Get(doc, annot, "A"); action != nullptr;
           action = Get(doc, action, "Next")) {
        kinds.push_back(datest::Show(doc, Get(doc, action, "S")));
      }
      // A /Dest adds the plain word "Dest" after the link's actions; having no slash, it can't be
      // mistaken for a real /S name, and the list stays positional so two documents can be
      // compared entry by entry.
      if (Get(doc, annot, "Dest") != nullptr) kinds.push_back("Dest");
    }
    DSReleasePage(page);
  }
  return kinds;
}

// One instance per corpus file, named by TestName below.
class CorpusRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusRoundTrip, AllPagesIntoANewDocument) {
  const std::string name = GetParam();
  const std::string input = testsupport::CorpusPath(name);
  // Reports raised while corpus files are read go into this capture, which the test never checks.
  sbtest::ReportCapture quiet;
  OpenedDoc source(input);
  // Any corpus file with "encrypted" in its name must fail to open, and the test ends there.
  if (name.find("encrypted") != std::string::npos) {
    EXPECT_NE(source.openResult(), 0u);  // refused, never read as garbage
    return;
  }
  ASSERT_EQ(source.openResult(), 0u);
  int32_t pages = 0;
  ASSERT_EQ(DSGetPageCount(source.doc(), &pages), 0u);

  testsupport::TempDir dir;
  const std::string output = dir.File("fragment.pdf");
  // MapPtr owns the map, and it must be initialised before the append fills it in.
  MapPtr map(new DAPageLinkMap);
  DAPageLinkMapInit(map.get());
  DobDoc fragment = nullptr;
  ASSERT_EQ(DobDocNew(&fragment), 0u);
  // The funnel is connected before the append so objects shared by several pages are copied once;
  // it stays connected until the checks on the copy are done, then is disconnected before saving.
  ASSERT_EQ(DobDocConnectFunnel(source.doc(), fragment), 0u);
  // Appends all source pages, from index 0 for the full count, at the end of the empty fragment;
  // kDSLinksAndMap asks for both the links and one map entry per page.
  ASSERT_EQ(DSAppendPages(fragment, kDSAppendAtEnd, source.doc(), 0, pages, nullptr, 0, 0, 0,
                          kDSLinksAndMap, map.get()),
            0u);
  // Gives the map the file name the fragment will be saved under; unlike the calls above, which
  // return 0 on success, this one is expected to return 1.
  ASSERT_EQ(DAPageLinkMapCloseFragment(map.get(), output.c_str(), 0, fragment), 1);

  // Every copied page is recorded with its place in the fragment.
  ASSERT_EQ(map->count, pages);
  // The map is in page order: entry i holds the source page's object number, index i, and the
  // object number of page i of the fragment.
  for (int32_t i = 0; i < pages; ++i) {
    dsPage page = nullptr;
    ASSERT_EQ(DSAcquirePage(source.doc(), i, &page), 0u);
    DobObject* entry = nullptr;
    DSGetPageDict(page, &entry);
    EXPECT_EQ(map->entries[i].sourcePage, static_cast<uint32_t>(entry->value));
    EXPECT_EQ(map->entries[i].pageIndex, i);
    EXPECT_EQ(map->entries[i].destinationPage,
              static_cast<uint32_t>(datest::PageAt(fragment, i)->value));
    DSReleasePage(page);
  }
  // Links keep their number; every jump inside the source became a jump to another file.
  int otherAnnotations = 0;
  // Only the source's non-link annotations are counted; the fragment is not, since the copy keeps
  // only links.
  const std::vector<std::string> sourceKinds = LinkActionKinds(source.doc(), &otherAnnotations);
  const std::vector<std::string> copiedKinds = LinkActionKinds(fragment);
  ASSERT_EQ(sourceKinds.size(), copiedKinds.size());
  for (size_t k = 0; k < sourceKinds.size(); ++k) {
    // A /GoTo action or a /Dest in the source must come out as /GoToR in the copy, and every other
    // kind stays as it was; source ["/URI", "Dest"] expects ["/URI", "/GoToR"].
    const bool jump = sourceKinds[k] == "/GoTo" || sourceKinds[k] == "Dest";
    EXPECT_EQ(copiedKinds[k], jump ? "/GoToR" : sourceKinds[k]) << k;
  }

  DobDocDisconnectFunnel(source.doc(), fragment);
  // The funnel is already disconnected, so the fragment is saved on its own.
  ASSERT_EQ(doctest::SaveAndClose(fragment, output), 0u);

  // The skip comes after every in-library check, so only the checks by external tools are left
  // out.
  if (!doctest::HaveTool("qpdf") || !doctest::HaveTool("pdftotext")) {
    GTEST_SKIP() << "qpdf and pdftotext are needed to check the output";
  }
  std::string report;
  // qpdf must exit with status 0, and its report is printed when it doesn't.
  EXPECT_EQ(doctest::RunCommand("qpdf --check " + Quoted(output), &report), 0) << report;
  std::string count;
  doctest::RunCommand("qpdf --show-npages " + Quoted(output), &count);
  // qpdf prints the count followed by a newline, hence the "\n" in the expected text.
  EXPECT_EQ(count, std::to_string(pages) + "\n");
  std::string reference = input;
  // With non-link annotations in the source, the comparison runs against a copy of the source
  // stripped of them, whose pages show the same text as the fragment's.
  if (otherAnnotations > 0) {
    reference = dir.File("reference.pdf");
    if (!StripOtherAnnotations(input, reference, dir)) {
      GTEST_SKIP() << "python3-pikepdf is needed to compare a page with other annotations";
    }
  }
  // Both files must have the same number of pages, and each page the same text.
  const std::vector<std::string> expected = PageTexts(reference);
  const std::vector<std::string> actual = PageTexts(output);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t p = 0; p < expected.size(); ++p) EXPECT_EQ(actual[p], expected[p]) << "page " << p;
}

// Cuts the name at its last dot and turns every other non-alphanumeric character into '_', as test
// names must be; "pdflatex-4-pages-classic.pdf" becomes "pdflatex_4_pages_classic", and a name
// without a dot is kept whole because rfind returns npos.
std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.substr(0, info.param.rfind('.'));
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Builds one test per corpus file.
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip,
                         ::testing::ValuesIn(testsupport::CorpusFiles()), TestName);

// Fonts used by every page are copied once into the fragment.
TEST(CorpusFunnel, SharedFontsAreCopiedOnce) {
  sbtest::ReportCapture quiet;
  OpenedDoc source(testsupport::CorpusPath("pdflatex-4-pages-classic.pdf"));
  ASSERT_EQ(source.openResult(), 0u);
  datest::NewDoc fragment;
  ASSERT_EQ(DobDocConnectFunnel(source.doc(), fragment.doc()), 0u);
  // A plain copy of the four pages: kDSLinksNone with no map.
  ASSERT_EQ(DSAppendPages(fragment.doc(), kDSAppendAtEnd, source.doc(), 0, 4, nullptr, 0, 0, 0,
                          kDSLinksNone, nullptr),
            0u);
  // The funnel is disconnected before counting, so the count covers only what the append made.
  DobDocDisconnectFunnel(source.doc(), fragment.doc());
  const int sourceFonts = CountTyped(source.doc(), "Font");
  ASSERT_GT(sourceFonts, 0);
  // Equality holds only if each font reached from several pages was copied once; copying per page
  // would give more Font dictionaries than the source has.
  EXPECT_EQ(CountTyped(fragment.doc(), "Font"), sourceFonts);
}

}  // namespace split_round_trip_test
