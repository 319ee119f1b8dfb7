// Form XObjects: their text joins the page's items through the form matrix and the CTM at the
// Do; forms are followed one level deep; failures inside a form do not end the page; the
// nesting mark belongs to one page's interpretation.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pdflib/content/form_xobject.h"
#include "tests/pdflib/content/text_source_fixture.h"

namespace form_xobject_test {

using cptest::Item;
using cptest::MemoryPage;
using cptest::Parsed;
using cptest::QuietReports;
using cptest::U;

// kOne is 1.0 in the 16.16 Fixed format, so matrix entries and positions below are whole numbers
// of units times kOne.
constexpr Fixed kOne = 0x10000;

// Copies each item's text in the order Items() returns them, so a test can compare the page's
// whole text sequence in one expectation.
std::vector<std::u16string> Texts(const Parsed& parsed) {
  std::vector<std::u16string> texts;
  for (const Item& item : parsed.Items()) texts.push_back(item.text);
  return texts;
}

// Each case gives the page contents, the form's matrix, and the position and CTM expected for the
// single item the form's Tj produces.
TEST(FormXObjects, MatrixAndCTMPlaceTheFormsText) {
  struct Case {
    const char* page;
    FixedMatrix matrix;
    Fixed x;
    Fixed y;
    FixedMatrix ctm;
  };
  // Worked numbers: with matrix (2,0,0,2,10,10), the form's 100 200 Td lands at x = 2*100+10 = 210
  // (13762560) and y = 2*200+10 = 410 (26869760); a page cm of 50 60 adds to both, giving 260 and
  // 470, and CTM e, f of 60 and 70.
  const Case cases[] = {
      // Twice the text line position plus (10, 10).
      {"/Fm1 Do", {2 * kOne, 0, 0, 2 * kOne, 10 * kOne, 10 * kOne}, 13762560, 26869760,
       {2 * kOne, 0, 0, 2 * kOne, 10 * kOne, 10 * kOne}},
      {"1 0 0 1 50 60 cm /Fm1 Do", {2 * kOne, 0, 0, 2 * kOne, 10 * kOne, 10 * kOne}, 17039360,
       30801920, {131072, 0, 0, 131072, 3932160, 4587520}},
      {"/Fm1 Do", {kOne, 0, 0, kOne, 0, 0}, 100 * kOne, 200 * kOne, {kOne, 0, 0, kOne, 0, 0}},
  };
  // A fresh page per case keeps forms and lookup counts from carrying between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    MemoryPage page;
    page.AddForm("Fm1", "BT 100 200 Td (F) Tj ET", c.matrix);
    Parsed parsed;
    page.Parse(c.page, &parsed);
    ASSERT_EQ(parsed.error, 0u);
    std::vector<Item> items = parsed.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, u"F");
    EXPECT_EQ(items[0].x, c.x);
    EXPECT_EQ(items[0].y, c.y);
    // Only a, d, e and f are compared here.
    EXPECT_EQ(items[0].ctm.a, c.ctm.a);
    EXPECT_EQ(items[0].ctm.d, c.ctm.d);
    EXPECT_EQ(items[0].ctm.e, c.ctm.e);
    EXPECT_EQ(items[0].ctm.f, c.ctm.f);
  }
}

TEST(FormXObjects, FormOnARotatedPageStartsFromThePagesCTM) {
  MemoryPage page;
  // The rotation gives the page a rotated starting CTM, which the form's content inherits at the
  // Do.
  page.resources().rotation = 90;
  page.AddForm("Fm1", "BT 72 700 Td (F) Tj ET");
  Parsed parsed;
  page.Parse("/Fm1 Do", &parsed);
  ASSERT_EQ(parsed.error, 0u);
  std::vector<Item> items = parsed.Items();
  ASSERT_EQ(items.size(), 1u);
  // Identity form matrix x the page's rotated CTM: the product rounds once more, so b loses a
  // unit and y lands 72 units above the page's own 35389657.
  EXPECT_EQ(items[0].ctm.b, -65532);
  EXPECT_EQ(items[0].ctm.c, 65536);
  EXPECT_EQ(items[0].ctm.f, 40108032);
  // Worked numbers: x equals 700 * kOne, the Td's vertical operand, and f equals 612 * kOne.
  EXPECT_EQ(items[0].x, 45875200);
  EXPECT_EQ(items[0].y, 35389729);
}

TEST(FormXObjects, ItemsJoinThePageInDrawingOrder) {
  MemoryPage page;
  // The form ends with a q, a 3x cm and a Q, so any state change it makes is scoped inside itself.
  page.AddForm("Fm1", "BT (in form) Tj ET q 3 0 0 3 0 0 cm Q");
  Parsed parsed;
  page.Parse("BT (before) Tj ET /Fm1 Do BT 5 5 Td (after) Tj ET /Fm1 Do", &parsed);
  ASSERT_EQ(parsed.error, 0u);
  std::vector<Item> items = parsed.Items();
  EXPECT_EQ(Texts(parsed),
            (std::vector<std::u16string>{u"before", u"in form", u"after", u"in form"}));
  // The form's own states do not reach the page.
  EXPECT_EQ(items[2].ctm.a, kOne);
  EXPECT_EQ(items[2].x, 5 * kOne);
}

TEST(FormXObjects, NestedFormsAreFollowedOneLevelDeep) {
  MemoryPage page;
  page.AddForm("Outer", "BT (outer) Tj ET /Inner Do BT (outer again) Tj ET");
  page.AddForm("Inner", "BT (inner) Tj ET");
  Parsed parsed;
  // Only the page's two Do operators reach a form; the Do inside Outer is skipped, so "inner"
  // appears once, after "outer again".
  page.Parse("/Outer Do /Inner Do", &parsed);
  ASSERT_EQ(parsed.error, 0u);
  EXPECT_EQ(Texts(parsed), (std::vector<std::u16string>{u"outer", u"outer again", u"inner"}));
  EXPECT_EQ(page.resources().findCalls, 2) << "the inner Do is not even looked up";
  EXPECT_EQ(parsed.context()->formNestingMark, 0) << "the mark is lowered after each Do";
}

TEST(FormXObjects, ImagesAreIgnoredAndLaterFormsStillRead) {
  MemoryPage page;
  page.AddImage("Im1");
  page.AddForm("Fm1", "BT (form) Tj ET");
  for (int run = 0; run < 2; ++run) {  // also on a later page
    Parsed parsed;
    // The image Do operators add no items, and the forms after them still add their text.
    page.Parse("/Im1 Do /Fm1 Do /Im1 Do /Fm1 Do", &parsed);
    ASSERT_EQ(parsed.error, 0u);
    EXPECT_EQ(Texts(parsed), (std::vector<std::u16string>{u"form", u"form"}));
  }
}

TEST(FormXObjects, BadDoOperandsFailThePage) {
  QuietReports quiet;
  // An unknown name, a number, no operand and a string operand: each leaves Do without a usable
  // form name and fails the whole page.
  const char* cases[] = {"/Missing Do", "5 Do", "Do", "(Fm1) Do"};
  for (const char* contents : cases) {
    SCOPED_TRACE(contents);
    MemoryPage page;
    page.AddForm("Fm1", "BT (form) Tj ET");
    Parsed parsed;
    page.Parse(contents, &parsed);
    EXPECT_EQ(parsed.error, kErrBadDrawingToken);
  }
}

TEST(FormXObjects, FailuresInsideAFormDoNotEndThePage) {
  QuietReports quiet;
  struct Case {
    std::string form;
    std::vector<std::u16string> texts;
  };
  std::string deep = "BT (deep) Tj ET";
  for (int i = 0; i < 51; ++i) deep += " q";  // one state too many: 12008 inside the form
  // Each form fails or draws nothing in a different way: a bad token, too many states, an
  // unterminated string, a Do of itself, or empty contents; the page's A and B survive in every
  // case, and text drawn before a failure is kept.
  const Case cases[] = {
      {"BT (kept) Tj ET % a comment is a bad token", {u"A", u"kept", u"B"}},
      {deep, {u"A", u"deep", u"B"}},
      {"BT (unterminated", {u"A", u"B"}},
      {"/Fm1 Do BT (self) Tj ET", {u"A", u"self", u"B"}},  // a form drawing itself
      {"", {u"A", u"B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    MemoryPage page;
    page.AddForm("Fm1", c.form);
    Parsed parsed;
    page.Parse("BT (A) Tj ET /Fm1 Do BT (B) Tj ET", &parsed);
    ASSERT_EQ(parsed.error, 0u);
    EXPECT_EQ(Texts(parsed), c.texts);
  }
}

TEST(FormXObjects, TextInAFormKeepsItsRawCodes) {
  MemoryPage page;
  const std::string lower = "beginbfchar <0041> <0061> endbfchar";
  page.AddFont("F1", "", &lower);
  page.AddForm("Fm1", "BT /F1 12 Tf (A) Tj ET");
  Parsed parsed;
  // On the page, F1's map turns code A into a, including for the third Tj, which sets no font of
  // its own; inside the form the same code stays A.
  page.Parse("BT /F1 12 Tf (A) Tj ET /Fm1 Do BT (A) Tj ET", &parsed);
  ASSERT_EQ(parsed.error, 0u);
  EXPECT_EQ(Texts(parsed), (std::vector<std::u16string>{u"a", u"A", u"a"}));
}

TEST(FormXObjects, ManyFormsShareThePagesHeapAndItems) {
  MemoryPage page;
  page.AddForm("Fm1", "BT 1 1 Td (f) Tj ET");
  std::string contents;
  for (int i = 0; i < 300; ++i) contents += "/Fm1 Do BT (p) Tj ET ";
  Parsed parsed;
  page.Parse(contents, &parsed);
  ASSERT_EQ(parsed.error, 0u);
  std::vector<Item> items = parsed.Items();
  // 300 repetitions of one form item followed by one page item give 600 items, alternating f and
  // p.
  ASSERT_EQ(items.size(), 600u);
  // Every item, the forms' included, is still readable: no form context freed what it borrowed.
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].text, i % 2 == 0 ? u"f" : u"p");
  }
}

TEST(FormXObjects, FormContextReturnsWhatItBorrowed) {
  MemoryPage page;
  Parsed parsed;
  page.Parse("BT (page) Tj ET", &parsed);
  ASSERT_EQ(parsed.error, 0u);
  CPParseContext context = parsed.context();
  MMHeap heap = context->heap;
  MMBlockArray items = context->markingObjects;
  auto resources = std::make_shared<cptest::MemoryResources>();
  auto* form = new cptest::MemorySource(resources, {"BT (form) Tj ET"}, false, true);
  FixedMatrix identity{kOne, 0, 0, kOne, 0, 0};
  // The form is parsed straight into the page's finished context; afterwards the context must hold
  // the same heap and marking-object handles it had before.
  EXPECT_EQ(CPParseFormXObject(context, form, &identity), 0u);
  EXPECT_EQ(context->heap, heap);
  EXPECT_EQ(context->markingObjects, items);
  EXPECT_EQ(Texts(parsed), (std::vector<std::u16string>{u"page", u"form"}));

  QuietReports quiet;
  auto* failing = new cptest::MemorySource(resources, {"BT (x) Tj ET ~"}, false, true);
  // The trailing ~ makes the form fail, and the error is returned, yet the x drawn before it stays
  // among the page's items.
  EXPECT_EQ(CPParseFormXObject(context, failing, &identity), kErrBadDrawingToken);
  EXPECT_EQ(Texts(parsed), (std::vector<std::u16string>{u"page", u"form", u"x"}));
  // A null source is rejected before anything is read.
  EXPECT_EQ(CPParseFormXObject(context, nullptr, &identity), kErrNullParameter);
}

// A second page interpreted while a form of the first is being read (on the same thread) still
// follows its own forms: the mark is not shared between interpretations.
TEST(FormXObjects, NestingMarkBelongsToOneInterpretation) {
  MemoryPage second;
  second.AddForm("Fm2", "BT (second form) Tj ET");
  std::vector<std::u16string> secondTexts;
  bool started = false;

  MemoryPage first;
  first.AddForm("Fm1", "BT (first form) Tj ET");
  // The hook runs while the first page's form is open; started makes the nested parse of the
  // second page happen only once.
  first.resources().onFormOpened = [&]() {
    if (started) return;
    started = true;
    Parsed parsed;
    second.Parse("/Fm2 Do", &parsed);
    EXPECT_EQ(parsed.error, 0u);
    secondTexts = Texts(parsed);
  };
  Parsed parsed;
  first.Parse("/Fm1 Do", &parsed);
  ASSERT_EQ(parsed.error, 0u);
  EXPECT_TRUE(started);
  EXPECT_EQ(Texts(parsed), (std::vector<std::u16string>{u"first form"}));
  EXPECT_EQ(secondTexts, (std::vector<std::u16string>{u"second form"}));
}

TEST(FormXObjects, PagesOnSeveralThreadsEachFollowTheirForms) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // Four threads each parse 40 separate pages; wrong counts any failed parse, any wrong item
  // count, or text that is not the thread's own.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong]() {
      for (int run = 0; run < 40; ++run) {
        MemoryPage page;
        std::string text = "thread " + std::to_string(t);
        page.AddForm("Fm1", "BT (" + text + ") Tj ET");
        Parsed parsed;
        page.Parse("/Fm1 Do /Fm1 Do /Fm1 Do", &parsed);
        std::vector<Item> items = parsed.Items();
        // A failed or short parse counts once and skips the text check for that run.
        if (parsed.error != 0 || items.size() != 3) {
          ++wrong;
          continue;
        }
        for (const Item& item : items) {
          if (item.text != U(text)) ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace form_xobject_test
