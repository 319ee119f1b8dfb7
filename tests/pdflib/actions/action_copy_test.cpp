// Copying actions into a fragment: GoTo and /Dest become GoToR with an empty file
// specification, other actions are copied entry by entry, and chains that loop end.
#include "pdflib/actions/action_copy.h"

#include <gtest/gtest.h>

#include <string>

#include "core/error_numbers.h"
#include "tests/pdflib/actions/da_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace action_copy_test {

using datest::Get;
using datest::NewDoc;
using datest::OpenedDoc;
using datest::PagesHeap;
using datest::PdfText;
using datest::Ref;
using datest::Show;

// Objects 40 to 49 and 53 hold actions or destinations that copy without error, 50 to 52 are
// values they refer to, 60 to 65 make the copy fail, and 70 and 71 form a /Next chain that 63
// enters.
PdfText Source() {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R >>");
  pdf.Object(40, "<< /A << /S /GoTo /D [3 0 R /Fit] >> >>");
  pdf.Object(41, "<< /A << /S /URI /URI (x) /Next << /S /GoTo /D [3 0 R /Fit] >> >> >>");
  pdf.Object(42, "<< /A << /S /URI /URI (x) >> /Dest [3 0 R /Fit] >>");
  pdf.Object(43, "<< /Dest (chap) >>");
  pdf.Object(44, "<< /Dest /chap >>");
  pdf.Object(45, "<< /A << /S /GoTo /D 50 0 R >> >>");
  // /X and /Y are indirect and /Z is null, which shows how references and nulls inside a non-jump
  // action are copied.
  pdf.Object(46, "<< /A << /S /Named /N /NextPage /X 51 0 R /Y 50 0 R /Z null >> >>");
  pdf.Object(47, "<< /A << /S /JavaScript /JS 52 0 R >> >>");
  pdf.Object(48, "<< /A << /S /URI /URI (x) /Next null >> >>");
  pdf.Object(49, "<< /Border [0 0 1] >>");
  pdf.Object(53, "<< /A null /Dest 99 0 R >>");  // object 99 does not exist
  pdf.Object(50, "[3 0 R /XYZ 0 792 0]");
  pdf.Object(51, "7");
  pdf.Object(52, "<< /Length 8 >>\nstream\napp.x();\nendstream");
  // Failures.
  pdf.Object(60, "<< /A << /S /GoTo >> >>");
  // /Next here is an array holding one action dictionary.
  pdf.Object(61, "<< /A << /S /URI /URI (x) /Next [<< /S /URI /URI (y) >>] >> >>");
  pdf.Object(62, "<< /A << /S (GoTo) /D [3 0 R] >> >>");
  pdf.Object(63, "<< /A 70 0 R >>");
  pdf.Object(64, "<< /A << /S /GoTo /D 42 >> >>");
  pdf.Object(65, "<< /Dest 42 >>");
  pdf.Object(70, "<< /S /URI /URI (a) /Next 71 0 R >>");
  pdf.Object(71, "<< /S /URI /URI (b) /Next 70 0 R >>");
  return pdf;
}

// source_ is parsed from Source(), and destination_ is a new empty document; SetUp stops each test
// if either could not be made.
class ActionCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(source_.openResult(), 0u);
    ASSERT_EQ(destination_.result(), 0u);
  }

  // Copies the action of source object `item` into a new item; *result gets the copy's result.
  DobObject CopyFrom(uint32_t item, ErrorNumber* result) {
    DobObject newItem = DobNullValue();
    // The new item is a dictionary in the destination's pages heap, and the copy writes its /A
    // into it.
    EXPECT_EQ(DobNewDict(&newItem, 4, 1, PagesHeap(dst()), dst()), 0u);
    const DobObject sourceItem = Ref(item);
    *result = DACopyAction(&sourceItem, &newItem, PagesHeap(src()), PagesHeap(dst()), src(),
                           dst());
    return newItem;
  }
  // Returns "none" when the copy succeeded but wrote no /A, since Show prints a missing value that
  // way.
  std::string CopiedAction(uint32_t item) {
    ErrorNumber result = 0;
    DobObject newItem = CopyFrom(item, &result);
    EXPECT_EQ(result, 0u) << item;
    return Show(dst(), Get(dst(), &newItem, "A"));
  }
  ErrorNumber CopyResult(uint32_t item) {
    ErrorNumber result = 0;
    CopyFrom(item, &result);
    return result;
  }

  DobDoc src() const { return source_.doc(); }
  DobDoc dst() const { return destination_.doc(); }

  OpenedDoc source_{Source()};
  NewDoc destination_;
};

// Case 42 shows a /Dest turning into a GoToR appended as /Next of the item's own action; 45 shows
// an indirect destination copied by value; 48 shows a null /Next dropped; 49 and 53 give no action
// at all.
TEST_F(ActionCopyTest, JumpsInsideTheSourceBecomeGoToR) {
  const std::string goToR = "/S /GoToR /F << /Type /Filespec >> /D [3 0 R /Fit]";
  const struct {
    uint32_t item;
    std::string action;
  } cases[] = {
      {40, "<< " + goToR + " >>"},
      {41, "<< /S /URI /URI (x) /Next << " + goToR + " >> >>"},
      {42, "<< /S /URI /URI (x) /Next << /Type /Action " + goToR + " >> >>"},
      {43, "<< /Type /Action /S /GoToR /F << /Type /Filespec >> /D (chap) >>"},
      {44, "<< /Type /Action /S /GoToR /F << /Type /Filespec >> /D /chap >>"},
      {45, "<< /S /GoToR /F << /Type /Filespec >> /D [3 0 R /XYZ 0 792 0] >>"},
      {46, "<< /S /Named /N /NextPage /X 7 /Y [3 0 R /XYZ 0 792 0] /Z null >>"},
      {48, "<< /S /URI /URI (x) >>"},
      {49, "none"},
      {53, "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(CopiedAction(c.item), c.action) << c.item;
}

// The copy makes the action first and its file specification second, so each gets the next object
// number after the item.
TEST_F(ActionCopyTest, NewObjectsAreIndirectInOrderOfCreation) {
  ErrorNumber result = 0;
  DobObject item = CopyFrom(40, &result);  // the item is object 5
  ASSERT_EQ(result, 0u);
  const DobObject* action = Get(dst(), &item, "A");
  ASSERT_EQ(DobGetRawType(action), static_cast<uint32_t>(DobRef));
  EXPECT_EQ(action->value, 6u);
  const DobObject* filespec = Get(dst(), action, "F");
  ASSERT_EQ(DobGetRawType(filespec), static_cast<uint32_t>(DobRef));
  EXPECT_EQ(filespec->value, 7u);
}

TEST_F(ActionCopyTest, StreamValuesAreCopiedAsNewObjects) {
  ErrorNumber result = 0;
  DobObject item = CopyFrom(47, &result);
  ASSERT_EQ(result, 0u);
  const DobObject* script = Get(dst(), Get(dst(), &item, "A"), "JS");
  ASSERT_EQ(DobGetRawType(script), static_cast<uint32_t>(DobRef));
  // The script stream becomes a new indirect object numbered after the item, still a stream in the
  // destination.
  EXPECT_GT(script->value, 5u);
  EXPECT_EQ(DobGetType(script, PagesHeap(dst()), dst()), static_cast<uint32_t>(DobStream));
}

TEST_F(ActionCopyTest, MalformedActionsEndTheCopy) {
  sbtest::ReportCapture quiet;
  const struct {
    uint32_t item;
    ErrorNumber result;
  } cases[] = {
      {60, kErrNullParameter},    // GoTo without /D
      {61, kErrDictExpected},     // /Next given as an array
      {62, kErrNameExpected},     // /S not a name
      {64, kErrBadParameter},     // a destination of another kind
      {65, kErrBadParameter},
      {63, kErrMalformedObject},  // /Next chain that leads back to its start
  };
  // Each failing copy must return its own error, not just any nonzero result.
  for (const auto& c : cases) EXPECT_EQ(CopyResult(c.item), c.result) << c.item;
}

// The chain 70 to 71 to 70 is detected on its first repeat: only the item and the two actions are
// added to the cross-reference table, and nothing more.
TEST_F(ActionCopyTest, LoopingChainEndsQuickly) {
  sbtest::ReportCapture quiet;
  const int32_t before = XRGetCount(DobDocGetXRefTable(dst()));
  EXPECT_EQ(CopyResult(63), static_cast<ErrorNumber>(kErrMalformedObject));
  // The item and the two actions of the chain.
  EXPECT_EQ(XRGetCount(DobDocGetXRefTable(dst())) - before, 3);
}

// An array destination is copied by value into a direct array, keeping the source's object number
// for the page; an integer is rejected as a bad parameter and a null source as a null parameter.
TEST_F(ActionCopyTest, CopyDestinationByKind) {
  sbtest::ReportCapture quiet;
  DobObject copy = DobNullValue();
  const DobObject array = Ref(50);
  EXPECT_EQ(DACopyDestination(&array, &copy, PagesHeap(src()), PagesHeap(dst()), src(), dst()),
            0u);
  EXPECT_EQ(DobGetRawType(&copy), static_cast<uint32_t>(DobArray));  // by value, direct
  EXPECT_EQ(Show(dst(), &copy), "[3 0 R /XYZ 0 792 0]");
  const DobObject integer = Ref(51);
  EXPECT_EQ(DACopyDestination(&integer, &copy, PagesHeap(src()), PagesHeap(dst()), src(), dst()),
            static_cast<ErrorNumber>(kErrBadParameter));
  EXPECT_EQ(DACopyDestination(nullptr, &copy, PagesHeap(src()), PagesHeap(dst()), src(), dst()),
            static_cast<ErrorNumber>(kErrNullParameter));
  DobObject action = DobNullValue();
  // DANewGoToRAction needs an output object and reports a null parameter without one; given one,
  // it builds the same GoToR form with an empty file specification.
  EXPECT_EQ(DANewGoToRAction(&array, nullptr, PagesHeap(src()), PagesHeap(dst()), src(), dst()),
            static_cast<ErrorNumber>(kErrNullParameter));
  EXPECT_EQ(DANewGoToRAction(&array, &action, PagesHeap(src()), PagesHeap(dst()), src(), dst()),
            0u);
  EXPECT_EQ(Show(dst(), &action),
            "<< /Type /Action /S /GoToR /F << /Type /Filespec >> /D [3 0 R /XYZ 0 792 0] >>");
}

}  // namespace action_copy_test
