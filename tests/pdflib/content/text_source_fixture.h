// A content source held in memory: content streams, fonts with their CMaps, and XObjects, so
// that tests run the interpreter on exactly the bytes they name. Also reads a parsed context's
// text items back as plain values.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdflib/content/cp_context.h"
#include "pdflib/content/cp_source.h"
#include "pdflib/content/text_items.h"
#include "pdflib/errors/report.h"
#include "tests/support/scopes.h"

namespace cptest {

// One font entry of the shared resources, read by index through MemorySource's font methods.
// Setting nameFits false makes GetFontEntry report the name as unusable, entryFails makes it fail
// with kErrBadParameter, and hasCMap false makes ReadFontToUnicode fail.
struct MemoryFont {
  std::string name;
  std::string encoding;
  std::string cmap;
  bool hasCMap = false;
  bool nameFits = true;
  bool entryFails = false;
  bool composite = false;  // a Type0 font: two-byte codes
  std::vector<std::pair<int32_t, std::string>> differences;  // code and glyph name, in order
};

// FindXObject reports an entry with isForm false as kCPXObjectIgnored. The matrix defaults to the
// identity in 16.16 units.
struct MemoryXObject {
  bool isForm = true;
  std::string contents;
  FixedMatrix matrix{0x10000, 0, 0, 0x10000, 0, 0};
};

// Shared by a page source and the form sources it hands out.
struct MemoryResources {
  // GetPageGeometry hands this to the parser, so a test sets it before Parse to get a rotated
  // starting CTM.
  int32_t rotation = 0;
  // The 612 by 792 point box, in 16.16 units.
  DSRect mediaBox{0, 792 * 0x10000, 612 * 0x10000, 0};
  std::vector<MemoryFont> fonts;
  std::map<std::string, MemoryXObject> xobjects;
  // Counts every FindXObject call, whether or not the name is found.
  int findCalls = 0;
  // Called whenever a form's content stream is opened (to start another parse meanwhile).
  std::function<void()> onFormOpened;
};

// Serves the contents and resources of one page or form. Forms it creates get the same
// MemoryResources through the shared_ptr, so fonts, xobjects, findCalls and onFormOpened are
// common to the page and all its forms.
class MemorySource final : public CPContentSource {
 public:
  MemorySource(std::shared_ptr<MemoryResources> resources, std::vector<std::string> streams,
               bool isArray, bool isForm)
      : resources_(std::move(resources)),
        streams_(std::move(streams)),
        isArray_(isArray),
        isForm_(isForm) {}

  // Only an array source reports a length, which is the stream count even when that is zero. A
  // non-array source with no stream reads as having no contents.
  ErrorNumber GetContentsShape(CPContentsShape* shapeOut, int32_t* lengthOut) override {
    *lengthOut = 0;
    if (isArray_) {
      *shapeOut = kCPContentsArray;
      *lengthOut = static_cast<int32_t>(streams_.size());
    } else {
      *shapeOut = streams_.empty() ? kCPContentsNone : kCPContentsStream;
    }
    return 0;
  }
  ErrorNumber OpenContentStream(int32_t index) override {
    // A bad index fails and leaves the open stream and its position untouched. Reopening a stream
    // rewinds it to its start.
    if (index < 0 || index >= static_cast<int32_t>(streams_.size())) return kErrBadParameter;
    open_ = index;
    position_ = 0;
    // Only form sources call the hook, so opening the page's own stream never triggers it.
    if (isForm_ && resources_->onFormOpened) resources_->onFormOpened();
    return 0;
  }
  ErrorNumber ReadContentStream(void* buffer, int32_t* countInOut) override {
    // With no stream open, the read succeeds with zero bytes, the same result as the end of a
    // stream.
    if (open_ < 0) {
      *countInOut = 0;
      return 0;
    }
    const std::string& data = streams_[static_cast<size_t>(open_)];
    // Each read takes at most the requested count. For example, a 10-byte stream read 4 at a time
    // gives 4, 4, 2 and then 0 once the position reaches the size.
    size_t left = data.size() - position_;
    size_t take = std::min(left, static_cast<size_t>(*countInOut));
    data.copy(static_cast<char*>(buffer), take, position_);
    position_ += take;
    *countInOut = static_cast<int32_t>(take);
    return 0;
  }
  ErrorNumber CloseContentStream() override {
    open_ = -1;
    return 0;
  }
  void GetPageGeometry(int32_t* rotationOut, DSRect* boxOut) override {
    *rotationOut = resources_->rotation;
    *boxOut = resources_->mediaBox;
  }
  ErrorNumber GetFontCount(int32_t* countOut) override {
    *countOut = isForm_ ? 0 : static_cast<int32_t>(resources_->fonts.size());
    return 0;
  }
  ErrorNumber GetFontEntry(int32_t index, char* nameOut, int* nameOkOut,
                           char* encodingOut) override {
    // at() throws std::out_of_range for an index past the font list.
    const MemoryFont& font = resources_->fonts.at(static_cast<size_t>(index));
    nameOut[0] = 0;
    encodingOut[0] = 0;
    *nameOkOut = 0;
    if (font.entryFails) return kErrBadParameter;
    // The encoding is cut to kCPFontNameSize - 1 characters and always terminated.
    font.encoding.copy(encodingOut, kCPFontNameSize - 1);
    encodingOut[std::min(font.encoding.size(), size_t{kCPFontNameSize - 1})] = 0;
    // The name is copied only when it fits with its terminator. Otherwise nameOut stays empty and
    // the name is flagged as not ok.
    if (font.nameFits && font.name.size() < size_t{kCPFontNameSize}) {
      font.name.copy(nameOut, font.name.size());
      nameOut[font.name.size()] = 0;
      *nameOkOut = 1;
    }
    return 0;
  }
  ErrorNumber ReadFontToUnicode(int32_t index, unsigned char* buffer, int32_t size,
                                int32_t* countOut) override {
    const MemoryFont& font = resources_->fonts.at(static_cast<size_t>(index));
    *countOut = 0;
    if (!font.hasCMap) return kErrBadParameter;
    // The CMap is cut to the buffer's size, and no terminator is added.
    size_t take = std::min(font.cmap.size(), static_cast<size_t>(size));
    font.cmap.copy(reinterpret_cast<char*>(buffer), take);
    *countOut = static_cast<int32_t>(take);
    return 0;
  }
  ErrorNumber GetFontIsComposite(int32_t index, int* compositeOut) override {
    *compositeOut = resources_->fonts.at(static_cast<size_t>(index)).composite ? 1 : 0;
    return 0;
  }
  ErrorNumber ReadFontDifferences(int32_t index, GlyphNameTaker take, void* data) override {
    // Entries go to the callback in the order they were stored, so a later entry for the same code
    // comes after an earlier one.
    for (const auto& [code, name] : resources_->fonts.at(static_cast<size_t>(index)).differences) {
      take(data, code, name.c_str());
    }
    return 0;
  }
  ErrorNumber FindXObject(const char* name, CPXObjectLookup* lookupOut,
                          CPContentSource** formOut, FixedMatrix* matrixOut) override {
    // The outputs are set before the lookup, so an unknown name returns success with
    // kCPXObjectBad, no form and the identity matrix.
    ++resources_->findCalls;
    *lookupOut = kCPXObjectBad;
    *formOut = nullptr;
    SetIdentityMatrix(matrixOut);
    auto it = resources_->xobjects.find(name);
    if (it == resources_->xobjects.end()) return 0;
    if (!it->second.isForm) {
      *lookupOut = kCPXObjectIgnored;
      return 0;
    }
    *matrixOut = it->second.matrix;
    *formOut = new MemorySource(resources_, {it->second.contents}, false, true);
    *lookupOut = kCPXObjectForm;
    return 0;
  }

 private:
  std::shared_ptr<MemoryResources> resources_;
  std::vector<std::string> streams_;
  bool isArray_;
  bool isForm_;
  int32_t open_ = -1;
  size_t position_ = 0;
};

// One text item read back.
struct Item {
  std::u16string text;
  // Taken from CPMarkingObjectTextBytes, which is kept apart from the number of text units.
  uint32_t byteLength = 0;
  Fixed x = 0;
  Fixed y = 0;
  FixedMatrix ctm{};
  FixedMatrix lineMatrix{};
  Fixed leading = 0;
};

// Widens each byte to one UTF-16 unit, so only ASCII input gives the same characters.
inline std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A parsed context, destroyed with the object.
class Parsed {
 public:
  Parsed() = default;
  ~Parsed() {
    if (context_ != nullptr) CPDestroyParseContext(context_);
  }
  // Copying is deleted so that each context is destroyed exactly once.
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;

  ErrorNumber error = 0;
  CPParseContext context() const { return context_; }
  // CPParseSource writes the new context through this pointer.
  CPParseContext* slot() { return &context_; }

  // Gives an empty list when the parse made no context. Text is read one unit at a time up to the
  // object's unit count, and a null object is skipped without adding an item.
  std::vector<Item> Items() const {
    std::vector<Item> items;
    if (context_ == nullptr) return items;
    int32_t count = 0;
    EXPECT_EQ(CPGetMarkingObjectCount(context_, &count), 0u);
    for (int32_t i = 0; i < count; ++i) {
      CPMarkingObject* object = nullptr;
      EXPECT_EQ(CPGetMarkingObject(context_, i, &object), 0u);
      if (object == nullptr) continue;
      Item item;
      EXPECT_EQ(object->kind, CPMarkingKindText);
      uint32_t units = CPMarkingObjectTextUnits(object);
      for (uint32_t u = 0; u < units; ++u) item.text += CPMarkingObjectTextUnit(object, u);
      item.byteLength = CPMarkingObjectTextBytes(object);
      CPGetMarkingObjectPosition(object, &item.x, &item.y);
      CPGetMarkingObjectCTM(object, &item.ctm);
      CPGetMarkingObjectTextMatrix(object, &item.lineMatrix);
      item.leading = object->state.leading;
      items.push_back(item);
    }
    return items;
  }

 private:
  CPParseContext context_ = nullptr;
};

// Error reports go to no dialog while a test runs.
using QuietReports = testsupport::SilentModeScope;

// A page of memory resources whose contents are one stream (or an array of streams).
class MemoryPage {
 public:
  // Each page owns fresh resources, which are shared only with the sources it creates.
  MemoryPage() : resources_(std::make_shared<MemoryResources>()) {}

  MemoryResources& resources() { return *resources_; }
  void AddFont(const std::string& name, const std::string& encoding = "",
               const std::string* cmap = nullptr) {
    MemoryFont font;
    font.name = name;
    font.encoding = encoding;
    if (cmap != nullptr) {
      font.cmap = *cmap;
      font.hasCMap = true;
    }
    resources_->fonts.push_back(font);
  }
  // Gives the font added last a /Differences array of (code, glyph name) entries.
  void SetDifferences(std::vector<std::pair<int32_t, std::string>> differences) {
    resources_->fonts.back().differences = std::move(differences);
  }
  void AddForm(const std::string& name, const std::string& contents,
               FixedMatrix matrix = {0x10000, 0, 0, 0x10000, 0, 0}) {
    // A second form or image under the same name replaces the first.
    resources_->xobjects[name] = MemoryXObject{true, contents, matrix};
  }
  void AddImage(const std::string& name) { resources_->xobjects[name] = MemoryXObject{false, "", {}}; }

  void Parse(const std::string& contents, Parsed* out) { ParseStreams({contents}, false, out); }
  void ParseStreams(const std::vector<std::string>& streams, bool isArray, Parsed* out) {
    // Each parse gets a new source that starts with no stream open, so one page can be parsed many
    // times over the same resources and fonts.
    auto* source = new MemorySource(resources_, streams, isArray, false);
    out->error = CPParseSource(source, nullptr, nullptr, out->slot());
  }

 private:
  std::shared_ptr<MemoryResources> resources_;
};

}  // namespace cptest
