/*
 * Feeds the content interpreter from the viewer's object layer. ViewerSource answers for a page or
 * for a form XObject through gCos, gModel and gSupport, wrapping viewer calls in Frame and
 * treating a nonzero result as an error code. OpenContentStream reads contents_, which
 * GetContentsShape sets, so the shape must be asked first. GetFontCount fills fonts_, which every
 * other font call indexes, so it must also come first. FindXObject makes a nested source for a
 * form; that source shares the page but reports no fonts or XObjects. ReportViewerError shows
 * viewer errors unless a line and code pair was silenced.
 */
#include "apps/viewer-plugin/viewer_source.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/error_numbers.h"
#include "pdflib/content/cp_interpret.h"

namespace {

// The line value reported for every failed read, so silencing one read failure with "don't warn"
// also silences later read failures with the same code.
constexpr int32_t kReadLine = 539;
// A hostile page tree cannot make the resources' lookup go on for ever.
constexpr int kMaxParents = 64;

// A null object, used as the form value of a page source and as the not-found answer.
VwCos NullCos() { return VwCos{kVwCosNull, 0, nullptr, nullptr}; }

class ViewerSource final : public CPContentSource {
 public:
  // A null form makes a page source; a stream form makes the source run that form's contents
  // instead of the page's.
  ViewerSource(VwPage page, VwCos form) : page_(page), form_(form) {}
  ~ViewerSource() override { CloseContentStream(); }

  ErrorNumber GetContentsShape(CPContentsShape* shapeOut, int32_t* lengthOut) override {
    *shapeOut = kCPContentsNone;
    *lengthOut = 0;
    const int32_t code = Frame([&] {
      // A form source reads its own stream, and a page source reads the page's Contents entry.
      // Anything other than a stream or a non-empty array leaves the shape none and the length 0.
      contents_ = form_.type == kVwCosStream
                      ? form_
                      : gCos->DictGet(gModel->PageObject(page_), Atom("Contents"));
      if (contents_.type == kVwCosStream) {
        *shapeOut = kCPContentsStream;
      } else if (contents_.type == kVwCosArray) {
        // An empty array is a page without contents: no text, and nothing to complain about.
        *lengthOut = gCos->ArrayLength(contents_);
        *shapeOut = *lengthOut > 0 ? kCPContentsArray : kCPContentsNone;
      }
    });
    return code;
  }

  // Any stream still open is closed first. For an array, index picks the element; a single stream
  // allows only index 0. Any other index, or an element that is not a stream, raises
  // kErrBadParameter inside the frame.
  ErrorNumber OpenContentStream(int32_t index) override {
    CloseContentStream();
    return Frame([&] {
      VwCos stream = contents_.type == kVwCosArray ? gCos->ArrayGet(contents_, index) : contents_;
      if (stream.type != kVwCosStream || (contents_.type != kVwCosArray && index != 0)) {
        gCoreTable->Raise(kErrBadParameter);
      }
      open_ = gCos->StreamOpen(stream);
    });
  }

  ErrorNumber ReadContentStream(void* buffer, int32_t* countInOut) override {
    // With no stream open, the read answers 0 bytes and success, which reads as the end of the
    // stream.
    if (open_ == nullptr) {
      *countInOut = 0;
      return 0;
    }
    int32_t got = 0;
    const int32_t want = *countInOut;
    // countInOut carries the buffer size in and the byte count out.
    const int32_t code = Frame([&] { got = gSupport->StreamRead(open_, buffer, want); });
    if (code != 0) {
      // One report, then the stream counts as ended: the fill goes on with the next stream.
      ReportViewerError(__FILE__, kReadLine, 0);
      CloseContentStream();
      got = 0;
    }
    *countInOut = got;
    return 0;
  }

  ErrorNumber CloseContentStream() override {
    if (open_ != nullptr) {
      VwStream stream = std::exchange(open_, nullptr);
      Frame([&] { gSupport->StreamClose(stream); });
    }
    return 0;
  }

  void GetPageGeometry(int32_t* rotationOut, DSRect* mediaBoxOut) override {
    // Positions stay in unrotated page space: the viewer's conversions turn them.
    *rotationOut = 0;
    *mediaBoxOut = DSRect{0, 0, 0, 0};
  }

  ErrorNumber GetFontCount(int32_t* countOut) override {
    *countOut = 0;
    // A form source answers no fonts.
    if (form_.type != kVwCosNull) return 0;
    // Cleared before enumerating, so a repeated call does not double the list.
    fonts_.clear();
    const int32_t code = Frame([&] {
      VwCos dict = Resource("Font");
      if (dict.type != kVwCosDict) return;
      gCos->Enum(
          dict,
          [](VwCos key, VwCos value, void* data) -> VwBool {
            // The callback has no captures, so the source comes back through data; each key's atom
            // is paired with its value in the order Enum gives them.
            static_cast<ViewerSource*>(data)->fonts_.emplace_back(gCos->NameValue(key), value);
            return 1;
          },
          this);
    });
    *countOut = static_cast<int32_t>(fonts_.size());
    // The count is set even when the frame failed, so it covers the fonts gathered before the
    // error.
    return code;
  }

  ErrorNumber GetFontEntry(int32_t index, char* nameOut, int* nameOkOut,
                           char* encodingOut) override {
    // Outputs are cleared first, so a refused index or a non-dictionary font leaves empty strings
    // and nameOk 0.
    nameOut[0] = 0;
    encodingOut[0] = 0;
    *nameOkOut = 0;
    if (index < 0 || index >= static_cast<int32_t>(fonts_.size())) return kErrBadParameter;
    const VwAtom key = fonts_[static_cast<size_t>(index)].first;
    const VwCos font = fonts_[static_cast<size_t>(index)].second;
    if (font.type != kVwCosDict) return kErrBadParameter;
    const char* name = gCoreTable->StringFromAtom(key);
    // A name that does not fit kCPFontNameSize with its terminator stays empty with nameOk 0; an
    // encoding name that is too long likewise stays empty.
    if (std::strlen(name) < static_cast<size_t>(kCPFontNameSize)) {
      std::strcpy(nameOut, name);
      *nameOkOut = 1;
    }
    Frame([&] {
      VwCos encoding = gCos->DictGet(font, Atom("Encoding"));
      // A dictionary encoding gives its BaseEncoding; only a name ends up in encodingOut.
      if (encoding.type == kVwCosDict) encoding = gCos->DictGet(encoding, Atom("BaseEncoding"));
      if (encoding.type == kVwCosName) {
        const char* text = gCoreTable->StringFromAtom(gCos->NameValue(encoding));
        if (std::strlen(text) < static_cast<size_t>(kCPFontNameSize)) std::strcpy(encodingOut, text);
      }
    });
    return 0;
  }

  ErrorNumber ReadFontToUnicode(int32_t index, unsigned char* buffer, int32_t size,
                                int32_t* countOut) override {
    *countOut = 0;
    if (index < 0 || index >= static_cast<int32_t>(fonts_.size())) return kErrBadParameter;
    const VwCos font = fonts_[static_cast<size_t>(index)].second;
    bool found = false;
    VwStream stream = nullptr;
    // One read of at most size bytes; countOut is whatever that read returned.
    const int32_t code = Frame([&] {
      VwCos map = gCos->DictGet(font, Atom("ToUnicode"));
      if (map.type != kVwCosStream) return;
      found = true;
      stream = gCos->StreamOpen(map);
      *countOut = gSupport->StreamRead(stream, buffer, size);
    });
    // The stream is closed even when the read raised, because it was opened before the read.
    if (stream != nullptr) Frame([&] { gSupport->StreamClose(stream); });
    if (code != 0) {
      *countOut = 0;
      return code;
    }
    // A font without a ToUnicode stream answers kErrBadParameter with a count of 0.
    return found ? ErrorNumber{0} : ErrorNumber{kErrBadParameter};
  }

  ErrorNumber ReadFontDifferences(int32_t index, GlyphNameTaker take, void* data) override {
    if (index < 0 || index >= static_cast<int32_t>(fonts_.size())) return kErrBadParameter;
    const VwCos font = fonts_[static_cast<size_t>(index)].second;
    if (font.type != kVwCosDict) return kErrBadParameter;
    VwCos differences = NullCos();
    int32_t length = 0;
    const int32_t code = Frame([&] {
      VwCos encoding = gCos->DictGet(font, Atom("Encoding"));
      // Only a dictionary Encoding can carry Differences; otherwise length stays 0 and the walk
      // gets nothing.
      if (encoding.type != kVwCosDict) return;
      differences = gCos->DictGet(encoding, Atom("Differences"));
      if (differences.type == kVwCosArray) length = gCos->ArrayLength(differences);
    });
    if (code != 0) return code;
    CPDifferencesWalk walk(take, data);
    for (int32_t i = 0; i < length; ++i) {
      // An entry the viewer cannot read is passed over, as one of another kind is; the
      // viewer resolves references.
      const int32_t failed = Frame([&] {
        VwCos element = gCos->ArrayGet(differences, i);
        if (element.type == kVwCosName) {
          walk.Name(gCoreTable->StringFromAtom(gCos->NameValue(element)));
        } else if (element.type == kVwCosInteger || element.type == kVwCosFixed) {
          // Rounded half up, as the library reads a real where it wants an integer.
          walk.Number((static_cast<int64_t>(gCos->FixedValue(element)) + 32768) >> 16);
        } else {
          walk.Other();
        }
      });
      if (failed != 0) walk.Other();
    }
    return ErrorNumber{0};
  }

  ErrorNumber GetFontIsComposite(int32_t index, int* compositeOut) override {
    *compositeOut = 0;
    if (index < 0 || index >= static_cast<int32_t>(fonts_.size())) return kErrBadParameter;
    const VwCos font = fonts_[static_cast<size_t>(index)].second;
    if (font.type != kVwCosDict) return kErrBadParameter;
    // Composite means a Subtype name of Type0; any other subtype, or none, answers 0.
    return Frame([&] {
      VwCos subtype = gCos->DictGet(font, Atom("Subtype"));
      *compositeOut = subtype.type == kVwCosName &&
                      std::strcmp(gCoreTable->StringFromAtom(gCos->NameValue(subtype)),
                                  "Type0") == 0;
    });
  }

  ErrorNumber FindXObject(const char* name, CPXObjectLookup* lookupOut,
                          CPContentSource** formSourceOut, FixedMatrix* matrixOut) override {
    *lookupOut = kCPXObjectBad;
    *formSourceOut = nullptr;
    SetIdentityMatrix(matrixOut);
    // A form source or a null name finds nothing, so the lookup stays kCPXObjectBad and the call
    // answers success.
    if (form_.type != kVwCosNull || name == nullptr) return 0;
    VwCos entry = NullCos();
    const int32_t code = Frame([&] {
      VwCos dict = Resource("XObject");
      if (dict.type != kVwCosDict) return;
      entry = gCos->DictGet(dict, Atom(name));
      // An absent name stays kCPXObjectBad; a present entry that is not a Form stream, such as an
      // image, is kCPXObjectIgnored.
      if (entry.type == kVwCosNull) return;
      *lookupOut = kCPXObjectIgnored;
      if (entry.type != kVwCosStream) return;
      // Only forms run, as in the engine: an image's data is no content stream.
      VwCos subtype = gCos->DictGet(entry, Atom("Subtype"));
      if (subtype.type != kVwCosName ||
          std::strcmp(gCoreTable->StringFromAtom(gCos->NameValue(subtype)), "Form") != 0) {
        return;
      }
      VwCos matrix = gCos->DictGet(entry, Atom("Matrix"));
      // Up to six numeric entries overwrite the identity in order a to f; missing or non-numeric
      // entries keep the identity's value.
      if (matrix.type == kVwCosArray) {
        Fixed* slots[6] = {&matrixOut->a, &matrixOut->b, &matrixOut->c,
                           &matrixOut->d, &matrixOut->e, &matrixOut->f};
        const int32_t length = gCos->ArrayLength(matrix);
        for (int32_t i = 0; i < 6 && i < length; ++i) {
          VwCos element = gCos->ArrayGet(matrix, i);
          if (element.type == kVwCosInteger || element.type == kVwCosFixed) {
            *slots[i] = gCos->FixedValue(element);
          }
        }
      }
      *lookupOut = kCPXObjectForm;
    });
    // However far the frame got, a failure answers kCPXObjectBad and makes no nested source.
    if (code != 0) {
      *lookupOut = kCPXObjectBad;
      return code;
    }
    if (*lookupOut == kCPXObjectForm) {
      *formSourceOut = new (std::nothrow) ViewerSource(page_, entry);
      if (*formSourceOut == nullptr) return kErrNoMemSmall;
    }
    return 0;
  }

 private:
  // The page's resource dictionary of a category, inherited from the page tree when the page
  // has none of its own (raises as the viewer does).
  VwCos Resource(const char* category) {
    // Starts at the page object and follows Parent for at most kMaxParents levels. The first node
    // with a Resources dictionary decides: its category entry is the answer even when missing, and
    // no higher node is asked.
    VwCos node = gModel->PageObject(page_);
    for (int depth = 0; depth < kMaxParents && node.type == kVwCosDict; ++depth) {
      VwCos resources = gCos->DictGet(node, Atom("Resources"));
      if (resources.type == kVwCosDict) return gCos->DictGet(resources, Atom(category));
      node = gCos->DictGet(node, Atom("Parent"));
    }
    return NullCos();
  }

  VwPage page_;
  VwCos form_;
  VwCos contents_ = NullCos();
  VwStream open_ = nullptr;
  std::vector<std::pair<VwAtom, VwCos>> fonts_;
};

struct Silenced {
  int32_t line;
  int32_t code;
};
// The list of silenced pairs stops growing at this many, and later "don't warn" answers are not
// remembered.
constexpr size_t kMaxSilenced = 299;
std::vector<Silenced> gSilenced;

}  // namespace

CPContentSource* NewViewerPageSource(VwPage page) {
  return new (std::nothrow) ViewerSource(page, NullCos());
}

ErrorNumber CPParseViewerPage(VwDoc, VwPage page, CPParseContext* contextOut) {
  *contextOut = nullptr;
  CPContentSource* source = NewViewerPageSource(page);
  if (source == nullptr) return kErrNoMemSmall;
  return CPParseSource(source, nullptr, nullptr, contextOut);
}

void ReportViewerError(const char* source, int32_t line, int32_t code) {
  // Code 0 stands for the viewer's current error code.
  if (code == 0) code = gCoreTable->ErrorCode();
  // A silenced pair returns before any text is built.
  for (const Silenced& pair : gSilenced) {
    if (pair.line == line && pair.code == code) return;
  }
  char text[101];
  gSupport->ErrorText(code, text, sizeof text);
  const std::string base = source != nullptr ? source : "";
  // The 256 bytes beyond the file name cover the fixed text, the error text, the hex code and the
  // line number.
  std::vector<char> message(base.size() + 256);
  std::snprintf(message.data(), message.size(), "Error: %s\r0x%lx %s\r%s, line %ld\r%s\r", text,
                static_cast<unsigned long>(static_cast<uint32_t>(code)), "", base.c_str(),
                static_cast<long>(line), "");
  const int32_t answer = gView->Alert(kVwIconNote, message.data(), "OK", "don't warn", 1);
  // Answer 2, the second button ("don't warn"), remembers the pair until ReportViewerErrorReset.
  if (answer == 2 && gSilenced.size() < kMaxSilenced) gSilenced.push_back(Silenced{line, code});
}

void ReportViewerErrorReset() { gSilenced.clear(); }
