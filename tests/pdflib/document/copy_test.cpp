// The deep copy: the funnel's sharing, references inside direct values, streams, and inputs
// whose references loop or nest without end.
#include "pdflib/document/copy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pdflib/document/doc.h"
#include "pdflib/stream/sb.h"
#include "tests/pdflib/document/copy_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace copy_test {

using copytest::CopyPair;
using copytest::NumberOf;
using dstest::PdfText;

// Catalog 1, page tree 2, resources 5 naming font 6, page 7 with its own direct resources also
// naming 6, content stream 8 and a bare integer 14; numbers 3, 4 and 9 to 13 are absent, and tests
// add 9, 11, 12 and 15 upward.
PdfText Resources() {
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  text.Object(2, "<< /Type /Pages /Kids [7 0 R] /Count 1 >>");
  text.Object(5, "<< /Font << /F1 6 0 R >> /ProcSet [/PDF /Text] >>");
  text.Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  text.Object(7,
              "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 6 0 R >> >> "
              "/Contents 8 0 R >>");
  text.Object(8, "<< /Length 5 >>\nstream\nhello\nendstream");
  text.Object(14, "42");
  return text;
}

TEST(DeepCopy, FunnelCopiesASharedObjectOnce) {
  CopyPair pair(Resources());
  ASSERT_EQ(DobDocConnectFunnel(pair.source(), pair.destination()), 0u);
  const int32_t before = pair.DestinationCount();
  DobObject first = DobNullValue();
  DobObject second = DobNullValue();
  ASSERT_EQ(pair.Copy(5, &first, 1), 0u);
  // With the funnel, the second copy of 5 returns the object the first made.
  ASSERT_EQ(pair.Copy(5, &second, 1), 0u);
  EXPECT_NE(NumberOf(first), 0u);
  EXPECT_EQ(NumberOf(first), NumberOf(second));
  EXPECT_EQ(pair.DestinationCount(), before + 2);  // the resources and the font

  // The font reached through another path is the same copy.
  DobObject font = DobNullValue();
  // Copying 6 on its own, after it was reached through 5, returns that same copy and adds nothing.
  ASSERT_EQ(pair.Copy(6, &font, 1), 0u);
  DobObject* fonts = pair.Get(&first, "Font");
  ASSERT_NE(fonts, nullptr);
  // Raw keeps /F1 as a reference, so numbers are compared and not resolved values.
  EXPECT_EQ(NumberOf(*pair.Raw(fonts, "F1")), NumberOf(font));
  EXPECT_EQ(pair.DestinationCount(), before + 2);

  // A fresh funnel (the next fragment) copies again.
  ASSERT_EQ(DobDocDisconnectFunnel(pair.source(), pair.destination()), 0u);
  // Reconnecting starts with no shared copies, so copying 5 again makes two more objects: four in
  // all.
  ASSERT_EQ(DobDocConnectFunnel(pair.source(), pair.destination()), 0u);
  DobObject again = DobNullValue();
  ASSERT_EQ(pair.Copy(5, &again, 1), 0u);
  EXPECT_NE(NumberOf(again), NumberOf(first));
  EXPECT_EQ(pair.DestinationCount(), before + 4);
}

TEST(DeepCopy, WithoutTheFunnelEveryCopyIsNew) {
  CopyPair pair(Resources());
  const int32_t before = pair.DestinationCount();
  DobObject first = DobNullValue();
  DobObject second = DobNullValue();
  ASSERT_EQ(pair.Copy(5, &first, 0), 0u);
  ASSERT_EQ(pair.Copy(5, &second, 0), 0u);
  EXPECT_NE(NumberOf(first), NumberOf(second));
  // Each copy without the funnel adds the resources and the font: 2 copies times 2 objects.
  EXPECT_EQ(pair.DestinationCount(), before + 4);
  // A copy numbers the object before its members: resources first, then the font.
  EXPECT_EQ(NumberOf(first), static_cast<uint32_t>(before));
  DobObject* fonts = pair.Get(&first, "Font");
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(NumberOf(*pair.Raw(fonts, "F1")), static_cast<uint32_t>(before + 1));
}

TEST(DeepCopy, FunnelFlagWithoutFunnel) {
  CopyPair pair(Resources());
  sbtest::ReportCapture reports;
  DobObject out = DobNullValue();
  // The funnel flag on a reference with no funnel connected fails, and the error is also reported.
  EXPECT_EQ(pair.Copy(5, &out, 1), kErrFunnelNotConnected);
  EXPECT_TRUE(reports.Reported(kErrFunnelNotConnected));
  // Direct values need no funnel.
  DobObject direct = DobNullValue();
  // A direct integer copies with the funnel flag set, as nothing needs sharing.
  DobInitInt(&direct, 3);
  EXPECT_EQ(DobDocCopyObject(pair.source(), pair.destination(), pair.sourceHeap(),
                             pair.destinationHeap(), &direct, &out, 1),
            0u);
  EXPECT_EQ(out.type, DobInt);
}

TEST(DeepCopy, DirectDictionaryIsCopiedInline) {
  CopyPair pair(Resources());
  ASSERT_EQ(DobDocConnectFunnel(pair.source(), pair.destination()), 0u);
  // Page 7's /Resources is a direct dictionary, looked up through a reference to the page.
  DobObject page = dstest::Ref(7);
  SBAtom resourcesKey = 0;
  SBAtomFromName(DobDocGetStream(pair.source()), &resourcesKey, "Resources", SRC_LINE_FILE);
  DobObject* resources = nullptr;
  ASSERT_EQ(DobDictGet(&page, resourcesKey, &resources, pair.sourceHeap(), pair.source()), 0u);
  DobObject out = DobNullValue();
  ASSERT_EQ(DobDocCopyObject(pair.source(), pair.destination(), pair.sourceHeap(),
                             pair.destinationHeap(), resources, &out, 1),
            0u);
  EXPECT_EQ(out.type, DobDict);  // inline, not a new object
  DobObject* fonts = pair.Get(&out, "Font");
  ASSERT_NE(fonts, nullptr);
  DobObject* font = pair.Raw(fonts, "F1");
  ASSERT_NE(font, nullptr);
  // The direct copy stays a dictionary, but its /F1 is still a reference, to a copy of the font.
  EXPECT_EQ(font->type, DobRef);
  SBAtom base = 0;
  DobObject* baseFont = pair.Get(font, "BaseFont");
  ASSERT_NE(baseFont, nullptr);
  ASSERT_EQ(DobGetNameDirect(baseFont, &base), 0u);
  // The name is read through the destination's stream, so its text was carried across.
  EXPECT_STREQ(SBAtomText(DobDocGetStream(pair.destination()), base), "Helvetica");
}

TEST(DeepCopy, ScalarsKeepTheirIndirection) {
  CopyPair pair(Resources());
  DobObject out = DobNullValue();
  // Object 14 is a bare integer, and its copy still comes back as a reference.
  ASSERT_EQ(pair.Copy(14, &out, 0), 0u);
  ASSERT_EQ(out.type, DobRef);
  DobObject* value = pair.Resolve(&out);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->type, DobInt);
  EXPECT_EQ(static_cast<int32_t>(value->value), 42);
  // A reference to a free object copies as null.
  ASSERT_EQ(pair.Copy(99, &out, 0), 0u);
  EXPECT_EQ(out.type, DobNull);
}

// An object whose value is a reference is copied as what its chain leads to (it failed with 103
// "Not implemented yet"), with or without the funnel; a loop copies as null.
TEST(DeepCopy, AReferenceToAReferenceIsCopiedAsWhatItLeadsTo) {
  // 15 leads to 16, which leads to 14 (the integer 42); 17's array names 15; 18 names itself.
  PdfText text = Resources();
  text.Object(15, "16 0 R");
  text.Object(16, "14 0 R");
  text.Object(17, "<< /Codes [15 0 R /Euro] >>");
  text.Object(18, "18 0 R");
  for (int useFunnel : {0, 1}) {
    SCOPED_TRACE(useFunnel);
    // A fresh pair for each mode, so nothing the funnel shared carries into the next round.
    CopyPair pair(text);
    if (useFunnel != 0) {
      ASSERT_EQ(DobDocConnectFunnel(pair.source(), pair.destination()), 0u);
    }
    DobObject out = DobNullValue();
    ASSERT_EQ(pair.Copy(17, &out, useFunnel), 0u);
    DobObject* codes = pair.Get(&out, "Codes");
    ASSERT_NE(codes, nullptr);
    DobObject* first = nullptr;
    ASSERT_EQ(DobArrayGet(codes, 0, &first, pair.destinationHeap(), pair.destination()), 0u);
    // After the two-step chain, the first element resolves to 42 in the destination.
    DobObject* value = pair.Resolve(first);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type, DobInt);
    EXPECT_EQ(static_cast<int32_t>(value->value), 42);
    // Holds the reports the self-loop may raise; the test doesn't check them.
    sbtest::ReportCapture reports;
    ASSERT_EQ(pair.Copy(18, &out, useFunnel), 0u);
    EXPECT_EQ(out.type, DobNull);
  }
}

TEST(DeepCopy, StreamStaysInTheSourceFile) {
  CopyPair pair(Resources());
  DobObject source = dstest::Ref(8);
  DobObject* sourceStream = nullptr;
  ASSERT_EQ(DobResolve(&source, &sourceStream, pair.sourceHeap(), pair.source()), 0u);
  int64_t sourceOffset = 0;
  ASSERT_EQ(DobGetStreamDirect(sourceStream, nullptr, nullptr, &sourceOffset), 0u);

  DobObject out = DobNullValue();
  // No stream data is read at copy time: the copy points at the source's stream at the same
  // offset.
  ASSERT_EQ(pair.Copy(8, &out, 0), 0u);
  EXPECT_EQ(out.type, DobRef);
  SBStream dataStream = nullptr;
  int64_t offset = 0;
  ASSERT_EQ(DobGetStreamDirect(pair.Resolve(&out), nullptr, &dataStream, &offset), 0u);
  EXPECT_EQ(dataStream, DobDocGetStream(pair.source()));
  EXPECT_EQ(offset, sourceOffset);

  // A stream copied as part of a direct value is still a new object of its own.
  SBAtom contents = 0;
  SBAtomFromName(DobDocGetStream(pair.source()), &contents, "Contents", SRC_LINE_FILE);
  DobObject page = dstest::Ref(7);
  DobObject* pageDict = nullptr;
  ASSERT_EQ(DobResolve(&page, &pageDict, pair.sourceHeap(), pair.source()), 0u);
  DobObject direct = DobNullValue();
  // Copying page 7's dictionary as a direct value still gives /Contents as a reference to a new
  // stream object.
  ASSERT_EQ(DobDocCopyObject(pair.source(), pair.destination(), pair.sourceHeap(),
                             pair.destinationHeap(), pageDict, &direct, 0),
            0u);
  EXPECT_EQ(direct.type, DobDict);
  ASSERT_NE(pair.Raw(&direct, "Contents"), nullptr);
  EXPECT_EQ(pair.Raw(&direct, "Contents")->type, DobRef);
}

TEST(DeepCopy, StreamDataIsWrittenWhenTheDestinationIsSaved) {
  CopyPair pair(Resources());
  DobObject out = DobNullValue();
  ASSERT_EQ(pair.Copy(8, &out, 0), 0u);
  testsupport::TempDir dir;
  const std::string path = dir.File("copy.pdf");
  ASSERT_EQ(DobDocSaveAs(pair.destination(), path.c_str(), 0), 0u);
  const std::string saved = testsupport::ReadFile(path);
  // The search expects CR LF after the stream keyword in the saved file, where the source text has
  // LF.
  EXPECT_NE(saved.find("stream\r\nhello"), std::string::npos);
}

TEST(DeepCopy, LongNamesAreCopiedWhole) {
  // 290 is the count of 'N' characters; key and value differ only by the trailing 'x', so a mix-up
  // would show.
  const std::string longName(290, 'N');  // longer than any buffer a copy might cut it to
  PdfText text = Resources();
  text.Object(15, "<< /" + longName + " /" + longName + "x >>");
  CopyPair pair(text);
  DobObject out = DobNullValue();
  ASSERT_EQ(pair.Copy(15, &out, 0), 0u);
  DobObject* value = pair.Get(&out, longName.c_str());
  ASSERT_NE(value, nullptr);
  SBAtom atom = 0;
  ASSERT_EQ(DobGetNameDirect(value, &atom), 0u);
  EXPECT_EQ(std::string(SBAtomText(DobDocGetStream(pair.destination()), atom)), longName + "x");
}

// Inputs whose references come back to an object being copied.

TEST(DeepCopyCycles, SelfListingFormTerminates) {
  // Form 9 lists itself under /Resources /XObject /Fx.
  PdfText text = Resources();
  text.Object(9,
              "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] "
              "/Resources << /XObject << /Fx 9 0 R >> >> /Length 4 >>\nstream\n0 0 m\nendstream");
  for (int useFunnel : {0, 1}) {
    SCOPED_TRACE(useFunnel);
    CopyPair pair(text);
    if (useFunnel) {
      ASSERT_EQ(DobDocConnectFunnel(pair.source(), pair.destination()), 0u);
    }
    const int32_t before = pair.DestinationCount();
    DobObject out = DobNullValue();
    ASSERT_EQ(pair.Copy(9, &out, useFunnel), 0u);
    ASSERT_EQ(out.type, DobRef);
    // One new object in both modes: the self-reference points at the copy being made instead of
    // starting another.
    EXPECT_EQ(pair.DestinationCount(), before + 1);
    DobObject* form = pair.Resolve(&out);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->type, DobStream);
    DobObject* dictionary = nullptr;
    ASSERT_EQ(DobGetStreamDirect(form, &dictionary, nullptr, nullptr), 0u);
    DobObject* xobjects = pair.Get(pair.Get(dictionary, "Resources"), "XObject");
    ASSERT_NE(xobjects, nullptr);
    DobObject* self = pair.Raw(xobjects, "Fx");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(NumberOf(*self), NumberOf(out));  // the copy lists itself

    // The check by qpdf runs only when qpdf can be started; otherwise this part is passed over
    // silently.
    if (std::system("qpdf --version > /dev/null 2>&1") == 0) {
      // The saved copy is a sound file for an independent reader.
      testsupport::TempDir dir;
      const std::string path = dir.File("form.pdf");
      ASSERT_EQ(DobDocSaveAs(pair.destination(), path.c_str(), 0), 0u);
      EXPECT_EQ(std::system(("qpdf --check '" + path + "' > /dev/null 2>&1").c_str()), 0);
    }
  }
}

// 11 names 12 and itself; 12 names 11, and an array holding both.
TEST(DeepCopyCycles, DictionariesThatListEachOther) {
  PdfText text = Resources();
  text.Object(11, "<< /Next 12 0 R /Me 11 0 R >>");
  text.Object(12, "<< /Prev 11 0 R /All [11 0 R 12 0 R] >>");
  for (int useFunnel : {0, 1}) {
    SCOPED_TRACE(useFunnel);
    CopyPair pair(text);
    if (useFunnel) {
      ASSERT_EQ(DobDocConnectFunnel(pair.source(), pair.destination()), 0u);
    }
    const int32_t before = pair.DestinationCount();
    DobObject first = DobNullValue();
    ASSERT_EQ(pair.Copy(11, &first, useFunnel), 0u);
    // Both objects are copied once each, in both modes.
    EXPECT_EQ(pair.DestinationCount(), before + 2);
    DobObject* next = pair.Raw(&first, "Next");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(NumberOf(*pair.Raw(&first, "Me")), NumberOf(first));
    EXPECT_EQ(NumberOf(*pair.Raw(next, "Prev")), NumberOf(first));
    DobObject* all = pair.Get(next, "All");
    ASSERT_NE(all, nullptr);
    DobObject* element = nullptr;
    ASSERT_EQ(DobArrayGetDirect(all, 1, &element), 0u);
    // Element 1 of /All is the copy of 12, the same object /Next leads to.
    EXPECT_EQ(NumberOf(*element), NumberOf(*next));
  }
}

// Chain(n) builds objects 100 to 100+n-1, each naming the next under /Next, and ends with 100+n
// holding /End; Chain(3) is 100, 101, 102, 103.
PdfText Chain(int length) {
  PdfText text = Resources();
  for (int i = 0; i < length; ++i) {
    text.Object(100 + i, "<< /Next " + std::to_string(101 + i) + " 0 R >>");
  }
  text.Object(100 + length, "<< /End true >>");
  return text;
}

TEST(DeepCopyCycles, DeepChainsAreCut) {
  {
    // Half the depth limit copies without trouble.
    CopyPair pair(Chain(kDobCopyMaxDepth / 2));
    DobObject out = DobNullValue();
    EXPECT_EQ(pair.Copy(100, &out, 0), 0u);
  }
  // Every object in the chain is distinct, so the funnel can't shorten it: four times the depth
  // limit still fails with kErrCopyLimit, and it is not reported as a malformed object.
  CopyPair pair(Chain(kDobCopyMaxDepth * 4));
  ASSERT_EQ(DobDocConnectFunnel(pair.source(), pair.destination()), 0u);
  sbtest::ReportCapture reports;
  DobObject out = DobNullValue();
  EXPECT_EQ(pair.Copy(100, &out, 1), kErrCopyLimit);
  EXPECT_TRUE(reports.Reported(kErrCopyLimit));
  EXPECT_FALSE(reports.Reported(kErrMalformedObject));
}

// Each level lists the next one twice: 2^40 paths through 41 objects.
PdfText Doubling(int levels) {
  PdfText text = Resources();
  for (int i = 0; i < levels; ++i) {
    const std::string next = std::to_string(201 + i) + " 0 R";
    text.Object(200 + i, "<< /A " + next + " /B " + next + " >>");
  }
  text.Object(200 + levels, "<< >>");
  return text;
}

TEST(DeepCopyCycles, SharedObjectsAreCopiedOnceThroughTheFunnel) {
  constexpr int kLevels = 40;
  CopyPair pair(Doubling(kLevels));
  ASSERT_EQ(DobDocConnectFunnel(pair.source(), pair.destination()), 0u);
  const int32_t before = pair.DestinationCount();
  DobObject out = DobNullValue();
  ASSERT_EQ(pair.Copy(200, &out, 1), 0u);
  // One copy each of objects 200 to 240: kLevels plus 1.
  EXPECT_EQ(pair.DestinationCount(), before + kLevels + 1);
}

TEST(DeepCopyCycles, BelowAStreamTheConnectedFunnelCopiesEachObjectOnce) {
  // A stream's dictionary naming the doubling chain: 2^40 paths, each object copied once,
  // whether the stream itself goes through the funnel or not (page contents do not).
  PdfText text = Doubling(40);
  // Stream 199 lists the doubling chain under /Chain.
  text.Object(199, "<< /Length 0 /Chain 200 0 R >>\nstream\n\nendstream");
  for (int useFunnel : {0, 1}) {
    SCOPED_TRACE(useFunnel);
    CopyPair pair(text);
    ASSERT_EQ(DobDocConnectFunnel(pair.source(), pair.destination()), 0u);
    const int32_t before = pair.DestinationCount();
    DobObject out = DobNullValue();
    ASSERT_EQ(pair.Copy(199, &out, useFunnel), 0u);
    // 41 chain objects plus the stream: 40 + 2.
    EXPECT_EQ(pair.DestinationCount(), before + 40 + 2);
    // The same stream again: its data is the page's own (a new stream), what it lists is not.
    DobObject again = DobNullValue();
    ASSERT_EQ(pair.Copy(199, &again, useFunnel), 0u);
    // Copying again adds nothing with the funnel flag; without it only the stream is new, since
    // the chain below it is shared through the connected funnel.
    EXPECT_EQ(pair.DestinationCount(), before + 40 + 2 + (useFunnel != 0 ? 0 : 1));
  }
}

TEST(DeepCopyCycles, AnExponentialCopyIsCutAsALimitPassed) {
  // Without a funnel every path is a copy of its own: the copy would be 2^41 objects.
  CopyPair pair(Doubling(40));
  sbtest::ReportCapture reports;
  DobObject out = DobNullValue();
  // With no funnel connected, the copy stops at kErrCopyLimit and is not reported as malformed.
  EXPECT_EQ(pair.Copy(200, &out, 0), kErrCopyLimit);
  EXPECT_TRUE(reports.Reported(kErrCopyLimit));
  EXPECT_FALSE(reports.Reported(kErrMalformedObject));

  // A small doubling is copied in full, one copy per path.
  CopyPair small(Doubling(6));
  const int32_t before = small.DestinationCount();
  ASSERT_EQ(small.Copy(200, &out, 0), 0u);
  // Level i is copied once per path to it, 2^i times: 1+2+4+8+16+32+64 = 127 new objects for
  // levels 0 to 6.
  EXPECT_EQ(small.DestinationCount(), before + 127);
}

}  // namespace copy_test
