// Fuzz target of the coordinate-file reader, the text in rectangles and the rule evaluation: the
// input is read as a coordinate file into exactly as many records as the maximum allows; a page
// is made of one text item per record (its parameter, placed at the record's left and top
// corner) and the rectangles' texts are gathered from it; the records are evaluated on that page
// and on a second one where each record's found text is its parameter reversed; the extracted-text
// writer (both widths) then writes its start and end lines of each page. Nothing may
// crash, hang, write past a buffer or leave tracked memory behind. The list-file option is left
// off: it would open whatever path the input names.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pdflib/content/cp_context.h"
#include "pdflib/content/text_items.h"
#include "pdflib/coord/coord_rect.h"
#include "pdflib/coord/rect_text.h"
#include "engine/split/extracted_text.h"
#include "fuzz/fuzz_support.h"
#include "pdflib/coord/rule_eval.h"
#include "pdflib/memory/mm.h"
#include "pdflib/stream/sb.h"

namespace {

// Smaller than the split's 300, so that the limit is reached often.
constexpr int32_t kMaximum = 40;

const std::string& InputPath() {
  static const std::string path = FuzzMakeTempFile("fuzz_coordinates");
  return path;
}

void SetFound(CPCoordinateRect* record, bool reversed, int32_t found) {
  size_t length = 0;
  while (length < kCPRectTextUnits - 1 && record->parameter[length] != u'\0') ++length;
  std::copy(record->parameter, record->parameter + length, record->foundText);
  if (reversed) std::reverse(record->foundText, record->foundText + length);
  record->foundText[length] = u'\0';
  record->foundLength = static_cast<int32_t>(length * 2);
  record->found = found;
}

// One item per record: its parameter at the record's left and top corner.
void AddItem(CPParseContext context, const CPCoordinateRect& record) {
  size_t length = 0;
  while (length < kCPRectTextUnits - 1 && record.parameter[length] != u'\0') ++length;
  CPMarkingObject* item = nullptr;
  void* block = nullptr;
  if (CPNewMarkingObject(&item, CPMarkingKindText, context) != 0 || item == nullptr) return;
  if (MMAllocateBlockInHeap(context->heap, static_cast<int32_t>(length * 2 + 4), &block) != 0) {
    return;
  }
  auto* bytes = static_cast<unsigned char*>(block);
  const uint32_t byteLength = static_cast<uint32_t>(length * 2);
  std::memcpy(bytes, &byteLength, 4);
  for (size_t i = 0; i < length; ++i) {
    bytes[4 + 2 * i] = static_cast<unsigned char>(record.parameter[i] & 0xFF);
    bytes[5 + 2 * i] = static_cast<unsigned char>(record.parameter[i] >> 8);
  }
  item->text = bytes;
  SetIdentityMatrix(&item->ctm);
  SetFixedMatrix(&item->state.textLineMatrix, 0x10000, 0, 0, 0x10000, record.left, record.top);
  CPAppendMarkingObject(item, context);
}

void GatherFromItems(std::vector<CPCoordinateRect>* records, int32_t count) {
  CPParseContext context = CPNewParseContext();
  if (context == nullptr) return;
  if (MMCreateHeap(&context->heap, kCPHeapBlockSize, SRC_LINE_FILE, 1) == 0 &&
      MMCreateBlockArray(0, 500, sizeof(void*), 0, &context->markingObjects, SRC_LINE_FILE) ==
          0) {
    for (int32_t i = 0; i < count; ++i) AddItem(context, (*records)[i]);
    int32_t items = 0;
    CPGetMarkingObjectCount(context, &items);
    CPClearCoordinateRectText(records->data(), count);
    CPFillCoordinateRectText(context, items, records->data(), count);
  }
  CPDestroyParseContext(context);
}

// The extracted-text lines of the page, written to /dev/null through a buffered stream.
void WriteText(const std::vector<CPCoordinateRect>& records, int32_t count) {
  PFFile file = nullptr;
  if (PFOpenFile("/dev/null", &file, kPFWrite, 0) != 0) return;
  CoordinateTextFile text{nullptr, 0};
  if (SBCreateOutputStream(&text.stream) != 0) {
    PFCloseFile(file);
    return;
  }
  SBAttachFile(file, text.stream);
  for (const int32_t event : {CoordinateTextEventStart, CoordinateTextEventEnd}) {
    SplitByCoordinateFileWriteText(event, records.data(), count, &text, u"name.pdf", 3);
    SplitByCoordinateFileWriteTextNarrow(event, records.data(), count, &text, "name.pdf", 3);
  }
  SBCloseStream(text.stream);
}

void Evaluate(std::vector<CPCoordinateRect>* records, int32_t count) {
  static CPInfoSlot info[kCPInfoSlots];
  int32_t infoCount = 0;
  for (int page = 0; page < 2; ++page) {
    if (page == 0) {
      GatherFromItems(records, count);
    } else {
      for (int32_t i = 0; i < count; ++i) SetFound(&(*records)[i], true, i % 2);
    }
    uint32_t include = 1, exclude = 0, change = 0, containment = 0;
    char16_t name[kCPNameUnits] = {};
    CPEvaluateCoordinateRects(records->data(), count, &include, &exclude, &change, &containment,
                              name, info, &infoCount);
    WriteText(*records, count);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInitOnce();
  const int32_t blocksBefore = MMGetBlockCount();
  SBStream stream = FuzzStreamOfInput(InputPath(), data, size);
  if (stream == nullptr) return 0;
  // Exactly kMaximum records: a write past the maximum shows as a heap overflow. The reader
  // prepares every record it fills, so the array is reused from run to run.
  static std::vector<CPCoordinateRect> records(kMaximum);
  int32_t count = 0;
  int32_t includeAll = 0, skipHeader = 0;
  char16_t extractName[kCPNameUnits] = {};
  CPReadCoordinateFile(stream, records.data(), &count, kMaximum, extractName, nullptr,
                       &includeAll, &skipHeader, nullptr);
  SBCloseStream(stream);
  if (count < 0 || count > kMaximum) std::abort();
  Evaluate(&records, count);
  FuzzAbortOnLeak(blocksBefore);
  return 0;
}
