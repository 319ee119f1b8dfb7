// Copies by value: scalars become direct, references to dictionaries, arrays and streams keep
// their numbers, and no direct value ever turns into a reference.
#include <gtest/gtest.h>

#include <string>

#include "pdflib/document/copy.h"
#include "core/error_numbers.h"
#include "pdflib/stream/sb.h"
#include "tests/pdflib/document/copy_fixture.h"

namespace copy_value_test {

using copytest::CopyPair;
using dstest::PdfText;

// Builds the shared source document. Objects 1 and 2 make the file open. Objects 14 to 17 are
// indirect scalars, 5 is a dictionary that points at font 6, 8 is a stream and 15 an array.
// Dictionary 20 holds one entry of every kind, including /Free, which refers to object 99, and no
// object 99 is defined.
PdfText Values() {
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  text.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  text.Object(5, "<< /Font 6 0 R >>");
  text.Object(6, "<< /Type /Font >>");
  text.Object(8, "<< /Length 2 >>\nstream\nab\nendstream");
  text.Object(14, "42");
  text.Object(15, "[7 8]");
  text.Object(16, "(indirect)");
  text.Object(17, "/Named");
  text.Object(20,
              "<< /I 14 0 R /D 5 0 R /Arr [1 14 0 R 5 0 R << /In 16 0 R >>] /S 8 0 R "
              "/N /Name /St (str) /F 1.5 /B true /Z null /Free 99 0 R /A 15 0 R /IN 17 0 R "
              "/Sub << /Deep 6 0 R >> >>");
  return text;
}

// Copies dictionary 20 by value and checks each key. Indirect scalar 14 arrives as the plain int
// 42. The references to dictionary 5, stream 8 and array 15 stay references with the same numbers.
// The reference to the undefined 99 becomes null, and the indirect string and name arrive as
// direct values. The unchanged destination count shows that nothing was added to the destination's
// objects.
TEST(CopyByValue, DictionaryEntriesByKind) {
  CopyPair pair(Values());
  DobObject source = dstest::Ref(20);
  DobObject out = DobNullValue();
  const int32_t before = pair.DestinationCount();
  ASSERT_EQ(DobDocCopyDict(&source, &out, pair.sourceHeap(), pair.destinationHeap(),
                           pair.source(), pair.destination()),
            0u);
  EXPECT_EQ(out.type, DobDict);
  EXPECT_EQ(pair.DestinationCount(), before);  // nothing new is indirect

  const struct {
    const char* key;
    uint32_t type;
    // For a reference this is the object number. For /F the expected 98304 is 1.5 × 65536, the
    // same scale that the fixed copy of 42 is checked against later.
    uintptr_t value;  // checked for scalars and references
  } cases[] = {
      {"I", DobInt, 42},      {"D", DobRef, 5},  {"S", DobRef, 8},  {"A", DobRef, 15},
      {"F", DobFixed, 98304}, {"B", DobBoolean, 1}, {"Z", DobNull, 0}, {"Free", DobNull, 0},
      {"Arr", DobArray, 0},   {"Sub", DobDict, 0}, {"St", DobString, 0}, {"IN", DobName, 0},
  };
  // Each key gets its own trace, so a failure names the entry it came from.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    DobObject* value = pair.Raw(&out, c.key);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type, c.type);
    // Only these kinds have a value in the table to compare. Strings, names, arrays and
    // dictionaries are checked here by type only and by content further down.
    if (c.type == DobInt || c.type == DobRef || c.type == DobFixed || c.type == DobBoolean) {
      EXPECT_EQ(value->value, c.value);
    }
  }
  SBAtom name = 0;
  // The copied name holds an atom of the destination, so its text is looked up in the
  // destination's stream and not in the source's.
  ASSERT_EQ(DobGetNameDirect(pair.Raw(&out, "IN"), &name), 0u);
  EXPECT_STREQ(SBAtomText(DobDocGetStream(pair.destination()), name), "Named");
  const unsigned char* bytes = nullptr;
  int32_t length = 0;
  // /St was already direct, and its three bytes must come through unchanged.
  ASSERT_EQ(DobGetString(pair.Raw(&out, "St"), &bytes, &length, nullptr, pair.destination()), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)), "str");

  // Nested direct values follow the same rules.
  DobObject* array = pair.Raw(&out, "Arr");
  // Arr is [1 14 0 R 5 0 R << /In 16 0 R >>]. The literal 1 and the resolved 14 both become ints.
  // The reference to dictionary 5 stays a reference, and the inline dictionary stays a direct
  // dictionary.
  const uint32_t arrayTypes[] = {DobInt, DobInt, DobRef, DobDict};
  for (int32_t i = 0; i < 4; ++i) {
    DobObject* element = nullptr;
    ASSERT_EQ(DobArrayGetDirect(array, i, &element), 0u);
    EXPECT_EQ(element->type, arrayTypes[i]) << i;
  }
  DobObject* inner = nullptr;
  // The same rules hold at depth. Inside the inline dictionary the reference to string 16 is
  // resolved into a string, while /Sub keeps its reference to dictionary 6.
  ASSERT_EQ(DobArrayGetDirect(array, 3, &inner), 0u);
  EXPECT_EQ(pair.Raw(inner, "In")->type, DobString);
  EXPECT_EQ(pair.Raw(pair.Raw(&out, "Sub"), "Deep")->type, DobRef);
}

// Each typed copy resolves a reference in the source and writes a direct result. DobDocCopyFixed
// turns the integer 42 into the fixed 42 × 65536 = 2752512. A boolean copy of that integer fails
// with kErrBooleanExpected.
TEST(CopyByValue, ScalarsAndNullArguments) {
  CopyPair pair(Values());
  DobObject out = DobNullValue();
  DobObject ref14 = dstest::Ref(14);
  DobObject ref16 = dstest::Ref(16);
  DobObject ref17 = dstest::Ref(17);
  DobObject ref15 = dstest::Ref(15);
  MMHeap sh = pair.sourceHeap();
  MMHeap dh = pair.destinationHeap();
  DobDoc s = pair.source();
  DobDoc d = pair.destination();
  ASSERT_EQ(DobDocCopyInt(&ref14, &out, sh, dh, s, d), 0u);
  EXPECT_EQ(out.type, DobInt);
  ASSERT_EQ(DobDocCopyFixed(&ref14, &out, sh, dh, s, d), 0u);
  EXPECT_EQ(out.type, DobFixed);
  EXPECT_EQ(static_cast<Fixed>(out.value), 42 * 65536);
  ASSERT_EQ(DobDocCopyString(&ref16, &out, sh, dh, s, d), 0u);
  EXPECT_EQ(out.type, DobString);
  ASSERT_EQ(DobDocCopyName(&ref17, &out, sh, dh, s, d), 0u);
  EXPECT_EQ(out.type, DobName);
  ASSERT_EQ(DobDocCopyArray(&ref15, &out, sh, dh, s, d), 0u);
  EXPECT_EQ(out.type, DobArray);
  EXPECT_EQ(DobDocCopyBoolean(&ref14, &out, sh, dh, s, d), kErrBooleanExpected);

  using CopyFunction = ErrorNumber (*)(const DobObject*, DobObject*, MMHeap, MMHeap, DobDoc,
                                       DobDoc);
  const CopyFunction functions[] = {DobDocCopyInt,    DobDocCopyFixed, DobDocCopyBoolean,
                                    DobDocCopyName,   DobDocCopyString, DobDocCopyDict,
                                    DobDocCopyArray};
  for (CopyFunction copy : functions) {
    EXPECT_EQ(copy(nullptr, &out, sh, dh, s, d), kErrNullParameter);
    EXPECT_EQ(copy(&ref14, nullptr, sh, dh, s, d), kErrNullParameter);
  }
}

// DobDocCopyScalar acts on the type the caller passes, not on what the reference resolves to. For
// example, 14 passed as DobFixed comes out as a fixed. Dictionaries, arrays and streams are
// refused with kErrNotImplemented, and the undefined 99 copies as null.
TEST(CopyByValue, ScalarCopyFollowsTheResolvedType) {
  CopyPair pair(Values());
  MMHeap sh = pair.sourceHeap();
  MMHeap dh = pair.destinationHeap();
  const struct {
    uint32_t number;  // the source object, given by reference
    uint32_t type;    // its resolved type, as the caller found it
    ErrorNumber result;
    uint32_t copiedType;
  } cases[] = {
      {14, DobInt, 0, DobInt},       {14, DobFixed, 0, DobFixed},
      {16, DobString, 0, DobString}, {17, DobName, 0, DobName},
      {99, DobNull, 0, DobNull},     {14, DobBoolean, kErrBooleanExpected, DobNull},
      {5, DobDict, kErrNotImplemented, DobNull}, {15, DobArray, kErrNotImplemented, DobNull},
      {8, DobStream, kErrNotImplemented, DobNull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " as type " << c.type);
    DobObject source = dstest::Ref(c.number);
    DobObject out = DobNullValue();
    // Out is preloaded with int 7, so a successful copy to null or to any other type is seen to
    // overwrite it.
    DobInitInt(&out, 7);  // whatever was there before a copy that succeeds is replaced
    EXPECT_EQ(DobDocCopyScalar(&source, c.type, &out, sh, dh, pair.source(), pair.destination()),
              c.result);
    // Only successful copies have their output type checked.
    if (c.result == 0) {
      EXPECT_EQ(out.type, c.copiedType);
    }
  }
  // A null output is refused even when the type is null and nothing would be written.
  DobObject source = dstest::Ref(14);
  EXPECT_EQ(DobDocCopyScalar(&source, DobNull, nullptr, sh, dh, pair.source(),
                             pair.destination()),
            kErrNullParameter);
}

// Here the stream is made in memory in the source heap and stored directly in a dictionary, with
// no object number. After the copy, the destination's cross-reference count must be unchanged, and
// the copied entry must be a stream whose data pointer is kData itself.
TEST(CopyByValue, DirectStreamStaysDirect) {
  // Built in memory, a dictionary may hold a stream directly; its copy must not become a
  // reference to whatever object carries the pointer's number.
  dstest::NewDoc source;
  dstest::NewDoc destination;
  ASSERT_EQ(source.result(), 0u);
  MMHeap sourceHeap = nullptr;
  MMHeap destinationHeap = nullptr;
  ASSERT_EQ(DobDocGetPagesHeap(source.doc(), &sourceHeap), 0u);
  ASSERT_EQ(DobDocGetPagesHeap(destination.doc(), &destinationHeap), 0u);
  // The length passed is five bytes, so the terminating NUL is not part of the stream.
  static const char kData[] = "0 0 m";
  DobObject stream = DobNullValue();
  ASSERT_EQ(DobInitStreamWithLength(&stream, kData, 5, sourceHeap, source.doc()), 0u);
  DobObject dictionary = DobNullValue();
  ASSERT_EQ(DobInitDict(&dictionary, 2, sourceHeap, source.doc()), 0u);
  SBAtom key = 0;
  SBAtomFromName(DobDocGetStream(source.doc()), &key, "Direct", SRC_LINE_FILE);
  // Putting the stream's own type and value stores the stream itself rather than a reference to
  // it.
  ASSERT_EQ(DobDictPutDirect(&dictionary, key, stream.type, stream.value, sourceHeap), 0u);

  DobObject out = DobNullValue();
  const int32_t before = XRGetCount(destination.doc()->xref);
  ASSERT_EQ(DobDocCopyDict(&dictionary, &out, sourceHeap, destinationHeap, source.doc(),
                           destination.doc()),
            0u);
  EXPECT_EQ(XRGetCount(destination.doc()->xref), before);
  SBAtom copiedKey = 0;
  // The key is turned into an atom of the destination's stream, because the copied dictionary's
  // keys live there.
  SBAtomFromName(DobDocGetStream(destination.doc()), &copiedKey, "Direct", SRC_LINE_FILE);
  DobObject* copied = nullptr;
  ASSERT_EQ(DobDictGet(&out, copiedKey, &copied, destinationHeap, destination.doc()), 0u);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->type, DobStream);
  const void* data = nullptr;
  ASSERT_EQ(DobGetStreamData(copied, &data), 0u);
  EXPECT_EQ(data, kData);
}

// A 290-character name is used both as key and as value, and both must arrive with all 290
// characters.
TEST(CopyByValue, LongNamesAreCopiedWhole) {
  const std::string longName(290, 'k');
  PdfText text = Values();
  text.Object(30, "<< /" + longName + " /" + longName + " >>");
  CopyPair pair(text);
  DobObject source = dstest::Ref(30);
  DobObject out = DobNullValue();
  ASSERT_EQ(DobDocCopyDict(&source, &out, pair.sourceHeap(), pair.destinationHeap(),
                           pair.source(), pair.destination()),
            0u);
  DobObject* value = pair.Raw(&out, longName.c_str());
  ASSERT_NE(value, nullptr);
  SBAtom atom = 0;
  ASSERT_EQ(DobGetNameDirect(value, &atom), 0u);
  EXPECT_EQ(std::string(SBAtomText(DobDocGetStream(pair.destination()), atom)), longName);
}

// Names copied from one source into one destination after another: each destination numbers
// its names its own way, and a copy must carry the destination's number, never the previous
// destination's.
TEST(CopyByValue, NamesTakeEachDestinationsOwnAtoms) {
  // The source is opened once and then copied into five new destinations in turn.
  dstest::OpenedDoc source(Values());
  ASSERT_EQ(source.openResult(), 0u);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    dstest::NewDoc destination;
    ASSERT_EQ(destination.result(), 0u);
    SBStream stream = DobDocGetStream(destination.doc());
    // Round r first adds 2r other names, from none in round 0 to eight in round 4. So each
    // destination's atom table holds a different number of names before Named arrives.
    for (int i = 0; i < round * 2; ++i) {
      SBAtom other = 0;
      ASSERT_EQ(SBAtomFromName(stream, &other, ("Other" + std::to_string(i)).c_str(),
                               SRC_LINE_FILE),
                0u);
    }
    // The name is copied twice per destination. The second copy can find Named already present and
    // must still give this destination's atom.
    for (int twice = 0; twice < 2; ++twice) {
      DobObject name = dstest::Ref(17);
      DobObject out = DobNullValue();
      // The destination heap is passed as nullptr, and the name copy is still expected to succeed.
      ASSERT_EQ(DobDocCopyName(&name, &out, source.pagesHeap(), nullptr, source.doc(),
                               destination.doc()),
                0u);
      SBAtom atom = 0;
      ASSERT_EQ(DobGetNameDirect(&out, &atom), 0u);
      // A null text would mean the atom is not in this destination's table at all.
      ASSERT_NE(SBAtomText(stream, atom), nullptr);
      EXPECT_STREQ(SBAtomText(stream, atom), "Named");
    }
  }
}

}  // namespace copy_value_test
