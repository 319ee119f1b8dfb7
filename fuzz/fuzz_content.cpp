// Fuzz target of the content interpreter: the input is a page's content stream (one stream, or
// when the first byte is odd an array of three streams cut from it, whose last stream fails to
// read when the first byte's second bit is set too), interpreted against a
// small fixed page: two fonts (a composite one with a ToUnicode CMap, a simple one with a base
// encoding and glyph names, so hex strings are shown both as two-byte and as one-byte codes, and
// codes of both fonts stand for several units), a form
// XObject whose contents are the input again, and an image. Every text item is read back, and
// the three page text writers write the items.
// Nothing may crash, hang or leave tracked memory behind.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pdflib/content/cp_context.h"
#include "pdflib/content/page_text_writers.h"
#include "pdflib/content/text_items.h"
#include "core/error_numbers.h"
#include "pdflib/memory/mm.h"
#include "pdflib/stream/sb.h"

namespace {

const char kCMap[] =
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "3 beginbfchar <0041> <0061> <0042> <00DF> <0043> <00660069> endbfchar\n"
    "2 beginbfrange <0030> <0039> <FF10> <0050> <0052> <D83DDE00> endbfrange\n";

class FuzzSource final : public CPContentSource {
 public:
  FuzzSource(const std::string* input, bool asArray, bool failLast, bool isForm)
      : input_(input), isForm_(isForm), failLast_(failLast) {
    const size_t size = input->size();
    if (asArray) {
      cuts_ = {0, size / 3, 2 * size / 3, size};
    } else {
      cuts_ = {0, size};
    }
  }

  ErrorNumber GetContentsShape(CPContentsShape* shapeOut, int32_t* lengthOut) override {
    *lengthOut = static_cast<int32_t>(cuts_.size() - 1);
    *shapeOut = *lengthOut > 1 ? kCPContentsArray : kCPContentsStream;
    return 0;
  }
  ErrorNumber OpenContentStream(int32_t index) override {
    if (index < 0 || index >= static_cast<int32_t>(cuts_.size() - 1)) return kErrBadParameter;
    open_ = index;
    position_ = cuts_[static_cast<size_t>(index)];
    end_ = cuts_[static_cast<size_t>(index) + 1];
    return 0;
  }
  ErrorNumber ReadContentStream(void* buffer, int32_t* countInOut) override {
    if (failLast_ && open_ == static_cast<int32_t>(cuts_.size()) - 2) {
      *countInOut = 0;
      return kErrZlib;
    }
    const size_t take = std::min(end_ - position_, static_cast<size_t>(*countInOut));
    std::memcpy(buffer, input_->data() + position_, take);
    position_ += take;
    *countInOut = static_cast<int32_t>(take);
    return 0;
  }
  ErrorNumber CloseContentStream() override {
    position_ = end_ = 0;
    return 0;
  }
  void GetPageGeometry(int32_t* rotationOut, DSRect* boxOut) override {
    *rotationOut = 90;
    *boxOut = DSRect{0, 792 << 16, 612 << 16, 0};
  }
  ErrorNumber GetFontCount(int32_t* countOut) override {
    *countOut = isForm_ ? 0 : 2;
    return 0;
  }
  ErrorNumber GetFontEntry(int32_t index, char* nameOut, int* nameOkOut,
                           char* encodingOut) override {
    std::strcpy(nameOut, index == 0 ? "F1" : "F2");
    std::strcpy(encodingOut, index == 0 ? "" : "MacRomanEncoding");
    *nameOkOut = 1;
    return 0;
  }
  ErrorNumber ReadFontToUnicode(int32_t index, unsigned char* buffer, int32_t size,
                                int32_t* countOut) override {
    *countOut = 0;
    if (index != 0) return kErrBadParameter;
    const int32_t length = std::min<int32_t>(size, sizeof kCMap - 1);
    std::memcpy(buffer, kCMap, static_cast<size_t>(length));
    *countOut = length;
    return 0;
  }
  ErrorNumber GetFontIsComposite(int32_t index, int* compositeOut) override {
    *compositeOut = index == 0 ? 1 : 0;
    return 0;
  }
  ErrorNumber ReadFontDifferences(int32_t index, GlyphNameTaker take, void* data) override {
    static const char* const kNames[] = {"fi", "ffi", "germandbls", "u1F600", "uni00660069"};
    if (index != 1) return 0;
    for (int32_t code = 1; code <= 5; ++code) take(data, code, kNames[code - 1]);
    return 0;
  }
  ErrorNumber FindXObject(const char* name, CPXObjectLookup* lookupOut,
                          CPContentSource** formOut, FixedMatrix* matrixOut) override {
    *lookupOut = kCPXObjectBad;
    *formOut = nullptr;
    SetFixedMatrix(matrixOut, 2 << 16, 0, 0, 2 << 16, 10 << 16, 10 << 16);
    if (std::strcmp(name, "Im1") == 0) {
      *lookupOut = kCPXObjectIgnored;
    } else if (std::strcmp(name, "Fm1") == 0) {
      *formOut = new FuzzSource(input_, false, false, true);
      *lookupOut = kCPXObjectForm;
    }
    return 0;
  }

 private:
  const std::string* input_;
  bool isForm_;
  bool failLast_;
  std::vector<size_t> cuts_;
  int32_t open_ = -1;
  size_t position_ = 0;
  size_t end_ = 0;
};

// Reads every unit and position of every item, so that a bad block shows under ASan.
uint32_t ReadItems(CPParseContext context) {
  uint32_t sum = 0;
  int32_t count = 0;
  if (CPGetMarkingObjectCount(context, &count) != 0) return 0;
  for (int32_t i = 0; i < count; ++i) {
    CPMarkingObject* item = nullptr;
    if (CPGetMarkingObject(context, i, &item) != 0 || item == nullptr) continue;
    Fixed x = 0;
    Fixed y = 0;
    CPGetMarkingObjectPosition(item, &x, &y);
    const uint32_t units = CPMarkingObjectTextUnits(item);
    for (uint32_t u = 0; u < units; ++u) sum += CPMarkingObjectTextUnit(item, u);
    sum += static_cast<uint32_t>(x ^ y);
  }
  return sum;
}

// The three page text writers on the items, through a buffered stream to the null device.
void RunWriters(CPParseContext context) {
  PFFile file = nullptr;
  if (PFOpenFile("/dev/null", &file, kPFWrite, 0) != 0) return;
  SBStream stream = nullptr;
  if (SBCreateOutputStream(&stream) != 0) {
    PFCloseFile(file);
    return;
  }
  SBAttachFile(file, stream);
  CPWriteContextTextLines(context, stream);
  CPWriteContextMarkingObjects(context, stream);
  CPDumpContextMarkingObjects(context, stream);
  SBCloseStream(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInitOnce();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const int32_t blocksBefore = MMGetBlockCount();
  const bool asArray = size > 2 && (data[0] & 1) != 0;
  const bool failLast = asArray && (data[0] & 2) != 0;
  CPParseContext context = nullptr;
  if (CPParseSource(new FuzzSource(&input, asArray, failLast, false), nullptr, nullptr,
                    &context) == 0) {
    volatile uint32_t sink = ReadItems(context);
    (void)sink;
    RunWriters(context);
    CPDestroyParseContext(context);
  }
  FuzzAbortOnLeak(blocksBefore);
  return 0;
}
