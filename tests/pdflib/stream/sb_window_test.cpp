// Window streams: the data of one stream object, as long as its /Length says.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/pdflib/object/pdf_fixture.h"

namespace sb_window_test {

using dobtest::OpenedPdf;
using dobtest::PdfBuilder;
using sbtest::ReportCapture;

// The 20 bytes every stream in these tests covers; the first 7 are what object 3's indirect
// /Length allows.
const std::string kData = "0123456789ABCDEFGHIJ";

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Object 1 is a stream with a direct /Length of 20, object 2 the integer 7, and object 3 a
    // stream whose /Length refers to object 2, so it holds 7 bytes.
    builder_.Object(1, "<< /Length 20 >>\nstream\n" + kData + "\nendstream");
    builder_.Object(2, "7");
    builder_.Object(3, "<< /Length 2 0 R >>\nstream\n" + kData.substr(0, 7) + "\nendstream");
    pdf_ = std::make_unique<OpenedPdf>(builder_, 4);
    ASSERT_TRUE(pdf_->ready());
    // The data of object 1 starts after "stream" and its line end.
    DobObject* parsed = nullptr;
    DobObject ref = pdf_->Ref(1);
    ASSERT_EQ(DobResolve(&ref, &parsed, pdf_->heap(), pdf_->document()), 0u);
    // dataOffset_ becomes the offset of object 1's data in the document's stream, which
    // StreamWithLength reuses to build new stream objects over the same bytes.
    ASSERT_EQ(DobGetStreamDirect(parsed, nullptr, nullptr, &dataOffset_), 0u);
  }

  // A stream object over kData whose /Length is the given value (none when type is 0).
  DobObject StreamWithLength(uint32_t type, uintptr_t word) {
    DobObject dictionary = DobNullValue();
    EXPECT_EQ(DobInitDict(&dictionary, 2, pdf_->heap(), pdf_->document()), 0u);
    // A type of 0 leaves the dictionary, made with room for 2 entries, without any /Length.
    if (type != 0) {
      EXPECT_EQ(DobDictPutDirect(&dictionary, pdf_->Atom("Length"), type, word, pdf_->heap()), 0u);
    }
    DobObject stream = DobNullValue();
    // The stream object points into pdf_->stream() at dataOffset_, so every window opened on it
    // reads kData from the document's file.
    EXPECT_EQ(DobInitStream(&stream, &dictionary, pdf_->stream(), dataOffset_, pdf_->heap(),
                            pdf_->document()),
              0u);
    return stream;
  }

  // Reads the window in requests of size until it gives 0 bytes; the counts and the bytes.
  static std::vector<int32_t> ReadAll(SBStream window, int32_t size, std::string* bytes) {
    std::vector<int32_t> counts;
    // The guard caps the loop at 100 reads, so a window that never returns 0 bytes ends the test
    // instead of hanging it.
    for (int guard = 0; guard < 100; ++guard) {
      std::vector<char> buffer(static_cast<size_t>(size));
      int32_t count = size;
      EXPECT_EQ(SBRead(window, buffer.data(), &count), 0u);
      counts.push_back(count);
      bytes->append(buffer.data(), static_cast<size_t>(count));
      // The zero count that ends the loop is kept as the last entry of counts.
      if (count == 0) break;
    }
    return counts;
  }

  ReportCapture reports_;
  PdfBuilder builder_;
  std::unique_ptr<OpenedPdf> pdf_;
  int64_t dataOffset_ = 0;
};

TEST_F(WindowTest, LengthDecidesWhatIsRead) {
  struct Case {
    const char* name;
    uint32_t type;
    uintptr_t word;
    std::vector<int32_t> counts;
  };
  // Only an integer, direct or through a reference, opens data. Length 10 read in 8s gives 8, 2
  // and then 0. A negative value, a real 10 (10 << 16 in Fixed form), a name or no /Length at all
  // each give an empty window. The reference to object 2 gives 7.
  const Case cases[] = {
      {"Length 10 in reads of 8", DobInt, 10, {8, 2, 0}},
      {"Length 0", DobInt, 0, {0}},
      {"negative Length", DobInt, static_cast<uint32_t>(-5), {0}},
      {"real Length", DobFixed, 10u << 16, {0}},
      {"name as Length", DobName, 1, {0}},
      {"no Length", 0, 0, {0}},
      {"Length through a reference", DobRef, 2, {7, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DobObject object = StreamWithLength(c.type, c.word);
    SBStream window = nullptr;
    ASSERT_EQ(SBOpenStreamObject(pdf_->document(), &window, &object, pdf_->heap()), 0u);
    std::string bytes;
    EXPECT_EQ(ReadAll(window, 8, &bytes), c.counts);
    int32_t total = 0;
    // The bytes must be the first total bytes of kData, e.g. 8 + 2 + 0 = 10.
    for (int32_t n : c.counts) total += n;
    EXPECT_EQ(bytes, kData.substr(0, static_cast<size_t>(total)));
    EXPECT_EQ(SBCloseStream(window), 0u);
  }
}

TEST_F(WindowTest, ParsedStreamWithIndirectLength) {
  // Object 3 is opened by reference, so the window must resolve both the object and its /Length,
  // 7.
  DobObject ref = pdf_->Ref(3);
  SBStream window = nullptr;
  ASSERT_EQ(SBOpenStreamObject(pdf_->document(), &window, &ref, pdf_->heap()), 0u);
  std::string bytes;
  EXPECT_EQ(ReadAll(window, 100, &bytes), (std::vector<int32_t>{7, 0}));
  EXPECT_EQ(bytes, "0123456");
  unsigned char c = 'x';
  EXPECT_EQ(SBGetChar(window, &c), 0u);  // the end of a window is no error
  EXPECT_EQ(c, 0);
  EXPECT_EQ(SBCloseStream(window), 0u);
}

TEST_F(WindowTest, TwoWindowsOnOneParentAndTheParentLivesOn) {
  DobObject first = StreamWithLength(DobInt, 20);
  DobObject second = StreamWithLength(DobInt, 20);
  SBStream a = nullptr;
  SBStream b = nullptr;
  ASSERT_EQ(SBOpenStreamObject(pdf_->document(), &a, &first, pdf_->heap()), 0u);
  ASSERT_EQ(SBOpenStreamObject(pdf_->document(), &b, &second, pdf_->heap()), 0u);
  std::string fromA;
  std::string fromB;
  // a reads all 20 bytes while b reads one byte on every even step, 10 in all. The windows share a
  // parent stream, but each must keep its own position.
  for (int i = 0; i < 20; ++i) {
    unsigned char c = 0;
    ASSERT_EQ(SBGetChar(a, &c), 0u);
    fromA += static_cast<char>(c);
    if (i % 2 == 0) {
      ASSERT_EQ(SBGetChar(b, &c), 0u);
      fromB += static_cast<char>(c);
    }
  }
  EXPECT_EQ(fromA, kData);
  EXPECT_EQ(fromB, kData.substr(0, 10));
  int64_t position = 0;
  ASSERT_EQ(SBGetPos(b, &position), 0u);
  // Window positions are given in the parent's offsets, so b's ten bytes put it at dataOffset_ +
  // 10.
  EXPECT_EQ(position, dataOffset_ + 10);
  EXPECT_EQ(SBCloseStream(a), 0u);
  EXPECT_EQ(SBCloseStream(b), 0u);
  // After both windows close, the parent is still open and readable from its start. The 8-byte
  // buffer takes the first seven header characters and the terminating zero.
  ASSERT_EQ(SBSeek(pdf_->stream(), 0, 1), 0u);
  char header[8] = {};
  EXPECT_EQ(SBReadLine(pdf_->stream(), header, sizeof header), 0u);
  EXPECT_STREQ(header, "%PDF-1.");
}

TEST_F(WindowTest, LengthBeyondTheFileEndsInAnErrorNotALoop) {
  int64_t size = 0;
  ASSERT_EQ(SBGetSize(pdf_->stream(), &size), 0u);
  DobObject dictionary = DobNullValue();
  ASSERT_EQ(DobInitDict(&dictionary, 1, pdf_->heap(), pdf_->document()), 0u);
  ASSERT_EQ(DobDictPutDirect(&dictionary, pdf_->Atom("Length"), DobInt, 1000, pdf_->heap()), 0u);
  DobObject object = DobNullValue();
  // The window starts 3 bytes before the end of the file with a /Length of 1000, so only 3 of its
  // bytes exist.
  ASSERT_EQ(DobInitStream(&object, &dictionary, pdf_->stream(), size - 3, pdf_->heap(),
                          pdf_->document()),
            0u);
  SBStream window = nullptr;
  ASSERT_EQ(SBOpenStreamObject(pdf_->document(), &window, &object, pdf_->heap()), 0u);
  char buffer[64];
  int32_t count = 64;
  // The first read returns the 3 bytes that exist. The next must report kErrEofBeforeData rather
  // than a zero count that would keep a caller looping.
  ASSERT_EQ(SBRead(window, buffer, &count), 0u);
  EXPECT_EQ(count, 3);
  count = 64;
  EXPECT_EQ(SBRead(window, buffer, &count), kErrEofBeforeData);
  // The line reader stops at the end of a window too.
  EXPECT_EQ(SBReadLine(window, buffer, sizeof buffer), kErrEndOfFile);
  EXPECT_EQ(SBCloseStream(window), 0u);
}

TEST_F(WindowTest, MemoryStreamsNeverReadPastTheirData) {
  const char data[] = "memory bytes";
  struct Case {
    int32_t length;
    int32_t memoryLength;
    std::string expected;
  };
  // The smaller of /Length and the memory length decides. 12 and 12 give all 12 bytes, 6 and 12
  // give 6, and 500 and 6 give only the 6 bytes of memory.
  const Case cases[] = {{12, 12, "memory bytes"}, {6, 12, "memory"}, {500, 6, "memory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    DobObject dictionary = DobNullValue();
    ASSERT_EQ(DobInitDict(&dictionary, 1, pdf_->heap(), pdf_->document()), 0u);
    ASSERT_EQ(DobDictPutDirect(&dictionary, pdf_->Atom("Length"), DobInt,
                               static_cast<uint32_t>(c.length), pdf_->heap()),
              0u);
    DobObject object = DobNullValue();
    ASSERT_EQ(DobInitMemoryStream(&object, &dictionary, data, c.memoryLength, pdf_->heap(),
                                  pdf_->document()),
              0u);
    SBStream window = nullptr;
    ASSERT_EQ(SBOpenStreamObject(pdf_->document(), &window, &object, pdf_->heap()), 0u);
    std::string bytes;
    ReadAll(window, 5, &bytes);
    EXPECT_EQ(bytes, c.expected);
    EXPECT_EQ(SBCloseStream(window), 0u);
  }
}

TEST_F(WindowTest, OnlyStreamsOpen) {
  DobObject number = DobNullValue();
  DobInitInt(&number, 3);
  SBStream window = nullptr;
  // A direct integer and a reference to object 2, which resolves to the integer 7, are both
  // refused with kErrStreamExpected. A null out-pointer gives kErrNullParameter, and window is
  // never set.
  EXPECT_EQ(SBOpenStreamObject(pdf_->document(), &window, &number, pdf_->heap()),
            kErrStreamExpected);
  DobObject ref = pdf_->Ref(2);
  EXPECT_EQ(SBOpenStreamObject(pdf_->document(), &window, &ref, pdf_->heap()), kErrStreamExpected);
  EXPECT_EQ(SBOpenStreamObject(pdf_->document(), nullptr, &ref, pdf_->heap()), kErrNullParameter);
  EXPECT_EQ(window, nullptr);
}

}  // namespace sb_window_test
