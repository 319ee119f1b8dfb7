// Navigation update of a held fragment: GoToR actions of links and bookmarks pointed at the
// fragment holding their page, named destinations at their page's index there.
#include "pdflib/docstruct/nav_update.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/error_numbers.h"
#include "pdflib/memory/mm.h"
#include "tests/pdflib/actions/da_fixture.h"
#include "tests/pdflib/actions/link_map_ptr.h"

namespace nav_update_test {

using datest::Element;
using datest::Get;
using datest::MapPtr;
using datest::OpenedDoc;
using datest::PdfText;
using datest::Show;

// Source pages 101-103 went into /out/a.pdf, 104-106 into the second fragment; 199 nowhere.
MapPtr SplitMap(const std::u16string& second = u"/out/b.pdf") {
  // Six entries: sources 101-103 map to indexes 0-2 of /out/a.pdf, stored as 11 narrow bytes with
  // the terminator and wide 0. Sources 104-106 map to indexes 0-2 of the second file, stored as
  // UTF-16 with its terminator and wide 1.
  MapPtr map(new DAPageLinkMap);
  DAPageLinkMapInit(map.get());
  auto add = [&](uint32_t source, int32_t index, const void* name, size_t bytes, uint32_t wide) {
    ASSERT_EQ(DAPageLinkMapAdd(map.get(), source, 1000 + source), 0u);
    DAPageLinkEntry& entry = map->entries[map->count - 1];
    entry.pageIndex = index;
    entry.fileName = MMTrackedMalloc(bytes, SRC_LINE_FILE);
    std::memcpy(entry.fileName, name, bytes);
    entry.wide = wide;
  };
  for (uint32_t i = 0; i < 3; ++i) add(101 + i, static_cast<int32_t>(i), "/out/a.pdf", 11, 0);
  for (uint32_t i = 0; i < 3; ++i) {
    // 2 * (size + 1) counts the UTF-16 terminator too, so the copied name ends with a zero unit.
    add(104 + i, static_cast<int32_t>(i), second.c_str(), 2 * (second.size() + 1), 1);
  }
  map->cursor = map->count;
  return map;
}

// A filespec without /F: the update writes the relative path of the target file into it.
constexpr const char* kEmptyFile = "<< /Type /Filespec >>";

std::string GoToR(const std::string& destination) {
  return "<< /S /GoToR /F " + std::string(kEmptyFile) + " /D " + destination + " >>";
}

// A fragment as the copy leaves it: pages 3-5, the given annotations (objects 10, 11, ...) on
// page 3, the outline and the name tree given.
PdfText Fragment(const std::vector<std::string>& annots, const std::string& outline = "",
                 const std::string& dests = "") {
  // /Outlines 50 and /Names /Dests 60 are added to the catalog only when that argument is given;
  // annotations take objects 10 onward on page 3.
  PdfText text;
  std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
  if (!outline.empty()) catalog += " /Outlines 50 0 R";
  if (!dests.empty()) catalog += " /Names << /Dests 60 0 R >>";
  text.Object(1, catalog + " >>");
  text.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  std::string refs;
  for (size_t i = 0; i < annots.size(); ++i) {
    text.Object(static_cast<int>(10 + i), annots[i]);
    refs += std::to_string(10 + i) + " 0 R ";
  }
  text.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + refs +
                     "] >>");
  text.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  text.Object(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  if (!outline.empty()) text.Object(50, outline);
  if (!dests.empty()) text.Object(60, dests);
  text.Object(90, "(" + std::string(1500, 'p') + ")");  // long enough to be searched
  return text;
}

std::string Link(const std::string& action) { return "<< /Subtype /Link /A " + action + " >>"; }

// The /A of annotation i of page 3.
std::string ActionOf(DobDoc doc, int32_t i) {
  // Show gives "none" when the annotation has no /A.
  const DobObject* annots = Get(doc, datest::PageAt(doc, 0), "Annots");
  return Show(doc, Get(doc, Element(doc, annots, i), "A"));
}

TEST(NavUpdate, LinksPointAtTheFragmentHoldingTheirPage) {
  const std::vector<std::string> annots = {
      Link(GoToR("[105 0 R /Fit]")),              // other fragment
      Link(GoToR("[103 0 R /XYZ 0 792 0]")),      // this fragment
      Link(GoToR("[199 0 R /Fit]")),              // no fragment
      Link(GoToR("(chap2)")),                     // by name, page 105
      Link(GoToR("(nochap)")),                    // a name the tree does not hold
      Link(GoToR("[4 /Fit]")),                    // element 0 names no page object
      Link("<< /S /GoToR /F " + std::string(kEmptyFile) + " >>"),  // no destination
      Link("<< /S /GoToR /F (other.pdf) /D [0 /Fit] >>"),           // a jump of the source
      Link("<< /S /URI /URI (http://x) /Next " + GoToR("[104 0 R /Fit]") + " >>"),
      "<< >>",                                    // what the copy makes of other annotations
      "<< /Subtype /Link /Rect [0 0 1 1] >>",     // no action
  };
  const std::string dests = "<< /Names [(chap2) [105 0 R /Fit]] >>";
  OpenedDoc fragment(Fragment(annots, "", dests));
  ASSERT_EQ(fragment.openResult(), 0u);
  MapPtr map = SplitMap();
  DobDoc doc = fragment.doc();
  // The own file is /out/a.pdf, narrow. Jumps into it keep /F of the file name, and jumps to the
  // second fragment get the path relative to its folder.
  ASSERT_EQ(DSUpdateLinks(doc, "/out/a.pdf", 0, map.get()), 0u);

  // 105 is index 1 of b.pdf and 103 is index 2 of a.pdf. 199, the unknown name, the non-page
  // element and the missing /D all get /F () with index 0 or the name unchanged. (chap2) keeps its
  // name but points at b.pdf, which holds page 105. A string /F is left alone, and a GoToR reached
  // through /Next is updated too.
  const std::string expected[] = {
      "<< /S /GoToR /F << /Type /Filespec /F (b.pdf) >> /D [1 /Fit] >>",
      "<< /S /GoToR /F << /Type /Filespec /F (a.pdf) >> /D [2 /XYZ 0 792 0] >>",
      "<< /S /GoToR /F << /Type /Filespec /F () >> /D [0 /Fit] >>",
      "<< /S /GoToR /F << /Type /Filespec /F (b.pdf) >> /D (chap2) >>",
      "<< /S /GoToR /F << /Type /Filespec /F () >> /D (nochap) >>",
      "<< /S /GoToR /F << /Type /Filespec /F () >> /D [0 /Fit] >>",
      "<< /S /GoToR /F << /Type /Filespec /F () >> >>",
      "<< /S /GoToR /F (other.pdf) /D [0 /Fit] >>",
      "<< /S /URI /URI (http://x) /Next << /S /GoToR /F << /Type /Filespec /F (b.pdf) >> "
      "/D [0 /Fit] >> >>",
      "none",
      "none",
  };
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(expected)); ++i) {
    EXPECT_EQ(ActionOf(doc, i), expected[i]) << "annotation " << i;
  }
}

// Each case checks the relative path from the own file's folder to the target. Non-ASCII UTF-16
// names come out as UTF-8 bytes.
TEST(NavUpdate, RelativePathsBothWaysAndInUtf8) {
  struct Case {
    const char* name;
    const void* own;
    uint32_t ownWide;
    std::u16string target;
    const char* file;
  };
  const Case cases[] = {
      {"same folder", "/out/a.pdf", 0, u"/out/b.pdf", "b.pdf"},
      {"target in a subfolder", "/out/a.pdf", 0, u"/out/sub/b.pdf", "sub/b.pdf"},
      {"own in a subfolder", "/out/sub/a.pdf", 0, u"/out/b.pdf", "../b.pdf"},
      {"sibling folders", "/out/x/a.pdf", 0, u"/out/y/b.pdf", "../y/b.pdf"},
      {"wide own path", u"/out/\u00c4/a.pdf", 1, u"/out/\u00c4/\u65e5\u672c.pdf",
       "\xE6\x97\xA5\xE6\x9C\xAC.pdf"},
      {"narrow own path, wide target", "/out/a.pdf", 0, u"/out/\u00df/\u0416.pdf",
       "\xC3\x9F/\xD0\x96.pdf"},
  };
  for (const Case& c : cases) {
    OpenedDoc fragment(Fragment({Link(GoToR("[105 0 R /Fit]"))}));
    ASSERT_EQ(fragment.openResult(), 0u);
    MapPtr map = SplitMap(c.target);
    // own is passed as raw bytes with ownWide telling whether it is UTF-16.
    ASSERT_EQ(DSUpdateLinks(fragment.doc(), c.own, c.ownWide, map.get()), 0u) << c.name;
    EXPECT_EQ(ActionOf(fragment.doc(), 0), "<< /S /GoToR /F << /Type /Filespec /F (" +
                                               std::string(c.file) + ") >> /D [1 /Fit] >>")
        << c.name;
  }
}

// Outline items are updated at every level: children are reached through /First, and siblings
// through /Next.
TEST(NavUpdate, OutlineItemsAtEveryLevel) {
  PdfText text = Fragment({});
  const std::string outline = "<< /Type /Outlines /First 51 0 R /Last 52 0 R >>";
  text.Object(51, "<< /Title (A) /Parent 50 0 R /Next 52 0 R /First 53 0 R /Last 53 0 R "
                  "/A " + GoToR("[199 0 R /Fit]") + " >>");
  text.Object(52, "<< /Title (B) /Parent 50 0 R /Prev 51 0 R /A " + GoToR("[102 0 R /Fit]") +
                      " >>");
  text.Object(53, "<< /Title (A1) /Parent 51 0 R /A " + GoToR("[106 0 R /Fit]") + " >>");
  text.Object(50, outline);
  // Object 1 is written again with /Outlines, because Fragment was called without an outline.
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 50 0 R >>");
  OpenedDoc fragment(text);
  ASSERT_EQ(fragment.openResult(), 0u);
  MapPtr map = SplitMap(u"/out/sub/b.pdf");
  DobDoc doc = fragment.doc();
  ASSERT_EQ(DSUpdateOutlines(doc, "/out/a.pdf", 0, map.get()), 0u);
  const DobObject* root = Get(doc, doc->catalog, "Outlines");
  const DobObject* a = Get(doc, root, "First");
  EXPECT_EQ(Show(doc, Get(doc, a, "A")),
            "<< /S /GoToR /F << /Type /Filespec /F () >> /D [0 /Fit] >>");
  EXPECT_EQ(Show(doc, Get(doc, Get(doc, a, "First"), "A")),
            "<< /S /GoToR /F << /Type /Filespec /F (sub/b.pdf) >> /D [2 /Fit] >>");
  EXPECT_EQ(Show(doc, Get(doc, Get(doc, a, "Next"), "A")),
            "<< /S /GoToR /F << /Type /Filespec /F (a.pdf) >> /D [1 /Fit] >>");
}

// In a name tree, each page object number becomes the page's index in its own fragment, with no
// file. Pages missing from the map, and arrays whose first element is no page, get 0, while a
// value that is not a destination (42) stays as it is.
TEST(NavUpdate, NamedDestinationsGetTheIndexInTheFragmentHoldingTheirPage) {
  PdfText text = Fragment({}, "", "<< /Kids [61 0 R] /Names [(top) [101 0 R /Fit]] >>");
  text.Object(61, "<< /Kids [62 0 R] /Names [(chap1) << /D [104 0 R /XYZ 0 0 0] >> "
                  "(lost) [199 0 R /Fit] (odd) 42 (nopage) [7 /Fit]] /Limits [(a) (z)] >>");
  text.Object(62, "<< /Names [(chap2) 63 0 R] >>");
  text.Object(63, "[106 0 R /FitH 700]");
  OpenedDoc fragment(text);
  ASSERT_EQ(fragment.openResult(), 0u);
  MapPtr map = SplitMap();
  DobDoc doc = fragment.doc();
  ASSERT_EQ(DSUpdateNamedDests(doc, map.get()), 0u);
  const DobObject* root = Get(doc, Get(doc, doc->catalog, "Names"), "Dests");
  EXPECT_EQ(Show(doc, Get(doc, root, "Names")), "[(top) [0 /Fit]]");
  const DobObject* kid = Element(doc, Get(doc, root, "Kids"), 0);
  EXPECT_EQ(Show(doc, Get(doc, kid, "Names"), 2),
            "[(chap1) << /D [0 /XYZ 0 0 0] >> (lost) [0 /Fit] (odd) 42 (nopage) [0 /Fit]]");
  // Object 63, the referenced value of (chap2), is itself rewritten: 106 becomes index 2.
  const DobObject array = datest::Ref(63);
  EXPECT_EQ(Show(doc, &array), "[2 /FitH 700]");
}

TEST(NavUpdate, LoopsAndMalformedActionsEndTheWalkWithAnError) {
  struct Case {
    const char* name;
    PdfText text;
    // The lambdas below capture nothing, so they convert to this function pointer type.
    ErrorNumber (*update)(DobDoc, const DAPageLinkMap*);
    ErrorNumber result;
  };
  auto links = [](DobDoc doc, const DAPageLinkMap* map) {
    return DSUpdateLinks(doc, "/out/a.pdf", 0, map);
  };
  auto outlines = [](DobDoc doc, const DAPageLinkMap* map) {
    return DSUpdateOutlines(doc, "/out/a.pdf", 0, map);
  };
  auto names = [](DobDoc doc, const DAPageLinkMap* map) { return DSUpdateNamedDests(doc, map); };

  // The action chain 30 -> 31 -> 30 loops through /Next.
  PdfText actionLoop = Fragment({"<< /Subtype /Link /A 30 0 R >>"});
  actionLoop.Object(30, "<< /S /URI /URI (x) /Next 31 0 R >>");
  actionLoop.Object(31, "<< /S /GoToR /F << /Type /Filespec >> /D [105 0 R /Fit] "
                        "/Next 30 0 R >>");
  PdfText outlineLoop = Fragment({}, "<< /Type /Outlines /First 51 0 R >>");
  outlineLoop.Object(51, "<< /Title (A) /Next 52 0 R >>");
  outlineLoop.Object(52, "<< /Title (B) /Next 51 0 R >>");
  PdfText outlineDescent = Fragment({}, "<< /Type /Outlines /First 51 0 R >>");
  // Item 51's /First points back to the outline root 50, above itself.
  outlineDescent.Object(51, "<< /Title (A) /First 50 0 R >>");
  PdfText kidsLoop = Fragment({}, "", "<< /Kids [61 0 R] >>");
  kidsLoop.Object(61, "<< /Kids [60 0 R] >>");
  PdfText kindNotName = Fragment({Link("<< /S (GoToR) >>")});
  PdfText noKind = Fragment({Link("<< /URI (x) >>")});
  PdfText nextArray = Fragment({Link("<< /S /URI /Next [1 2] >>")});

  Case cases[] = {
      {"action chain loop", actionLoop, links, kErrMalformedObject},
      {"outline /Next loop", outlineLoop, outlines, kErrMalformedObject},
      {"outline item above itself", outlineDescent, outlines, kErrMalformedObject},
      {"name tree loop", kidsLoop, names, kErrMalformedObject},
      {"/S not a name", kindNotName, links, kErrNameExpected},
      {"no /S", noKind, links, kErrNameExpected},
      {"/Next an array", nextArray, links, kErrDictExpected},
  };
  MapPtr map = SplitMap();
  for (Case& c : cases) {
    OpenedDoc fragment(c.text);
    ASSERT_EQ(fragment.openResult(), 0u) << c.name;
    // Each walk ends with its error instead of running forever or passing over the fault.
    EXPECT_EQ(c.update(fragment.doc(), map.get()), c.result) << c.name;
  }
}

// After a stop, jumps to pages that went into no fragment are left out: the chain is cut before
// such an action, and a link left without any action leaves the page. What cannot be walked
// is cut the same way instead of failing.
TEST(NavUpdate, LeaveOutCutsJumpsToPagesNotWrittenAndDropsLinksLeftWithout) {
  // Ten annotations, objects 10-19: the default mode would keep all of them, whereas kLeaveOut
  // removes the ones whose action chain becomes empty.
  const std::vector<std::string> annots = {
      Link(GoToR("[105 0 R /Fit]")),                                            // written
      Link(GoToR("[199 0 R /Fit]")),                                            // not written
      Link(GoToR("(nochap)")),                                                  // no such name
      Link("<< /S /URI /URI (http://x) /Next " + GoToR("[199 0 R /Fit]") + " >>"),
      Link("<< /S /GoToR /F << /Type /Filespec >> /D [199 0 R /Fit] /Next << /S /URI >> >>"),
      Link("<< /S /GoToR /F (other.pdf) /D [0 /Fit] >>"),                       // the source's
      "<< >>",
      "<< /Subtype /Link /A 30 0 R >>",                                         // chain loop
      Link("<< /S (GoToR) >>"),                                                 // /S not a name
      Link("<< /S /URI /URI (y) /Next [1 2] >>"),                               // /Next unusable
  };
  PdfText text = Fragment(annots);
  text.Object(30, "<< /S /URI /URI (x) /Next 31 0 R >>");
  text.Object(31, "<< /S /GoToR /F << /Type /Filespec >> /D [105 0 R /Fit] /Next 30 0 R >>");
  OpenedDoc fragment(text);
  ASSERT_EQ(fragment.openResult(), 0u);
  MapPtr map = SplitMap();
  DobDoc doc = fragment.doc();
  ASSERT_EQ(DSUpdateLinks(doc, "/out/a.pdf", 0, map.get(), DSNavUnwritten::kLeaveOut), 0u);
  const std::string expected[] = {
      "<< /S /GoToR /F << /Type /Filespec /F (b.pdf) >> /D [1 /Fit] >>",
      "<< /S /URI /URI (http://x) >>",
      "<< /S /GoToR /F (other.pdf) /D [0 /Fit] >>",
      "none",
      "<< /S /URI /URI (x) /Next << /S /GoToR /F << /Type /Filespec /F (b.pdf) >> "
      "/D [1 /Fit] >> >>",
      "<< /S /URI /URI (y) >>",
  };
  const DobObject* kept = Get(doc, datest::PageAt(doc, 0), "Annots");
  // 11, 12 and 14 lose their only jump to an unwritten page or unknown name, and 18's unusable /S
  // leaves it with nothing. 16, which never had an action, stays. The chain of 13 is cut before
  // its GoToR, the loop of 17 is cut where it comes back to 30, and 19 loses its unusable /Next.
  EXPECT_EQ(Show(doc, kept, 0), "[10 0 R 13 0 R 15 0 R 16 0 R 17 0 R 19 0 R]");
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(expected)); ++i) {
    EXPECT_EQ(ActionOf(doc, i), expected[i]) << "annotation " << i;
  }
}

// kLeaveOut also applies to outline items and to both kinds of named destinations.
TEST(NavUpdate, LeaveOutTakesBookmarkActionsAndNamedDestinationsToPagesNotWritten) {
  PdfText text = Fragment({}, "", "<< /Kids [61 0 R] /Names [(top) [101 0 R /Fit]] >>");
  text.Object(50, "<< /Type /Outlines /First 51 0 R /Last 52 0 R >>");
  text.Object(51, "<< /Title (A) /Parent 50 0 R /Next 52 0 R /First 53 0 R /Last 53 0 R "
                  "/A " + GoToR("[199 0 R /Fit]") + " >>");
  text.Object(52, "<< /Title (B) /Parent 50 0 R /Prev 51 0 R /A " + GoToR("[102 0 R /Fit]") +
                      " >>");
  text.Object(53, "<< /Title (A1) /Parent 51 0 R /A " + GoToR("[106 0 R /Fit]") + " >>");
  text.Object(61, "<< /Names [(chap1) << /D [104 0 R /XYZ 0 0 0] >> (lost) [199 0 R /Fit] "
                  "(odd) 42 (nopage) [7 /Fit] (last) [103 0 R /Fit]] /Limits [(chap1) (odd)] >>");
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 50 0 R /Names << /Dests 60 0 R >> "
                 "/Dests << /old [101 0 R /Fit] /gone [199 0 R /Fit] >> >>");
  OpenedDoc fragment(text);
  ASSERT_EQ(fragment.openResult(), 0u);
  MapPtr map = SplitMap();
  DobDoc doc = fragment.doc();
  ASSERT_EQ(DSUpdateOutlines(doc, "/out/a.pdf", 0, map.get(), DSNavUnwritten::kLeaveOut), 0u);
  ASSERT_EQ(DSUpdateNamedDests(doc, map.get(), DSNavUnwritten::kLeaveOut), 0u);
  const DobObject* a = Get(doc, Get(doc, doc->catalog, "Outlines"), "First");
  // Shown at depth 0, the item is still object 51, so only its /A was removed.
  EXPECT_EQ(Show(doc, a, 0), "51 0 R");  // the item stays, without its jump
  EXPECT_EQ(Show(doc, Get(doc, a, "A")), "none");
  EXPECT_EQ(Show(doc, Get(doc, Get(doc, a, "First"), "A")),
            "<< /S /GoToR /F << /Type /Filespec /F (b.pdf) >> /D [2 /Fit] >>");
  EXPECT_EQ(Show(doc, Get(doc, Get(doc, a, "Next"), "A")),
            "<< /S /GoToR /F << /Type /Filespec /F (a.pdf) >> /D [1 /Fit] >>");
  const DobObject* root = Get(doc, Get(doc, doc->catalog, "Names"), "Dests");
  EXPECT_EQ(Show(doc, Get(doc, root, "Names")), "[(top) [0 /Fit]]");
  // (lost) goes to page 199 and (nopage) names no page object, so both pairs are removed; (odd) 42
  // stays because it is no destination. The old-style /Dests drops /gone the same way.
  EXPECT_EQ(Show(doc, Get(doc, Element(doc, Get(doc, root, "Kids"), 0), "Names"), 2),
            "[(chap1) << /D [0 /XYZ 0 0 0] >> (odd) 42 (last) [2 /Fit]]");
  EXPECT_EQ(Show(doc, Get(doc, doc->catalog, "Dests"), 2), "<< /old [0 /Fit] >>");
}

// In kLeaveOut mode, a looping outline or name tree is removed rather than reported: /Outlines is
// dropped, /Names is emptied, and both calls return 0.
TEST(NavUpdate, LeaveOutDropsAnOutlineOrNameTreeThatCannotBeWalked) {
  PdfText text = Fragment({}, "<< /Type /Outlines /First 51 0 R >>", "<< /Kids [61 0 R] >>");
  text.Object(51, "<< /Title (A) /Next 52 0 R /A " + GoToR("[105 0 R /Fit]") + " >>");
  text.Object(52, "<< /Title (B) /Next 51 0 R >>");
  text.Object(61, "<< /Kids [60 0 R] >>");
  OpenedDoc fragment(text);
  ASSERT_EQ(fragment.openResult(), 0u);
  MapPtr map = SplitMap();
  DobDoc doc = fragment.doc();
  EXPECT_EQ(DSUpdateOutlines(doc, "/out/a.pdf", 0, map.get(), DSNavUnwritten::kLeaveOut), 0u);
  EXPECT_EQ(DSUpdateNamedDests(doc, map.get(), DSNavUnwritten::kLeaveOut), 0u);
  EXPECT_EQ(Show(doc, Get(doc, doc->catalog, "Outlines")), "none");
  EXPECT_EQ(Show(doc, Get(doc, doc->catalog, "Names")), "<< >>");
}

// A fragment with no outline, no name tree and no annotations returns 0 from each update.
TEST(NavUpdate, DocumentsWithoutNavigationAreLeftAlone) {
  OpenedDoc fragment(Fragment({}));
  ASSERT_EQ(fragment.openResult(), 0u);
  MapPtr map = SplitMap();
  EXPECT_EQ(DSUpdateOutlines(fragment.doc(), "/out/a.pdf", 0, map.get()), 0u);
  EXPECT_EQ(DSUpdateLinks(fragment.doc(), "/out/a.pdf", 0, map.get()), 0u);
  EXPECT_EQ(DSUpdateNamedDests(fragment.doc(), map.get()), 0u);
}

}  // namespace nav_update_test
