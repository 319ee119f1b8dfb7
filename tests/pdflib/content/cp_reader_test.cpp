// The character reader: content buffers, refills, arrays of streams, stepping back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdflib/content/cp_context.h"
#include "pdflib/errors/report.h"
#include "tests/support/scopes.h"

namespace cp_reader_test {

// Error reports go to no dialog while a test runs.
using QuietReports = testsupport::SilentModeScope;

// Streams in memory that hand out at most maxRead bytes per read; a read of stream failAt
// fails with 13002.
class ChunkSource final : public CPContentSource {
 public:
  // failAt defaults to -1, which is not an index OpenContentStream accepts.
  ChunkSource(std::vector<std::string> streams, CPContentsShape shape, int32_t maxRead,
              int32_t failAt = -1)
      : streams_(std::move(streams)), shape_(shape), maxRead_(maxRead), failAt_(failAt) {}

  // The stream count is reported for every shape, including kCPContentsNone.
  ErrorNumber GetContentsShape(CPContentsShape* shapeOut, int32_t* lengthOut) override {
    *shapeOut = shape_;
    *lengthOut = static_cast<int32_t>(streams_.size());
    return 0;
  }
  // Refuses indexes outside the list. Each open restarts at byte 0 and is counted in opens, so
  // tests can check how many streams the reader opened.
  ErrorNumber OpenContentStream(int32_t index) override {
    if (index < 0 || index >= static_cast<int32_t>(streams_.size())) return kErrBadParameter;
    open_ = index;
    position_ = 0;
    ++opens;
    return 0;
  }
  // Hands out the smallest of the bytes left, the caller's request and maxRead, and gives 0 at the
  // end of the stream. While the stream named by failAt is open, every read reports 0 bytes and
  // returns kErrZlib.
  ErrorNumber ReadContentStream(void* buffer, int32_t* countInOut) override {
    if (open_ == failAt_) {
      *countInOut = 0;
      return kErrZlib;
    }
    const std::string& data = streams_[static_cast<size_t>(open_)];
    // For example, with maxRead 777 and a request of 16000, a 40000-byte stream is read in pieces
    // of 777 until the last 373 bytes.
    size_t take = std::min({data.size() - position_, static_cast<size_t>(*countInOut),
                            static_cast<size_t>(maxRead_)});
    data.copy(static_cast<char*>(buffer), take, position_);
    position_ += take;
    *countInOut = static_cast<int32_t>(take);
    return 0;
  }
  // closes counts only calls made while a stream is open, so a repeated close is not counted.
  ErrorNumber CloseContentStream() override {
    if (open_ >= 0) ++closes;
    open_ = -1;
    return 0;
  }
  // The stubs below give no geometry, no fonts and no ToUnicode data, and report every XObject
  // lookup as kCPXObjectBad.
  void GetPageGeometry(int32_t* rotationOut, DSRect* boxOut) override {
    *rotationOut = 0;
    *boxOut = DSRect{0, 0, 0, 0};
  }
  ErrorNumber GetFontCount(int32_t* countOut) override {
    *countOut = 0;
    return 0;
  }
  ErrorNumber GetFontEntry(int32_t, char*, int*, char*) override { return kErrBadParameter; }
  ErrorNumber ReadFontToUnicode(int32_t, unsigned char*, int32_t, int32_t* countOut) override {
    *countOut = 0;
    return kErrBadParameter;
  }
  ErrorNumber FindXObject(const char*, CPXObjectLookup* lookupOut, CPContentSource** formOut,
                          FixedMatrix*) override {
    *lookupOut = kCPXObjectBad;
    *formOut = nullptr;
    return 0;
  }

  int opens = 0;
  int closes = 0;

 private:
  std::vector<std::string> streams_;
  CPContentsShape shape_;
  int32_t maxRead_;
  int32_t failAt_;
  int32_t open_ = -1;
  size_t position_ = 0;
};

// A context whose reader is open on a source, destroyed at the end of the scope.
class Reader {
 public:
  // Sets the source and a heap on a new context before CPOpenContents, then keeps its result in
  // openResult for each test to check.
  explicit Reader(ChunkSource* source) : context_(CPNewParseContext()) {
    source_ = source;
    context_->source = source;
    EXPECT_EQ(MMCreateHeap(&context_->heap, kCPHeapBlockSize, SRC_LINE_FILE, 1), 0u);
    openResult = CPOpenContents(context_);
  }
  ~Reader() { CPDestroyParseContext(context_); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  CPParseContext context() const { return context_; }
  ChunkSource* source() const { return source_; }
  // Reads until CPGetChar returns 0, keeping each byte as a char.
  std::string ReadAll() {
    std::string text;
    int ch = 0;
    while (CPGetChar(context_, &ch)) text += static_cast<char>(ch);
    return text;
  }

  ErrorNumber openResult = 0;

 private:
  CPParseContext context_;
  ChunkSource* source_;
};

// Text of n bytes that differ from their neighbours, so a misplaced byte shows.
std::string Pattern(size_t n, char first = 'a') {
  // Cycles through 23 characters starting at first. Because 23 does not divide 16000, the bytes on
  // either side of a buffer boundary differ: byte 16000 is first+15.
  std::string text;
  for (size_t i = 0; i < n; ++i) text += static_cast<char>(first + i % 23);
  return text;
}

TEST(ContentReader, DeliversEveryByteOnceInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> streams;
    CPContentsShape shape;
    int32_t maxRead;
  };
  // The lengths 15999, 16000 and 16001 place the end of the data just before, on and just after
  // the 16000-byte buffer edge.
  const Case cases[] = {
      {"empty stream", {""}, kCPContentsStream, 16000},
      {"one byte", {"x"}, kCPContentsStream, 16000},
      {"one buffer less one", {Pattern(15999)}, kCPContentsStream, 16000},
      {"one buffer", {Pattern(16000)}, kCPContentsStream, 16000},
      {"one buffer and one", {Pattern(16001)}, kCPContentsStream, 16000},
      {"many refills", {Pattern(100000)}, kCPContentsStream, 16000},
      {"short reads", {Pattern(40000)}, kCPContentsStream, 777},
      {"array joined without separator", {"ab", "", "cd", "e"}, kCPContentsArray, 16000},
      {"array across buffers", {Pattern(10000), Pattern(10000, 'A'), Pattern(30000, '0')},
       kCPContentsArray, 16000},
      {"array with short reads", {Pattern(9000), Pattern(20000, 'A'), "z"}, kCPContentsArray,
       1000},
      {"many tiny streams", std::vector<std::string>(5000, "xy"), kCPContentsArray, 16000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* source = new ChunkSource(c.streams, c.shape, c.maxRead);
    Reader reader(source);
    ASSERT_EQ(reader.openResult, 0u);
    std::string expected;
    for (const std::string& stream : c.streams) expected += stream;
    EXPECT_TRUE(reader.ReadAll() == expected);
    // At the end every further call finds nothing.
    int ch = 'q';
    EXPECT_EQ(CPGetChar(reader.context(), &ch), 0);
    // Past the end, CPGetChar returns 0 and also sets the character to 0.
    EXPECT_EQ(ch, 0);
    if (c.shape == kCPContentsArray) {
      // Every stream of the array, including empty ones, is opened exactly once.
      EXPECT_EQ(source->opens, static_cast<int>(c.streams.size()));
    }
  }
}

TEST(ContentReader, StepsBackAcrossTheBufferBoundaryWithoutRefilling) {
  const std::string text = Pattern(40000);
  auto* source = new ChunkSource({text}, kCPContentsStream, 16000);
  Reader reader(source);
  CPParseContext context = reader.context();
  int ch = 0;
  // After 16001 reads, the last byte taken is the first byte of buffer B.
  for (int i = 0; i < 16001; ++i) ASSERT_EQ(CPGetChar(context, &ch), 1);
  EXPECT_EQ(ch, text[16000]);  // the first byte of buffer B
  CPUngetChar(context);
  CPUngetChar(context);  // back into buffer A
  // Three steps back from byte 16001 land on byte 15998, which is still held in buffer A, so the
  // rest is read without a new fill.
  CPUngetChar(context);
  std::string rest;
  while (CPGetChar(context, &ch)) rest += static_cast<char>(ch);
  EXPECT_TRUE(rest == text.substr(15998));
}

TEST(ContentReader, StepBackAtTheStartIsRefusedAndChangesNothing) {
  QuietReports quiet;
  auto* source = new ChunkSource({"abc"}, kCPContentsStream, 16000);
  Reader reader(source);
  // The first-error code is cleared first, so the check sees only the error from this refused step
  // back.
  gFirstErrorCode.store(0);
  CPUngetChar(reader.context());
  EXPECT_EQ(GetFirstErrorCode(), kErrCPBuffering);
  EXPECT_EQ(reader.ReadAll(), "abc");
}

TEST(ContentReader, StepBackNeverEntersABufferThatWasRefilledOrIsEmpty) {
  QuietReports quiet;
  const std::string text = Pattern(40000);
  auto* source = new ChunkSource({text}, kCPContentsStream, 16000);
  Reader reader(source);
  CPParseContext context = reader.context();
  int ch = 0;
  // Buffer A was refilled with bytes 32000...: buffer B holds the bytes before them.
  for (int i = 0; i < 32001; ++i) ASSERT_EQ(CPGetChar(context, &ch), 1);
  CPUngetChar(context);
  CPUngetChar(context);
  ASSERT_EQ(CPGetChar(context, &ch), 1);
  EXPECT_EQ(ch, text[31999]);
  // Back at the start of buffer B: buffer A now holds later bytes, so no step back.
  for (int i = 0; i < 16000; ++i) CPUngetChar(context);
  gFirstErrorCode.store(0);
  CPUngetChar(context);
  // Stepping back once more would enter buffer A, which now holds later bytes. It is refused, and
  // the next read still gives byte 16000.
  EXPECT_EQ(GetFirstErrorCode(), kErrCPBuffering);
  ASSERT_EQ(CPGetChar(context, &ch), 1);
  EXPECT_EQ(ch, text[16000]);
}

TEST(ContentReader, NullContextTakesNoCharacter) {
  QuietReports quiet;
  int ch = 'q';
  EXPECT_EQ(CPGetChar(nullptr, &ch), 0);
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(CPGetCharNoEOL(nullptr, &ch), 0);
  CPUngetChar(nullptr);  // nothing happens
}

TEST(ContentReader, NoEOLHandsOutWhiteSpaceAsZero) {
  // The input holds CR, LF, a space, a tab, a form feed and a NUL. All but the form feed are
  // handed out as 0.
  auto* source = new ChunkSource({std::string("a\rb\nc d\te\f\0g", 12)}, kCPContentsStream, 16000);
  Reader reader(source);
  std::vector<int> got;
  int ch = 0;
  while (CPGetCharNoEOL(reader.context(), &ch)) got.push_back(ch);
  EXPECT_EQ(got, (std::vector<int>{'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', '\f', 0, 'g'}));
}

TEST(ContentReader, NullCharacterPointerSkips) {
  auto* source = new ChunkSource({"xyz"}, kCPContentsStream, 16000);
  Reader reader(source);
  // A null character pointer still consumes the byte: the next read starts at y.
  EXPECT_EQ(CPGetChar(reader.context(), nullptr), 1);
  EXPECT_EQ(reader.ReadAll(), "yz");
}

TEST(ContentReader, ContentsShapes) {
  QuietReports quiet;
  {
    auto* source = new ChunkSource({}, kCPContentsArray, 16000);
    Reader reader(source);
    // An array with no streams fails to open with kErrContentsEmpty.
    EXPECT_EQ(reader.openResult, kErrContentsEmpty);
  }
  {
    auto* source = new ChunkSource({"BT"}, kCPContentsNone, 16000);
    Reader reader(source);
    EXPECT_EQ(reader.openResult, 0u);
    // With no contents, the open succeeds and marks the context. Nothing is read, and the stream
    // is never opened.
    EXPECT_EQ(reader.context()->noContents, 1);
    EXPECT_EQ(reader.ReadAll(), "");
    EXPECT_EQ(source->opens, 0);
  }
}

TEST(ContentReader, FailedRefillEndsTheContentsThere) {
  QuietReports quiet;
  // The second stream fails while the second buffer is filled: the bytes of stream 0 before it
  // are still delivered, and the contents end where the failing stream begins.
  auto* source = new ChunkSource({Pattern(20000), "more", "never"}, kCPContentsArray, 16000, 1);
  Reader reader(source);
  ASSERT_EQ(reader.openResult, 0u);
  EXPECT_TRUE(reader.ReadAll() == Pattern(20000));
  int ch = 0;
  EXPECT_EQ(CPGetChar(reader.context(), &ch), 0);
}

TEST(ContentReader, FillArgumentsAreChecked) {
  QuietReports quiet;
  int32_t count = 5;
  unsigned char buffer[4];
  EXPECT_EQ(FillBufferFromContentsStream(nullptr, buffer, &count), kErrNullParameter);
  // Even a null context resets the count to 0 before the call is refused.
  EXPECT_EQ(count, 0);
  auto* source = new ChunkSource({"abc"}, kCPContentsStream, 16000);
  Reader reader(source);
  EXPECT_EQ(FillBufferFromContentsStream(reader.context(), nullptr, &count), kErrNullParameter);
  EXPECT_EQ(FillBufferFromContentsStream(reader.context(), buffer, nullptr), kErrNullParameter);
}

}  // namespace cp_reader_test
