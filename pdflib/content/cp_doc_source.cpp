// The content source over the library's own documents: page contents, fonts and form XObjects
// read through the object model and stream filters.
#include <cstring>
#include <new>
#include <string>

#include "pdflib/content/cp_source.h"
#include "pdflib/document/doc.h"
#include "pdflib/errors/report.h"
#include "pdflib/filter/sf.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"

namespace {

// One class serves both pages (formStream_ null) and form XObjects. The reader calls
// GetContentsShape first, which sets contents_, then OpenContentStream, ReadContentStream and
// CloseContentStream for each stream in turn. At most one filter is open at a time, and the
// destructor closes any that remain.
class CPDocSource final : public CPContentSource {
 public:
  CPDocSource(DobDoc document, dsPage page, const DobObject* formStream)
      : document_(document), page_(page), formStream_(formStream) {}
  ~CPDocSource() override { CloseContentStream(); }

  ErrorNumber GetContentsShape(CPContentsShape* shapeOut, int32_t* arrayLengthOut) override;
  ErrorNumber OpenContentStream(int32_t index) override;
  ErrorNumber ReadContentStream(void* buffer, int32_t* countInOut) override;
  ErrorNumber CloseContentStream() override;
  void GetPageGeometry(int32_t* rotationOut, DSRect* mediaBoxOut) override;
  ErrorNumber GetFontCount(int32_t* countOut) override;
  ErrorNumber GetFontEntry(int32_t index, char* nameOut, int* nameOkOut,
                           char* encodingOut) override;
  ErrorNumber ReadFontToUnicode(int32_t index, unsigned char* buffer, int32_t size,
                                int32_t* countOut) override;
  ErrorNumber GetFontIsComposite(int32_t index, int* compositeOut) override;
  ErrorNumber ReadFontDifferences(int32_t index, GlyphNameTaker take, void* data) override;
  ErrorNumber FindXObject(const char* name, CPXObjectLookup* lookupOut,
                          CPContentSource** formSourceOut, FixedMatrix* formMatrixOut) override;

 private:
  // Every object this source resolves is read into the document's pages heap.
  ErrorNumber Heap(MMHeap* heapOut) { return DobDocGetPagesHeap(document_, heapOut); }
  // Turns a key text into the atom used for dictionary lookups. Gives kErrStreamNull when the
  // document has no stream.
  ErrorNumber Atom(const char* name, SBAtom* atomOut) {
    SBStream stream = DobDocGetStream(document_);
    if (stream == nullptr) return kErrStreamNull;
    return SBAtomFromName(stream, atomOut, name, SRC_LINE_FILE);
  }
  // The resolved value of key in dictionary (null when absent or not readable).
  DobObject* Lookup(const DobObject* dictionary, const char* key, MMHeap heap);
  // The resolved dictionary of resource category (Font, XObject), or null.
  DobObject* ResourceDict(const char* category, MMHeap heap, ErrorNumber* errOut);
  // The font dictionary (resolved) of font index.
  ErrorNumber FontAt(int32_t index, SBAtom* keyOut, DobObject** fontOut, MMHeap heap);
  // The font dictionary of slot index, looked up in the source's heap (also handed out).
  ErrorNumber FontWithHeap(int32_t index, SBAtom* keyOut, DobObject** fontOut, MMHeap* heapOut);

  DobDoc document_;
  dsPage page_;
  const DobObject* formStream_;  // null for a page
  // Set by GetContentsShape; OpenContentStream refuses with kErrBadParameter until it is set.
  DobObject* contents_ = nullptr;
  SFStream filter_ = nullptr;
};

// Resolves the dictionary first, since it may be a reference, and then the value found under the
// key. Any failure gives null and no error, so callers cannot tell an absent key from a broken
// one. The result may be of any type, so callers check it.
DobObject* CPDocSource::Lookup(const DobObject* dictionary, const char* key, MMHeap heap) {
  if (dictionary == nullptr) return nullptr;
  DobObject* resolved = nullptr;
  if (DobResolve(dictionary, &resolved, heap, document_) != 0 || resolved == nullptr ||
      DobGetRawType(resolved) != DobDict) {
    return nullptr;
  }
  SBAtom atom = 0;
  if (Atom(key, &atom) != 0) return nullptr;
  DobObject* value = nullptr;
  if (DobDictGet(resolved, atom, &value, heap, document_) != 0 || value == nullptr) {
    return nullptr;
  }
  DobObject* target = nullptr;
  if (DobResolve(value, &target, heap, document_) != 0) return nullptr;
  return target;
}

// A form reads its own stream, and a page reads its /Contents entry. An array is accepted only for
// a page, so a form whose object is an array stays kCPContentsNone. Any other type, such as a
// name, also gives kCPContentsNone, though contents_ is still set.
ErrorNumber CPDocSource::GetContentsShape(CPContentsShape* shapeOut, int32_t* arrayLengthOut) {
  *shapeOut = kCPContentsNone;
  *arrayLengthOut = 0;
  MMHeap heap = nullptr;
  ErrorNumber err = Heap(&heap);
  if (err != 0) return err;
  const DobObject* object = formStream_;
  if (object == nullptr) {
    DobObject* contents = nullptr;
    err = DSGetPageContents(page_, &contents);
    if (err != 0) return err;
    if (contents == nullptr) return 0;  // no /Contents: no text
    object = contents;
  }
  DobObject* resolved = nullptr;
  err = DobResolve(object, &resolved, heap, document_);
  if (err != 0) return err;
  if (resolved == nullptr) return 0;
  contents_ = resolved;
  const uint32_t type = DobGetRawType(resolved);
  if (type == DobStream) {
    *shapeOut = kCPContentsStream;
  } else if (type == DobArray && formStream_ == nullptr) {
    *shapeOut = kCPContentsArray;
    return DobArrayGetLengthDirect(resolved, arrayLengthOut);
  }
  return 0;
}

// The previous stream is closed first, so opening the next element of an array never leaves two
// filters open. A single stream accepts only index 0. An array element is loaded if it is a
// reference before it is filtered.
ErrorNumber CPDocSource::OpenContentStream(int32_t index) {
  CloseContentStream();
  if (contents_ == nullptr) return kErrBadParameter;
  MMHeap heap = nullptr;
  ErrorNumber err = Heap(&heap);
  if (err != 0) return err;
  const DobObject* stream = contents_;
  if (DobGetRawType(contents_) == DobArray) {
    DobObject* element = nullptr;
    err = DobArrayGet(contents_, index, &element, heap, document_);
    if (err != 0) return err;
    if (element == nullptr) return kErrBadParameter;
    err = DobLoadIfRef(element, heap, document_);
    if (err != 0) return err;
    stream = element;
  } else if (index != 0) {
    return kErrBadParameter;
  }
  err = SFOpenFilter(document_, &filter_, stream, heap);
  if (err != 0) return err;
  // Data under a filter that cannot be decoded, read as drawing commands, would fail at some
  // byte as a bad token: the contents are refused naming the filter instead.
  const char* undecoded = SFGetUndecodedFilter(filter_);
  if (undecoded == nullptr) return 0;
  const std::string name = std::string("/") + undecoded;
  // The filter is closed before the refusal, so no stream stays open; the error returned is the
  // one the report gives.
  CloseContentStream();
  return SFReportUnsupportedFilter(name.c_str());
}

// With no open stream, a count of 0 and no error reads as the end of the data.
ErrorNumber CPDocSource::ReadContentStream(void* buffer, int32_t* countInOut) {
  if (filter_ == nullptr) {
    *countInOut = 0;
    return 0;
  }
  return SFReadFilter(filter_, buffer, countInOut);
}

// filter_ is cleared even when closing fails, so a second call, such as the destructor's, does
// nothing.
ErrorNumber CPDocSource::CloseContentStream() {
  if (filter_ == nullptr) return 0;
  ErrorNumber err = SFCloseFilter(filter_);
  filter_ = nullptr;
  return err;
}

// Both outputs are zeroed first, so a source without a page yields rotation 0 and an empty media
// box.
void CPDocSource::GetPageGeometry(int32_t* rotationOut, DSRect* mediaBoxOut) {
  *rotationOut = 0;
  *mediaBoxOut = DSRect{0, 0, 0, 0};
  if (page_ == nullptr) return;
  // The page layer hands out its defaults when the values are missing or damaged.
  DSGetPageRotation(page_, rotationOut);
  DSGetMediaBox(page_, mediaBoxOut);
}

// Reads the page's /Resources through the page layer. A missing category, or one that is not a
// dictionary, gives null with *errOut 0. Only the page-layer call sets an error.
DobObject* CPDocSource::ResourceDict(const char* category, MMHeap heap, ErrorNumber* errOut) {
  *errOut = 0;
  if (page_ == nullptr) return nullptr;
  DobObject* resources = nullptr;
  *errOut = DSGetPageResources(page_, &resources);
  if (*errOut != 0 || resources == nullptr) return nullptr;
  DobObject* dictionary = Lookup(resources, category, heap);
  if (dictionary == nullptr || DobGetRawType(dictionary) != DobDict) return nullptr;
  return dictionary;
}

ErrorNumber CPDocSource::GetFontCount(int32_t* countOut) {
  *countOut = 0;
  // A form source reports no fonts, so only the page's fonts are loaded; text in a form uses the
  // page's font slots.
  if (formStream_ != nullptr || page_ == nullptr || document_ == nullptr) return 0;
  MMHeap heap = nullptr;
  ErrorNumber err = Heap(&heap);
  if (err != 0) return err;
  DobObject* fonts = ResourceDict("Font", heap, &err);
  if (err != 0 || fonts == nullptr) return err;
  return DobDictGetCountDirect(fonts, countOut);
}

// index is the entry's position in the Font dictionary, and keyOut receives its resource name. A
// missing Font dictionary, or a value that is not a dictionary, gives kErrBadParameter.
ErrorNumber CPDocSource::FontAt(int32_t index, SBAtom* keyOut, DobObject** fontOut, MMHeap heap) {
  *fontOut = nullptr;
  ErrorNumber err = 0;
  DobObject* fonts = ResourceDict("Font", heap, &err);
  if (err != 0) return err;
  if (fonts == nullptr) return kErrBadParameter;
  DobObject* value = nullptr;
  err = DobDictGetEntryDirect(fonts, index, keyOut, &value);
  if (err != 0) return err;
  if (value == nullptr) return kErrBadParameter;
  err = DobResolve(value, fontOut, heap, document_);
  if (err != 0) return err;
  if (*fontOut == nullptr || DobGetRawType(*fontOut) != DobDict) return kErrBadParameter;
  return 0;
}

ErrorNumber CPDocSource::FontWithHeap(int32_t index, SBAtom* keyOut, DobObject** fontOut,
                                      MMHeap* heapOut) {
  ErrorNumber err = Heap(heapOut);
  if (err != 0) return err;
  return FontAt(index, keyOut, fontOut, *heapOut);
}

// nameOut and encodingOut must each hold kCPFontNameSize bytes. An /Encoding given as a dictionary
// is replaced by its /BaseEncoding. An encoding that is not a name, or whose name does not fit,
// leaves encodingOut empty without an error. *nameOkOut is 1 only when the resource name fit.
ErrorNumber CPDocSource::GetFontEntry(int32_t index, char* nameOut, int* nameOkOut,
                                      char* encodingOut) {
  nameOut[0] = 0;
  encodingOut[0] = 0;
  *nameOkOut = 0;
  MMHeap heap = nullptr;
  SBAtom key = 0;
  DobObject* font = nullptr;
  ErrorNumber err = FontWithHeap(index, &key, &font, &heap);
  if (err != 0) return err;
  SBStream stream = DobDocGetStream(document_);
  DobObject* encoding = Lookup(font, "Encoding", heap);
  if (encoding != nullptr && DobGetRawType(encoding) == DobDict) {
    encoding = Lookup(encoding, "BaseEncoding", heap);
  }
  SBAtom encodingAtom = 0;
  if (encoding != nullptr && DobGetRawType(encoding) == DobName &&
      DobGetNameDirect(encoding, &encodingAtom) == 0) {
    if (SBNameFromAtom(stream, encodingAtom, encodingOut, kCPFontNameSize) != 0) {
      encodingOut[0] = 0;
    }
  }
  if (SBNameFromAtom(stream, key, nameOut, kCPFontNameSize) == 0) {
    *nameOkOut = 1;
  } else {
    nameOut[0] = 0;
  }
  return 0;
}

// A font is composite only when its /Subtype is the name Type0. A missing or non-name subtype
// gives 0 and no error.
ErrorNumber CPDocSource::GetFontIsComposite(int32_t index, int* compositeOut) {
  *compositeOut = 0;
  MMHeap heap = nullptr;
  SBAtom key = 0;
  DobObject* font = nullptr;
  ErrorNumber err = FontWithHeap(index, &key, &font, &heap);
  if (err != 0) return err;
  DobObject* subtype = Lookup(font, "Subtype", heap);
  SBAtom subtypeAtom = 0;
  if (subtype == nullptr || DobGetRawType(subtype) != DobName ||
      DobGetNameDirect(subtype, &subtypeAtom) != 0) {
    return 0;
  }
  const char* subtypeText = SBAtomText(DobDocGetStream(document_), subtypeAtom);
  *compositeOut = subtypeText != nullptr && std::strcmp(subtypeText, "Type0") == 0 ? 1 : 0;
  return 0;
}

// Hands each /Differences entry to the walk in array order: a number, a name (null when its atom
// has no text) or anything else. A font without an /Encoding dictionary, or without a /Differences
// array, passes nothing and succeeds.
ErrorNumber CPDocSource::ReadFontDifferences(int32_t index, GlyphNameTaker take, void* data) {
  MMHeap heap = nullptr;
  SBAtom key = 0;
  DobObject* font = nullptr;
  ErrorNumber err = FontWithHeap(index, &key, &font, &heap);
  if (err != 0) return err;
  DobObject* encoding = Lookup(font, "Encoding", heap);
  if (encoding == nullptr || DobGetRawType(encoding) != DobDict) return 0;
  DobObject* differences = Lookup(encoding, "Differences", heap);
  if (differences == nullptr || DobGetRawType(differences) != DobArray) return 0;
  SBStream stream = DobDocGetStream(document_);
  int32_t length = 0;
  err = DobArrayGetLengthDirect(differences, &length);
  if (err != 0) return err;
  CPDifferencesWalk walk(take, data);
  // A font never fails its page: what an entry's reference leads to is read quietly, and an
  // entry that is neither a number nor a name is passed over.
  const ReportMuteScope quiet;
  for (int32_t i = 0; i < length; ++i) {
    DobObject* entry = nullptr;
    DobObject* element = nullptr;
    if (DobArrayGet(differences, i, &entry, heap, document_) != 0 || entry == nullptr ||
        DobResolve(entry, &element, heap, document_) != 0 || element == nullptr) {
      walk.Other();
      continue;
    }
    const uint32_t type = DobGetRawType(element);
    int32_t value = 0;
    SBAtom atom = 0;
    if (type == DobName) {
      walk.Name(DobGetNameDirect(element, &atom) == 0 ? SBAtomText(stream, atom) : nullptr);
    } else if ((type == DobInt || type == DobFixed) && DobGetIntDirect(element, &value) == 0) {
      walk.Number(value);
    } else {
      walk.Other();
    }
  }
  return 0;
}

// A font without a /ToUnicode stream gives kErrBadParameter. Data beyond size bytes is never read,
// so a longer map is cut off. A close error is reported only when the reads succeeded. On any
// error *countOut is 0, so partly read data is not offered.
ErrorNumber CPDocSource::ReadFontToUnicode(int32_t index, unsigned char* buffer, int32_t size,
                                           int32_t* countOut) {
  *countOut = 0;
  MMHeap heap = nullptr;
  SBAtom key = 0;
  DobObject* font = nullptr;
  ErrorNumber err = FontWithHeap(index, &key, &font, &heap);
  if (err != 0) return err;
  DobObject* toUnicode = Lookup(font, "ToUnicode", heap);
  if (toUnicode == nullptr || DobGetRawType(toUnicode) != DobStream) return kErrBadParameter;
  SFStream filter = nullptr;
  err = SFOpenFilter(document_, &filter, toUnicode, heap);
  if (err != 0) return err;
  // Read until the buffer is full or the data ends: a filter may deliver less than asked.
  int32_t total = 0;
  while (total < size) {
    int32_t count = size - total;
    err = SFReadFilter(filter, buffer + total, &count);
    if (err != 0 || count <= 0) break;
    total += count;
  }
  ErrorNumber closeErr = SFCloseFilter(filter);
  if (err == 0) err = closeErr;
  *countOut = (err == 0) ? total : 0;
  return err;
}

// There are three outcomes. kCPXObjectBad means there is no such entry or no XObject dictionary.
// kCPXObjectIgnored means the entry exists but is not a stream with /Subtype Form, such as an
// image. kCPXObjectForm comes with a new form source. A form source finds nothing, which keeps
// forms one level deep.
ErrorNumber CPDocSource::FindXObject(const char* name, CPXObjectLookup* lookupOut,
                                     CPContentSource** formSourceOut,
                                     FixedMatrix* formMatrixOut) {
  *lookupOut = kCPXObjectBad;
  *formSourceOut = nullptr;
  SetIdentityMatrix(formMatrixOut);
  if (formStream_ != nullptr || page_ == nullptr || name == nullptr) return 0;
  MMHeap heap = nullptr;
  ErrorNumber err = Heap(&heap);
  if (err != 0) return err;
  DobObject* xobjects = ResourceDict("XObject", heap, &err);
  if (err != 0 || xobjects == nullptr) return err;
  DobObject* entry = Lookup(xobjects, name, heap);
  if (entry == nullptr) return 0;
  *lookupOut = kCPXObjectIgnored;
  if (DobGetRawType(entry) != DobStream) return 0;
  DobObject* dictionary = nullptr;
  if (DobGetStreamDirect(entry, &dictionary, nullptr, nullptr) != 0 || dictionary == nullptr ||
      DobGetRawType(dictionary) != DobDict) {
    return 0;
  }
  DobObject* subtype = Lookup(dictionary, "Subtype", heap);
  SBAtom subtypeAtom = 0;
  if (subtype == nullptr || DobGetRawType(subtype) != DobName ||
      DobGetNameDirect(subtype, &subtypeAtom) != 0) {
    return 0;
  }
  const char* subtypeText = SBAtomText(DobDocGetStream(document_), subtypeAtom);
  if (subtypeText == nullptr || std::strcmp(subtypeText, "Form") != 0) return 0;

  // The identity set above is kept wherever a matrix element is missing or unreadable. [2 0 0 2]
  // gives a=2, b=0, c=0, d=2, while e and f stay 0. If the length cannot be read it stays 0, and
  // the whole identity remains.
  DobObject* matrix = Lookup(dictionary, "Matrix", heap);
  if (matrix != nullptr && DobGetRawType(matrix) == DobArray) {
    Fixed* slots[6] = {&formMatrixOut->a, &formMatrixOut->b, &formMatrixOut->c,
                       &formMatrixOut->d, &formMatrixOut->e, &formMatrixOut->f};
    int32_t length = 0;
    DobArrayGetLengthDirect(matrix, &length);
    for (int32_t i = 0; i < 6 && i < length; ++i) {
      DobObject* element = nullptr;
      Fixed value = 0;
      if (DobArrayGet(matrix, i, &element, heap, document_) == 0 && element != nullptr &&
          DobGetNumber(element, &value, heap, document_) == 0) {
        *slots[i] = value;
      }
    }
  }
  // The form shares the document and page with this source; the caller owns the new source and
  // frees it with CPDeleteSource.
  CPContentSource* form = CPNewDocFormSource(document_, page_, entry);
  if (form == nullptr) return kErrNoMemSmall;
  *formSourceOut = form;
  *lookupOut = kCPXObjectForm;
  return 0;
}

}  // namespace

CPContentSource* CPNewDocPageSource(DobDoc document, dsPage page) {
  return new (std::nothrow) CPDocSource(document, page, nullptr);
}

// A form source needs its stream, since a null formStream_ would make it read as a page.
CPContentSource* CPNewDocFormSource(DobDoc document, dsPage page, const DobObject* formStream) {
  if (formStream == nullptr) return nullptr;
  return new (std::nothrow) CPDocSource(document, page, formStream);
}

// Deleting through the base pointer runs CPDocSource's destructor, which closes any filter still
// open.
void CPDeleteSource(CPContentSource* source) { delete source; }
