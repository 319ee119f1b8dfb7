// Update-mode splits end to end: fragments written, held, reopened and pointed at each other.
// Every link, bookmark and named destination must lead to the fragment file holding its page,
// by a path relative to the fragment it is in, and to the page's index there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/pdflib/actions/da_fixture.h"
#include "tests/pdflib/document/doc_fixture.h"
#include "tests/pdflib/document/held_run_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"
#include "tests/support/pikepdf_script_parts.h"

namespace held_split_test {

using datest::Element;
using datest::Get;
using datest::OpenedDoc;
using datest::PdfText;
using datest::Show;
using testsupport::Quoted;

// Seven pages; page 5 goes into no fragment. Links on pages 0 and 4, a two-level outline and a
// name tree, jumps given as arrays, as names and as /Dest entries.
PdfText CrossLinkedSource() {
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 30 0 R /Names << /Dests 40 0 R >> "
                 "/PageMode /UseOutlines >>");
  text.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] /Count 7 "
                 "/MediaBox [0 0 612 792] /Resources << >> >>");
  const std::string contents = " /Contents 10 0 R";
  text.Object(3, "<< /Type /Page /Parent 2 0 R" + contents +
                     " /Annots [20 0 R 21 0 R 22 0 R 23 0 R 24 0 R] >>");
  for (int page : {4, 5, 6, 8, 9}) {
    text.Object(page, "<< /Type /Page /Parent 2 0 R" + contents + " >>");
  }
  text.Object(7, "<< /Type /Page /Parent 2 0 R" + contents + " /Annots [25 0 R 26 0 R] >>");
  text.Object(10, "<< /Length 8 >>\nstream\n0 0 m S\n\nendstream");
  const std::string link = "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] ";
  text.Object(20, link + "/A << /S /GoTo /D [7 0 R /Fit] >> >>");
  text.Object(21, link + "/Dest [4 0 R /XYZ 0 792 0] >>");
  text.Object(22, link + "/A << /S /GoTo /D [8 0 R /Fit] >> >>");
  text.Object(23, link + "/A << /S /GoTo /D (chap2) >> >>");
  text.Object(24, link + "/A << /S /URI /URI (http://example.com/) >> >>");
  text.Object(25, link + "/A << /S /GoTo /D [3 0 R /Fit] >> >>");
  text.Object(26, link + "/Dest (appendix) >>");
  text.Object(30, "<< /Type /Outlines /First 31 0 R /Last 33 0 R /Count 3 >>");
  text.Object(31, "<< /Title (A) /Parent 30 0 R /Next 32 0 R /First 34 0 R /Last 34 0 R "
                  "/Count 1 /Dest [3 0 R /Fit] >>");
  text.Object(34, "<< /Title (A1) /Parent 31 0 R /A << /S /GoTo /D (chap2) >> >>");
  text.Object(32, "<< /Title (B) /Parent 30 0 R /Prev 31 0 R /Next 33 0 R /Dest [8 0 R /Fit] >>");
  text.Object(33, "<< /Title (C) /Parent 30 0 R /Prev 32 0 R /Dest (appendix) >>");
  text.Object(40, "<< /Names [(appendix) [9 0 R /Fit] (chap2) << /D [7 0 R /XYZ 0 500 0] >> "
                  "(intro) [3 0 R /Fit] (lost) [8 0 R /Fit]] >>");
  return text;
}

// "file destination" of the GoToR in the action chain of an item (link or outline item).
std::string Jump(DobDoc doc, const DobObject* item) {
  for (const DobObject* action = Get(doc, item, "A"); action != nullptr;
       action = Get(doc, action, "Next")) {
    if (Show(doc, Get(doc, action, "S")) != "/GoToR") continue;
    return Show(doc, Get(doc, Get(doc, action, "F"), "F")) + " " +
           Show(doc, Get(doc, action, "D"));
  }
  return "no GoToR";
}

std::vector<std::string> PageJumps(DobDoc doc, int32_t page) {
  std::vector<std::string> jumps;
  const DobObject* annots = Get(doc, datest::PageAt(doc, page), "Annots");
  for (int32_t i = 0; annots != nullptr && i < datest::Length(doc, annots); ++i) {
    jumps.push_back(Jump(doc, Element(doc, annots, i)));
  }
  return jumps;
}

// "title: jump" of every outline item, depth first.
void OutlineJumps(DobDoc doc, const DobObject* parent, std::vector<std::string>* out) {
  for (const DobObject* item = Get(doc, parent, "First"); item != nullptr;
       item = Get(doc, item, "Next")) {
    out->push_back(Show(doc, Get(doc, item, "Title")) + ": " + Jump(doc, item));
    OutlineJumps(doc, item, out);
  }
}

std::vector<std::string> OutlineJumps(DobDoc doc) {
  std::vector<std::string> jumps;
  OutlineJumps(doc, Get(doc, doc->catalog, "Outlines"), &jumps);
  return jumps;
}

// The pairs of the name tree's root, values that are references shown as what they name.
std::string NamedDests(DobDoc doc) {
  const DobObject* pairs =
      Get(doc, Get(doc, Get(doc, doc->catalog, "Names"), "Dests"), "Names");
  std::string text;
  for (int32_t i = 0; pairs != nullptr && i < datest::Length(doc, pairs); ++i) {
    text += (i > 0 ? " " : "") + Show(doc, Element(doc, pairs, i));
  }
  return text;
}

TEST(HeldSplit, ThreeFragmentsPointAtEachOther) {
  testsupport::TempDir dir;
  OpenedDoc source(CrossLinkedSource());
  ASSERT_EQ(source.openResult(), 0u);
  const std::string a = dir.File("out/a.pdf");
  const std::string b = dir.File("out/sub/b.pdf");
  const std::string c = dir.File("out/c.pdf");
  const std::string job = dir.File("job");
  const heldtest::RunResult run =
      heldtest::RunSplit(source.doc(), {{a, 0, 3}, {b, 3, 2}, {c, 6, 1}}, job);
  ASSERT_EQ(run.error, 0u);
  ASSERT_EQ(run.processed, 0u);

  // The temporary files are gone; their folder is the job's to remove.
  EXPECT_TRUE(std::filesystem::is_empty(job));

  OpenedDoc fa(a);
  OpenedDoc fb(b);
  OpenedDoc fc(c);
  ASSERT_EQ(fa.openResult(), 0u);
  ASSERT_EQ(fb.openResult(), 0u);
  ASSERT_EQ(fc.openResult(), 0u);

  const std::vector<std::string> aLinks = {
      "(sub/b.pdf) [1 /Fit]", "(a.pdf) [1 /XYZ 0 792 0]", "() [0 /Fit]",
      "(sub/b.pdf) (chap2)",  "no GoToR",
  };
  EXPECT_EQ(PageJumps(fa.doc(), 0), aLinks);
  const std::vector<std::string> bLinks = {"(../a.pdf) [0 /Fit]", "(../c.pdf) (appendix)"};
  EXPECT_EQ(PageJumps(fb.doc(), 1), bLinks);

  // Every fragment keeps the whole outline, each jump relative to the fragment it is in.
  const std::vector<std::string> aOutline = {
      "(A): (a.pdf) [0 /Fit]", "(A1): (sub/b.pdf) (chap2)", "(B): () [0 /Fit]",
      "(C): (c.pdf) (appendix)"};
  const std::vector<std::string> bOutline = {
      "(A): (../a.pdf) [0 /Fit]", "(A1): (b.pdf) (chap2)", "(B): () [0 /Fit]",
      "(C): (../c.pdf) (appendix)"};
  EXPECT_EQ(OutlineJumps(fa.doc()), aOutline);
  EXPECT_EQ(OutlineJumps(fb.doc()), bOutline);
  EXPECT_EQ(OutlineJumps(fc.doc()), aOutline);  // c.pdf lies in a.pdf's folder

  // Each named destination gives its page's index in the fragment that holds it.
  const std::string names =
      "(appendix) [0 /Fit] (chap2) << /D [1 /XYZ 0 500 0] >> (intro) [0 /Fit] (lost) [0 /Fit]";
  EXPECT_EQ(NamedDests(fa.doc()), names);
  EXPECT_EQ(NamedDests(fb.doc()), names);
  EXPECT_EQ(NamedDests(fc.doc()), names);

  if (!doctest::HaveTool("qpdf")) GTEST_SKIP() << "qpdf is needed to check the fragments";
  for (const std::string& path : {a, b, c}) {
    std::string report;
    EXPECT_EQ(doctest::RunCommand("qpdf --check " + Quoted(path), &report), 0) << report;
  }
}

// Checks with an independent reader that every outline item of every fragment names the
// fragment holding its page and the page's index there (through the target fragment's own
// name tree for named destinations). Arguments: source, then path:first:count per fragment.
const std::string kOutlineCheck =
    std::string(testsupport::kPikepdfImports) + testsupport::kPikepdfOutline +
    testsupport::kPikepdfNamed + R"(source = pikepdf.open(sys.argv[1])
pages = {p.obj.objgen: i for i, p in enumerate(source.pages)}
expected = []
for item in outline(source):
    dest = item.get('/Dest')
    if dest is None:
        dest = item.A.D
    if not isinstance(dest, pikepdf.Array):
        dest = named(source, str(dest))
    expected.append((str(item.Title), pages[dest[0].objgen]))

)" + testsupport::kPikepdfFragments + R"(problems = 0
for path, first, count in frags:
    pdf = pikepdf.open(path)
    got = outline(pdf)
    if len(got) != len(expected):
        print(path, 'has', len(got), 'outline items, the source', len(expected))
        problems += 1
        continue
    for (title, page), item in zip(expected, got):
        holder = [f for f in frags if f[1] <= page < f[1] + f[2]][0]
        want_file = os.path.relpath(holder[0], os.path.dirname(path))
        action = item.A
        f = str(action.F.F)
        dest = action.D
        if isinstance(dest, pikepdf.Array):
            index = int(dest[0])
        else:
            target = pikepdf.open(os.path.join(os.path.dirname(path), f))
            index = int(named(target, str(dest))[0])
        if str(item.Title) != title or action.S != '/GoToR' or f != want_file \
                or index != page - holder[1]:
            print(path, title, 'expected', want_file, page - holder[1], 'got', f, index)
            problems += 1
print('checked', len(expected), 'items in', len(frags), 'fragments')
sys.exit(1 if problems or not expected else 0)
)";

TEST(HeldSplit, LongRealDocumentInThreeParts) {
  if (!doctest::HaveTool("qpdf") ||
      doctest::RunCommand("/usr/bin/python3 -c 'import pikepdf'") != 0) {
    GTEST_SKIP() << "qpdf and python3-pikepdf are needed to check the fragments";
  }
  sbtest::ReportCapture quiet;
  testsupport::TempDir dir;
  OpenedDoc source(testsupport::CorpusPath("geotopo-117-pages-outlines.pdf"));
  ASSERT_EQ(source.openResult(), 0u);
  const std::vector<heldtest::FragmentPlan> plans = {
      {dir.File("out/part1.pdf"), 0, 40},
      {dir.File("out/sub/part2.pdf"), 40, 40},
      {dir.File("out/part3.pdf"), 80, 37},
  };
  const heldtest::RunResult run = heldtest::RunSplit(source.doc(), plans, dir.File("job"));
  ASSERT_EQ(run.error, 0u);
  ASSERT_EQ(run.processed, 0u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("job")));

  std::string arguments;
  for (const heldtest::FragmentPlan& plan : plans) {
    std::string report;
    EXPECT_EQ(doctest::RunCommand("qpdf --check " + Quoted(plan.finalPath), &report), 0)
        << report;
    arguments += " " + Quoted(plan.finalPath + ":" + std::to_string(plan.first) + ":" +
                              std::to_string(plan.count));
  }
  const std::string script = dir.File("check.py");
  testsupport::WriteFile(script, kOutlineCheck);
  std::string output;
  EXPECT_EQ(doctest::RunCommand("/usr/bin/python3 " + Quoted(script) + " " +
                                    Quoted(testsupport::CorpusPath(
                                        "geotopo-117-pages-outlines.pdf")) +
                                    arguments,
                                &output),
            0)
      << output;
}

}  // namespace held_split_test
