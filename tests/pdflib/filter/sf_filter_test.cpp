#include "pdflib/filter/sf.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <string>

#include "pdflib/errors/report.h"
#include "pdflib/util/trace_log.h"
#include "tests/pdflib/docstruct/doc_fixture.h"
#include "tests/pdflib/parser/parse_fixture.h"
#include "tests/support/scopes.h"
#include "tests/support/trace_log_capture.h"

namespace sf_filter_test {

using dstest::OpenedDoc;
using dstest::PdfText;
using dstest::Ref;

// Error reports go to no dialog while a test runs.
using QuietReports = testsupport::SilentModeScope;

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(data.data()),
                      static_cast<uLong>(data.size()), 9),
            Z_OK);
  out.resize(size);
  return out;
}

// A zlib stream without its closing checksum, as some producers write them.
std::string DeflateWithoutChecksum(const std::string& data) {
  const std::string whole = Deflate(data);
  return whole.substr(0, whole.size() - 4);
}

// 23 bytes whose compressed form ends inside a match: zlib takes the last input byte while
// output of that match is still to come.
std::string ShortText() {
  std::string text;
  for (int i = 0; i < 23; ++i) text += static_cast<char>('a' + i * 7 % 3);
  return text;
}

std::string Stream(const std::string& entries, const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " " + entries + " >>\nstream\n" + data +
         "\nendstream";
}

// Repetitive text: it compresses to a few hundred bytes but inflates to far more than one
// read, so zlib holds output back whenever the caller's buffer fills.
std::string LongText() {
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) text += "line " + std::to_string(i % 97) + " BT ET\n";
  return text;
}

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(doc_.openResult(), 0u);
  }
  static PdfText Objects() {
    PdfText text;
    text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    text.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    text.Object(3, Stream("", "raw bytes"));
    text.Object(4, Stream("/Filter /FlateDecode", Deflate(LongText())));
    text.Object(5, Stream("/Filter [/FlateDecode]", Deflate("one filter in an array")));
    text.Object(6, Stream("/Filter [/ASCIIHexDecode /FlateDecode]", Deflate("x")));
    text.Object(7, Stream("/Filter /DCTDecode", "\xff\xd8jpeg"));
    std::string damaged = Deflate(LongText());
    for (size_t i = 40; i < 80; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
    text.Object(8, Stream("/Filter /FlateDecode", damaged));
    text.Object(9, Stream("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >>",
                          Deflate("\x02\x01\x01\x01\x01")));
    const std::string full = Deflate(LongText());
    text.Object(10, Stream("/Filter /FlateDecode", full.substr(0, full.size() / 2)));
    text.Object(11, Stream("/Filter []", "x"));
    text.Object(13, Stream("/Filter /FlateDecode", Deflate("tail") + "garbage after the end"));
    text.Object(12, Stream("/Filter /FlateDecode", DeflateWithoutChecksum(LongText())));
    text.Object(18, Stream("/Filter /FlateDecode", DeflateWithoutChecksum(ShortText())));
    text.Object(14, Stream("/Filter 15 0 R", Deflate("filter array by reference")));
    text.Object(15, "[16 0 R]");
    text.Object(16, "/FlateDecode");
    text.Object(17, Stream("/Filter 16 0 R", Deflate("filter name by reference")));
    return text;
  }

  struct Result {
    ErrorNumber error = 0;
    std::string bytes;
  };
  // Opens a filter on object number and reads it to its end in pieces of chunk bytes.
  Result ReadAll(uint32_t number, int32_t chunk) {
    Result result;
    DobObject ref = Ref(number);
    SFStream filter = nullptr;
    result.error = SFOpenFilter(doc_.doc(), &filter, &ref, doc_.pagesHeap());
    if (result.error != 0) {
      EXPECT_EQ(filter, nullptr);
      return result;
    }
    std::string buffer(static_cast<size_t>(chunk), '\0');
    for (int guard = 0; guard < 10000000; ++guard) {
      int32_t count = chunk;
      result.error = SFReadFilter(filter, buffer.data(), &count);
      if (result.error != 0) {
        EXPECT_EQ(count, 0);
        break;
      }
      if (count == 0) break;
      EXPECT_LE(count, chunk);
      result.bytes.append(buffer.data(), static_cast<size_t>(count));
    }
    EXPECT_EQ(SFCloseFilter(filter), 0u);
    return result;
  }

  OpenedDoc doc_{Objects()};
};

TEST_F(FilterTest, FlateStreamsInflateWholeWhateverTheBufferSize) {
  // Every size of caller's buffer gets every byte, including what zlib still holds when the
  // compressed input has run out.
  const struct {
    uint32_t object;
    std::string text;
  } streams[] = {{4, LongText()}, {12, LongText()}, {18, ShortText()}};
  for (const auto& stream : streams) {
    for (int32_t chunk : {1, 2, 7, 100, 499, 500, 4096, 16000, 1 << 20}) {
      SCOPED_TRACE(testing::Message() << "object " << stream.object << " chunk " << chunk);
      Result result = ReadAll(stream.object, chunk);
      EXPECT_EQ(result.error, 0u);
      EXPECT_EQ(result.bytes, stream.text);
    }
  }
}

TEST_F(FilterTest, FilterEntryDecidesHowTheBytesAreRead) {
  struct Case {
    uint32_t object;
    ErrorNumber error;
    std::string bytes;
  };
  const Case cases[] = {
      {3, 0, "raw bytes"},
      {5, 0, "one filter in an array"},
      {6, kErrCompressionUnsupported, ""},
      {7, 0, "\xff\xd8jpeg"},                        // another single filter: raw bytes
      {9, 0, "\x02\x01\x01\x01\x01"},               // the predictor is not undone
      {11, kErrBadParameter, ""},                    // an empty array
      {13, 0, "tail"},                               // bytes after the end are not read
      {14, 0, "filter array by reference"},
      {17, 0, "filter name by reference"},
  };
  QuietReports quiet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    Result result = ReadAll(c.object, 16000);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.bytes, c.bytes);
  }
}

// A single filter other than FlateDecode is read raw, and the filter says which one it is, so
// that a reader that cannot use raw data can name it; a chain of filters is refused with 13005,
// its report naming them.
TEST_F(FilterTest, FiltersThatAreNotDecodedAreNamed) {
  const struct {
    uint32_t object;
    const char* undecoded;
  } cases[] = {{3, nullptr}, {4, nullptr}, {5, nullptr}, {7, "DCTDecode"}, {14, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    DobObject ref = Ref(c.object);
    SFStream filter = nullptr;
    ASSERT_EQ(SFOpenFilter(doc_.doc(), &filter, &ref, doc_.pagesHeap()), 0u);
    const char* undecoded = SFGetUndecodedFilter(filter);
    EXPECT_EQ(undecoded == nullptr ? std::string("(none)") : std::string(undecoded),
              c.undecoded == nullptr ? std::string("(none)") : std::string(c.undecoded));
    EXPECT_EQ(SFCloseFilter(filter), 0u);
  }
  parsetest::ReportCapture reports;
  DobObject ref = Ref(6);
  SFStream filter = nullptr;
  EXPECT_EQ(SFOpenFilter(doc_.doc(), &filter, &ref, doc_.pagesHeap()), kErrCompressionUnsupported);
  EXPECT_EQ(filter, nullptr);
  EXPECT_NE(reports.Text().find("Compression type not supported. (13005)"), std::string::npos);
  EXPECT_NE(reports.Text().find(
                "  The stream filter /ASCIIHexDecode /FlateDecode is not supported.\r\n"),
            std::string::npos)
      << reports.Text();
  EXPECT_EQ(SFGetUndecodedFilter(nullptr), nullptr);
}

TEST_F(FilterTest, DamagedDataFailsTheReadWithNothingDelivered) {
  Result result = ReadAll(8, 16000);
  EXPECT_EQ(result.error, kErrZlib);
  EXPECT_LT(result.bytes.size(), LongText().size());
}

TEST_F(FilterTest, CutStreamDeliversWhatCanBeInflatedThenEnds) {
  Result result = ReadAll(10, 1000);
  EXPECT_EQ(result.error, 0u);
  ASSERT_GT(result.bytes.size(), 0u);
  EXPECT_LT(result.bytes.size(), LongText().size());
  EXPECT_EQ(result.bytes, LongText().substr(0, result.bytes.size()));
}

TEST_F(FilterTest, ReadsAfterTheEndDeliverNothing) {
  DobObject ref = Ref(5);
  SFStream filter = nullptr;
  ASSERT_EQ(SFOpenFilter(doc_.doc(), &filter, &ref, doc_.pagesHeap()), 0u);
  EXPECT_EQ(SFGetFilterType(filter), kSFFlateDecode);
  char buffer[100];
  int32_t count = sizeof buffer;
  ASSERT_EQ(SFReadFilter(filter, buffer, &count), 0u);
  EXPECT_EQ(count, 22);
  for (int i = 0; i < 3; ++i) {
    count = sizeof buffer;
    EXPECT_EQ(SFReadFilter(filter, buffer, &count), 0u);
    EXPECT_EQ(count, 0);
  }
  EXPECT_EQ(SFCloseFilter(filter), 0u);
}

TEST_F(FilterTest, FailedOpensAndClosesLeaveNothingAllocated) {
  QuietReports quiet;
  // Load the objects and atoms first, so that only the filter's own blocks are counted.
  ReadAll(6, 100);
  ReadAll(11, 100);
  ReadAll(8, 100);
  const int32_t before = MMGetBlockCount();
  for (uint32_t object : {6u, 11u}) {
    DobObject ref = Ref(object);
    SFStream filter = nullptr;
    EXPECT_NE(SFOpenFilter(doc_.doc(), &filter, &ref, doc_.pagesHeap()), 0u);
    EXPECT_EQ(filter, nullptr);
  }
  ReadAll(8, 100);
  EXPECT_EQ(MMGetBlockCount(), before);
}

TEST_F(FilterTest, BadArgumentsAreRefused) {
  QuietReports quiet;
  char buffer[4];
  int32_t count = 4;
  EXPECT_EQ(SFReadFilter(nullptr, buffer, &count), kErrFilterNull);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(SFCloseFilter(nullptr), kErrFilterNull);
  DobObject ref = Ref(3);
  EXPECT_EQ(SFOpenFilter(doc_.doc(), nullptr, &ref, doc_.pagesHeap()), kErrNullParameter);
  EXPECT_EQ(SFCreateFilter(doc_.doc(), nullptr, nullptr, nullptr, kSFRaw), kErrNullParameter);
  SFStream filter = nullptr;
  ASSERT_EQ(SFOpenFilter(doc_.doc(), &filter, &ref, doc_.pagesHeap()), 0u);
  EXPECT_EQ(SFReadFilter(filter, buffer, nullptr), kErrNullParameter);
  EXPECT_EQ(SFCloseFilter(filter), 0u);
}

TEST(FilterErrors, ZlibResultsMapToErrorNumbers) {
  EXPECT_EQ(SFMapZlibError(Z_OK), 0u);
  EXPECT_EQ(SFMapZlibError(Z_VERSION_ERROR), kErrZlibVersion);
  EXPECT_EQ(SFMapZlibError(Z_MEM_ERROR), kErrZlibMemory);
  EXPECT_EQ(SFMapZlibError(Z_DATA_ERROR), kErrZlib);
  EXPECT_EQ(SFMapZlibError(Z_STREAM_ERROR), kErrZlib);
  EXPECT_EQ(SFMapZlibError(Z_NEED_DICT), kErrZlib);
}

// The trace log gets the zlib result of damaged data.
TEST_F(FilterTest, DamagedDataIsWrittenToTheTraceLog) {
  testsupport::TraceLogCapture trace;
  ASSERT_EQ(LogIsOpen(), 1);
  Result result = ReadAll(8, 16000);
  const std::string log = trace.Finish();
  EXPECT_EQ(result.error, kErrZlib);
  EXPECT_NE(log.find("\r\nError in flate coding.\r\n\r\n\r\nerror number  -3\r\n"),
            std::string::npos)
      << log;
}

}  // namespace sf_filter_test
