// A parse context whose text items are made by hand, at exact positions, so that the
// rectangle-text tests do not depend on the interpreter.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pdflib/content/cp_context.h"
#include "pdflib/content/text_items.h"
#include "pdflib/coord/rect_text.h"
#include "pdflib/memory/mm.h"
#include "pdflib/util/util.h"

namespace coordtest {

class ItemPage {
 public:
  ItemPage() {
    context_ = CPNewParseContext();
    EXPECT_NE(context_, nullptr);
    EXPECT_EQ(MMCreateHeap(&context_->heap, kCPHeapBlockSize, SRC_LINE_FILE, 1), 0u);
    EXPECT_EQ(MMCreateBlockArray(0, 500, sizeof(void*), 0, &context_->markingObjects,
                                 SRC_LINE_FILE),
              0u);
  }
  ~ItemPage() { CPDestroyParseContext(context_); }
  ItemPage(const ItemPage&) = delete;
  ItemPage& operator=(const ItemPage&) = delete;

  // An item of UTF-16 text at (x, y) points: text line matrix moved there, identity CTM.
  CPMarkingObject* Add(const std::u16string& text, double x, double y) {
    std::string bytes;
    for (char16_t unit : text) {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
    }
    return AddBytes(bytes, x, y);
  }
  CPMarkingObject* Add(const std::string& ascii, double x, double y) {
    return Add(std::u16string(ascii.begin(), ascii.end()), x, y);
  }

  // An item of raw text bytes; guard bytes of 0xEE follow its block in the heap.
  CPMarkingObject* AddBytes(const std::string& bytes, double x, double y) {
    CPMarkingObject* item = nullptr;
    EXPECT_EQ(CPNewMarkingObject(&item, CPMarkingKindText, context_), 0u);
    void* block = nullptr;
    const int32_t size = static_cast<int32_t>(bytes.size()) + 4 + kGuardBytes;
    EXPECT_EQ(MMAllocateBlockInHeap(context_->heap, size, &block), 0u);
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    auto* raw = static_cast<unsigned char*>(block);
    std::memcpy(raw, &length, 4);
    std::memcpy(raw + 4, bytes.data(), bytes.size());
    std::memset(raw + 4 + bytes.size(), 0xEE, kGuardBytes);
    item->text = raw;
    SetIdentityMatrix(&item->ctm);
    SetFixedMatrix(&item->state.textLineMatrix, 0x10000, 0, 0, 0x10000, FixedFromDouble(x),
                   FixedFromDouble(y));
    item->state.textMatrix = item->state.textLineMatrix;
    EXPECT_EQ(CPAppendMarkingObject(item, context_), 0u);
    items_.push_back(item);
    return item;
  }

  // The guard bytes behind every item are untouched.
  bool GuardsIntact() const {
    for (const CPMarkingObject* item : items_) {
      const unsigned char* end = CPStringBytes(item->text) + CPStringLength(item->text);
      for (int i = 0; i < kGuardBytes; ++i) {
        if (end[i] != 0xEE) return false;
      }
    }
    return true;
  }

  CPParseContext context() const { return context_; }
  int32_t count() const { return static_cast<int32_t>(items_.size()); }

  ErrorNumber Fill(CPCoordinateRect* records, int32_t recordCount) {
    CPClearCoordinateRectText(records, recordCount);
    return CPFillCoordinateRectText(context_, count(), records, recordCount);
  }

 private:
  static constexpr int kGuardBytes = 4;
  CPParseContext context_ = nullptr;
  std::vector<CPMarkingObject*> items_;
};

}  // namespace coordtest
