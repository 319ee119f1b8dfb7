// Resolution of references from a real file, and new indirect objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pdflib/parser/parser.h"
#include "tests/pdflib/object/pdf_fixture.h"

namespace dob_resolve_test {

using dobtest::OpenedPdf;
using dobtest::PdfBuilder;
using sbtest::ReportCapture;

// XRGetCount reports this size for the fixture's table. A failed lookup leaves it unchanged, and
// each new indirect object adds one.
constexpr int kSize = 11;

// Each test opens a fresh copy of the same built file. That file holds live objects 1 to 5, an
// unreadable object 9, a free 6, an unlisted 7 and an entry 8 aimed into object 2, so results do
// not leak between tests.
class ResolveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PdfBuilder builder;
    builder.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    builder.Object(2, "42");
    // The stream's length is a reference to object 4, whose value 5 is the length of HELLO.
    builder.Object(3, "<< /Length 4 0 R >>\nstream\nHELLO\nendstream");
    builder.Object(4, "5");
    builder.Object(5, "<< /Length 5 0 R >>\nstream\nabc\nendstream");  // its own length
    builder.Free(6);
    // 7 is named by no section.
    builder.Object(9, "<< /A [1 2");
    builder.Raw("junk ");
    builder.Entry(8, 0);  // replaced below by an offset into the body of object 2
    pdf_ = std::make_unique<OpenedPdf>(builder, kSize);
    ASSERT_TRUE(pdf_->ready());
    // Object 8's entry points at "42" inside object 2: a number, not an object header.
    const int32_t offsetOf2 = pdf_->Entry(2)->fileOffset;
    pdf_->Entry(8)->fileOffset = offsetOf2 + 8;
  }

  // Makes a reference to number and resolves it against the fixture document. heap may be null,
  // which lets tests tell loaded from unloaded objects.
  ErrorNumber Resolve(uint32_t number, DobObject** resolved, MMHeap heap) {
    DobObject ref = pdf_->Ref(number);
    return DobResolve(&ref, resolved, heap, pdf_->document());
  }

  ReportCapture reports_;
  std::unique_ptr<OpenedPdf> pdf_;
};

TEST_F(ResolveTest, LoadsOnceAndCachesInTheEntry) {
  DobObject* first = nullptr;
  ASSERT_EQ(Resolve(2, &first, pdf_->heap()), 0u);
  ASSERT_NE(first, nullptr);
  int32_t value = 0;
  ASSERT_EQ(DobGetIntDirect(first, &value), 0u);
  EXPECT_EQ(value, 42);
  XREntry* entry = pdf_->Entry(2);
  // Resolution caches the object in the entry: loaded points at the entry's own value field, and
  // the heap used is recorded.
  EXPECT_EQ(entry->loaded, &entry->value);
  EXPECT_EQ(entry->heap, pdf_->heap());
  EXPECT_GT(entry->fileOffset, 0);
  // Later resolutions need neither the file nor a heap.
  DobObject* again = nullptr;
  // The second call passes a null heap and still gets the same pointer, straight from the cache.
  ASSERT_EQ(Resolve(2, &again, nullptr), 0u);
  EXPECT_EQ(again, first);
}

TEST_F(ResolveTest, PeekBeforeLoadingReports10014) {
  DobObject ref = pdf_->Ref(4);
  // A peek at an object not yet loaded does not load it. It answers 0 and reports
  // kErrNoHeapForIndirect.
  EXPECT_EQ(DobPeekType(&ref, pdf_->document()), 0u);
  EXPECT_TRUE(reports_.Reported(kErrNoHeapForIndirect));
  int32_t value = 0;
  EXPECT_EQ(DobPeekInt(&ref, &value, pdf_->document()), kErrNoHeapForIndirect);
  DobObject* resolved = nullptr;
  // Without a document, resolution fails and hands back the reference itself as the result.
  EXPECT_EQ(DobResolve(&ref, &resolved, pdf_->heap(), nullptr), kErrNoHeapForIndirect);
  EXPECT_EQ(resolved, &ref);
  // DobGetType, given a heap, loads object 4; from then on the peeks answer DobInt and 5.
  EXPECT_EQ(DobGetType(&ref, pdf_->heap(), pdf_->document()), static_cast<uint32_t>(DobInt));
  EXPECT_EQ(DobPeekType(&ref, pdf_->document()), static_cast<uint32_t>(DobInt));
  EXPECT_EQ(DobPeekInt(&ref, &value, pdf_->document()), 0u);
  EXPECT_EQ(value, 5);
}

TEST_F(ResolveTest, DictionaryGetLoadsAFoundReference) {
  DobObject* catalog = nullptr;
  ASSERT_EQ(Resolve(1, &catalog, pdf_->heap()), 0u);
  ASSERT_EQ(DobGetRawType(catalog), static_cast<uint32_t>(DobDict));
  DobObject* pages = nullptr;
  ASSERT_EQ(DobDictGet(catalog, pdf_->Atom("Pages"), &pages, pdf_->heap(), pdf_->document()), 0u);
  ASSERT_NE(pages, nullptr);
  // Object 2 was not loaded before this test, and now it is. So Get loaded the referenced object
  // while still returning the reference stored in the catalog.
  EXPECT_EQ(DobIsRef(pages), 1);  // still the reference inside the dictionary
  EXPECT_NE(pdf_->Entry(2)->loaded, nullptr);
  // Find uses the heap and document the dictionary was made with.
  DobObject catalogRef = pdf_->Ref(1);
  DobObject* type = nullptr;
  ASSERT_EQ(DobDictFind(&catalogRef, pdf_->Atom("Type"), &type, pdf_->document()), 0u);
  SBAtom name = 0;
  ASSERT_EQ(DobGetNameDirect(type, &name), 0u);
  EXPECT_STREQ(SBAtomText(pdf_->stream(), name), "Catalog");
}

TEST_F(ResolveTest, StreamWithIndirectLength) {
  DobObject* stream = nullptr;
  ASSERT_EQ(Resolve(3, &stream, pdf_->heap()), 0u);
  ASSERT_EQ(DobGetRawType(stream), static_cast<uint32_t>(DobStream));
  SBStream window = nullptr;
  // The window reads exactly the Length bytes, 5 through object 4, although 16 were asked for;
  // count goes in as the buffer size and comes back as the bytes read.
  ASSERT_EQ(SBOpenStreamObject(pdf_->document(), &window, stream, pdf_->heap()), 0u);
  char data[16] = {};
  int32_t count = 16;
  ASSERT_EQ(SBRead(window, data, &count), 0u);
  EXPECT_EQ(std::string(data, static_cast<size_t>(count)), "HELLO");
  EXPECT_EQ(SBCloseStream(window), 0u);
}

TEST_F(ResolveTest, AStreamWhoseLengthIsItselfDoesNotRecurse) {
  DobObject* resolved = nullptr;
  // Object 5's Length names object 5 itself. Resolution reports a malformed object but does not
  // fail.
  const ErrorNumber result = Resolve(5, &resolved, pdf_->heap());
  EXPECT_TRUE(reports_.Reported(kErrMalformedObject));
  // The entry's loading mark is back to 0 after the call.
  EXPECT_EQ(pdf_->Entry(5)->loading, 0u);
  // Without a usable length the data runs to its "endstream".
  ASSERT_EQ(result, 0u);
  EXPECT_EQ(DobGetRawType(resolved), static_cast<uint32_t>(DobStream));
}

TEST_F(ResolveTest, APeekAtAFreeOrUnlistedObjectIsNullWithoutAReport) {
  // A free object (6), an unlisted one (7) and one past the table (20) resolve to null with result
  // 0, even with a null heap. Unlike the peek at an unloaded live object, none of them reports
  // kErrNoHeapForIndirect.
  for (uint32_t number : {6u, 7u, 20u}) {
    // A non-null value, so the test can see the call write null.
    DobObject* resolved = reinterpret_cast<DobObject*>(0x1);
    EXPECT_EQ(Resolve(number, &resolved, nullptr), 0u) << number;
    EXPECT_EQ(resolved, nullptr) << number;
  }
  EXPECT_FALSE(reports_.Reported(kErrNoHeapForIndirect));
}

TEST_F(ResolveTest, FreeMissingAndBrokenEntries) {
  struct Case {
    const char* name;
    uint32_t number;
    ErrorNumber result;
  };
  const Case cases[] = {
      {"free entry", 6, 0},
      {"beyond the table", 20, 0},
      {"far beyond the table", 0xFFFFFFF0u, 0},
      // Listed by no section: a free object, as in PDF.
      {"named by no section", 7, 0},
      // Not "n g obj" there: a malformed object, never the number reader's kind (200).
      {"offset at a plain number", 8, kErrMalformedObject},
      {"unreadable object", 9, kErrMalformedObject},
      {"named by no section, again", 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DobObject* resolved = reinterpret_cast<DobObject*>(0x1);
    EXPECT_EQ(Resolve(c.number, &resolved, pdf_->heap()), c.result);
    EXPECT_EQ(resolved, nullptr);
    // Entry gives null for numbers outside the table, so only entries that exist are checked.
    if (XREntry* entry = pdf_->Entry(c.number)) {
      EXPECT_EQ(entry->loaded, nullptr);
      EXPECT_EQ(entry->loading, 0u);
    }
    // Looking up numbers past the end never extends the table.
    EXPECT_EQ(XRGetCount(pdf_->document()->xref), kSize);
  }
  DobObject ref = pdf_->Ref(6);
  // The type of a free object reads as 0.
  EXPECT_EQ(DobGetType(&ref, pdf_->heap(), pdf_->document()), 0u);
  // The stream still reads after the failures.
  DobObject* value = nullptr;
  ASSERT_EQ(Resolve(4, &value, pdf_->heap()), 0u);
  EXPECT_EQ(DobGetRawValue(value), 5u);
}

TEST_F(ResolveTest, NewIndirectObjectsAreNumberedFromTheCount) {
  DobObject value = DobNullValue();
  DobInitInt(&value, 77);
  DobObject first = DobNullValue();
  // The new object is numbered kSize (11), the first number past the table, and is returned as a
  // reference.
  ASSERT_EQ(DobMakeIndirect(&value, &first, pdf_->document()), 0u);
  EXPECT_EQ(DobGetRawType(&first), static_cast<uint32_t>(DobRef));
  EXPECT_EQ(DobGetRawValue(&first), static_cast<uintptr_t>(kSize));
  DobObject second = DobNullValue();
  // A 1 in this argument makes DobNewName create an indirect object, numbered 12. The DobNewInt
  // below passes 0 and gets a direct value, so the count stays at 13.
  ASSERT_EQ(DobNewName(&second, 3, 1, pdf_->document()), 0u);
  EXPECT_EQ(DobGetRawValue(&second), static_cast<uintptr_t>(kSize + 1));
  EXPECT_EQ(XRGetCount(pdf_->document()->xref), kSize + 2);
  // Loaded from birth: no heap needed to read them back.
  DobObject* resolved = nullptr;
  ASSERT_EQ(DobResolve(&first, &resolved, nullptr, pdf_->document()), 0u);
  EXPECT_EQ(DobGetRawValue(resolved), 77u);
  // A new entry has file offset 0; it never came from the file.
  EXPECT_EQ(pdf_->Entry(kSize)->fileOffset, 0);
  SBAtom atom = 0;
  ASSERT_EQ(DobGetName(&second, &atom, nullptr, pdf_->document()), 0u);
  EXPECT_EQ(atom, 3u);
  DobObject direct = DobNullValue();
  ASSERT_EQ(DobNewInt(&direct, 5, 0, pdf_->document()), 0u);
  EXPECT_EQ(DobGetRawType(&direct), static_cast<uint32_t>(DobInt));
  EXPECT_EQ(XRGetCount(pdf_->document()->xref), kSize + 2);
}

TEST_F(ResolveTest, PutByKeyNameMakesAtomsThroughTheDocument) {
  DobObject dictionary = DobNullValue();
  ASSERT_EQ(DobNewDict(&dictionary, 2, 0, pdf_->heap(), pdf_->document()), 0u);
  // A 0 stores the name directly, while the 1 given for Count stores a reference to a new object.
  // DobGetInt follows that reference back to 9.
  ASSERT_EQ(DobDictPutNameByKeyName("Subtype", "Form", &dictionary, 0, pdf_->heap(),
                                    pdf_->document()),
            0u);
  ASSERT_EQ(DobDictPutIntByKeyName("Count", 9, &dictionary, 1, pdf_->heap(), pdf_->document()),
            0u);
  DobObject* value = nullptr;
  ASSERT_EQ(DobDictGet(&dictionary, pdf_->Atom("Subtype"), &value, pdf_->heap(), pdf_->document()),
            0u);
  SBAtom name = 0;
  ASSERT_EQ(DobGetName(value, &name, pdf_->heap(), pdf_->document()), 0u);
  EXPECT_EQ(name, pdf_->Atom("Form"));
  ASSERT_EQ(DobDictGet(&dictionary, pdf_->Atom("Count"), &value, pdf_->heap(), pdf_->document()),
            0u);
  EXPECT_EQ(DobIsRef(value), 1);
  int32_t count = 0;
  ASSERT_EQ(DobGetInt(value, &count, pdf_->heap(), pdf_->document()), 0u);
  EXPECT_EQ(count, 9);
}

TEST_F(ResolveTest, StreamWithLengthCarriesItsLength) {
  const char data[] = "BT ET";
  DobObject stream = DobNullValue();
  // The stream's dictionary gets a Length entry of 5, and the window reads exactly "BT ET" out of
  // an 8-byte buffer.
  ASSERT_EQ(DobNewStreamWithLength(&stream, data, 5, 0, pdf_->heap(), pdf_->document()), 0u);
  DobObject* dictionary = nullptr;
  ASSERT_EQ(DobGetStreamDirect(&stream, &dictionary, nullptr, nullptr), 0u);
  DobObject* length = nullptr;
  ASSERT_EQ(DobDictGet(dictionary, pdf_->Atom("Length"), &length, pdf_->heap(), pdf_->document()),
            0u);
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(DobGetRawValue(length), 5u);
  SBStream window = nullptr;
  ASSERT_EQ(SBOpenStreamObject(pdf_->document(), &window, &stream, pdf_->heap()), 0u);
  char bytes[8] = {};
  int32_t count = 8;
  ASSERT_EQ(SBRead(window, bytes, &count), 0u);
  EXPECT_EQ(std::string(bytes, static_cast<size_t>(count)), "BT ET");
  EXPECT_EQ(SBCloseStream(window), 0u);
}

TEST(ResolveChainTest, ALongChainOfLengthReferencesEndsWithoutExhaustingTheStack) {
  ReportCapture reports;
  constexpr int kLast = 400;
  PdfBuilder builder;
  // Each stream's Length names the next object, and the chain ends at object 400, the integer 1.
  for (int n = 1; n < kLast; ++n) {
    builder.Object(n, "<< /Length " + std::to_string(n + 1) + " 0 R >>\nstream\nx\nendstream");
  }
  builder.Object(kLast, "1");
  OpenedPdf pdf(builder, kLast + 1);
  ASSERT_TRUE(pdf.ready());
  DobObject ref = pdf.Ref(1);
  DobObject* resolved = nullptr;
  EXPECT_EQ(DobResolve(&ref, &resolved, pdf.heap(), pdf.document()), 0u);
  EXPECT_NE(resolved, nullptr);
  // After the one resolution from the start of the chain, no entry is left marked as loading.
  for (uint32_t n = 1; n <= kLast; ++n) ASSERT_EQ(pdf.Entry(n)->loading, 0u) << n;
  // The end of the chain still loads from nearer by.
  ref = pdf.Ref(kLast - 1);
  ASSERT_EQ(DobResolve(&ref, &resolved, pdf.heap(), pdf.document()), 0u);
  EXPECT_EQ(DobGetRawType(resolved), static_cast<uint32_t>(DobStream));
}

// An object whose value is a reference leads on to what that names, wherever a value is taken:
// a resolution, a type, an integer, a dictionary's entry. A loop, and a chain longer than any
// file needs, end in 702.
TEST(ResolveChainTest, AReferenceToAReferenceResolvesToTheEndOfItsChain) {
  ReportCapture reports;
  PdfBuilder builder;
  // 1 leads to 3, which holds 65. In the dictionary, Name leads through 4 and 5 to the name Z at
  // 6.
  builder.Object(1, "3 0 R");
  builder.Object(2, "<< /Code 1 0 R /Name 4 0 R >>");
  builder.Object(3, "65");
  builder.Object(4, "5 0 R");
  builder.Object(5, "6 0 R");
  builder.Object(6, "/Z");
  builder.Object(7, "8 0 R");  // to a free object
  builder.Free(8);
  builder.Object(9, "9 0 R");  // to itself
  builder.Object(10, "11 0 R");
  builder.Object(11, "10 0 R");
  // A reference to 12 leads through kDobMaxReferenceChain references more to the integer at
  // the chain's end; one to 60 through one more than that.
  constexpr int kChainEnd = 12 + kDobMaxReferenceChain;
  for (int n = 12; n < kChainEnd; ++n) builder.Object(n, std::to_string(n + 1) + " 0 R");
  builder.Object(kChainEnd, "7");
  // Object 60 adds one reference in front of the chain from 12, which takes it past
  // kDobMaxReferenceChain.
  builder.Object(60, "12 0 R");
  OpenedPdf pdf(builder, 61);
  ASSERT_TRUE(pdf.ready());
  DobObject ref = pdf.Ref(1);
  DobObject* resolved = nullptr;
  ASSERT_EQ(DobResolve(&ref, &resolved, pdf.heap(), pdf.document()), 0u);
  int32_t value = 0;
  ASSERT_EQ(DobGetIntDirect(resolved, &value), 0u);
  EXPECT_EQ(value, 65);
  // Type and integer queries on the reference follow the same chain to 65.
  EXPECT_EQ(DobGetType(&ref, pdf.heap(), pdf.document()), static_cast<uint32_t>(DobInt));
  value = 0;
  EXPECT_EQ(DobGetInt(&ref, &value, pdf.heap(), pdf.document()), 0u);
  EXPECT_EQ(value, 65);
  // Once loaded, a peek follows the chain as well.
  EXPECT_EQ(DobPeekType(&ref, pdf.document()), static_cast<uint32_t>(DobInt));

  DobObject dictionaryRef = pdf.Ref(2);
  DobObject* name = nullptr;
  // Get through a reference to dictionary 2 returns Name's value. DobGetName then follows 4, 5 and
  // 6 to Z.
  ASSERT_EQ(DobDictGet(&dictionaryRef, pdf.Atom("Name"), &name, pdf.heap(), pdf.document()), 0u);
  SBAtom atom = 0;
  ASSERT_EQ(DobGetName(name, &atom, pdf.heap(), pdf.document()), 0u);
  EXPECT_STREQ(SBAtomText(pdf.stream(), atom), "Z");

  ref = pdf.Ref(7);
  resolved = reinterpret_cast<DobObject*>(0x1);
  EXPECT_EQ(DobResolve(&ref, &resolved, pdf.heap(), pdf.document()), 0u);
  EXPECT_EQ(resolved, nullptr);  // a free object at the end is nothing

  ref = pdf.Ref(12);
  ASSERT_EQ(DobResolve(&ref, &resolved, pdf.heap(), pdf.document()), 0u);
  ASSERT_EQ(DobGetIntDirect(resolved, &value), 0u);
  EXPECT_EQ(value, 7);
  // A chain exactly at the limit resolves without any malformed-object report.
  EXPECT_FALSE(reports.Reported(kErrMalformedObject));

  for (uint32_t looping : {9u, 10u, 60u}) {
    SCOPED_TRACE(looping);
    // Each looping case has its own capture, so its report is checked on its own.
    ReportCapture loopReports;
    ref = pdf.Ref(looping);
    // The self-reference (9), the two-object loop (10, 11) and the over-long chain (60) all fail
    // as malformed objects. Each leaves a null result and a type of 0.
    EXPECT_EQ(DobResolve(&ref, &resolved, pdf.heap(), pdf.document()), kErrMalformedObject);
    EXPECT_EQ(resolved, nullptr);
    EXPECT_EQ(DobGetType(&ref, pdf.heap(), pdf.document()), 0u);
    EXPECT_TRUE(loopReports.Reported(kErrMalformedObject));
  }
}

}  // namespace dob_resolve_test
