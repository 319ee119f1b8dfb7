// Where the content interpreter gets what it reads: a page's (or a form's) content streams, the
// fonts of its resources and its form XObjects. The library reads them from its own documents
// (CPNewDocPageSource, CPNewDocFormSource); the viewer plug-in reads them through the viewer's
// object layer. Both hand the interpreter the same bytes, so both find the same text.
#pragma once

#include "core/types.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"
#include "pdflib/util/util.h"

// What /Contents (or a form's own object) is.
enum CPContentsShape : int32_t {
  kCPContentsNone = 0,    // neither a stream nor an array: no text
  kCPContentsStream = 1,  // one stream
  kCPContentsArray = 2,   // streams read one after the other as one contents
};

// Result of looking a name up in the resources' XObject dictionary.
enum CPXObjectLookup : int32_t {
  kCPXObjectBad = 0,      // no XObject dictionary, no such name: a bad Do operator
  kCPXObjectIgnored = 1,  // an image or anything that is not a form
  kCPXObjectForm = 2,     // a form: formSource and formMatrix are set
};

// Longest font resource name kept, terminator included.
constexpr int32_t kCPFontNameSize = 128;

class CPContentSource {
 public:
  CPContentSource() = default;
  CPContentSource(const CPContentSource&) = delete;
  CPContentSource& operator=(const CPContentSource&) = delete;
  virtual ~CPContentSource() = default;

  // The shape of the contents and, for an array, its length (which may be 0).
  virtual ErrorNumber GetContentsShape(CPContentsShape* shapeOut, int32_t* arrayLengthOut) = 0;
  // Opens stream index (0 for a single stream) for reading from its start; the stream opened
  // before, if any, is closed first.
  virtual ErrorNumber OpenContentStream(int32_t index) = 0;
  // Reads up to *countInOut decoded bytes of the open stream; 0 bytes at its end.
  virtual ErrorNumber ReadContentStream(void* buffer, int32_t* countInOut) = 0;
  // Closes the open stream (nothing when none is open).
  virtual ErrorNumber CloseContentStream() = 0;

  // Rotation in degrees and media box the page is drawn with.
  virtual void GetPageGeometry(int32_t* rotationOut, DSRect* mediaBoxOut) = 0;

  // Fonts of the resources' /Font dictionary, in dictionary order. An error of the count ends
  // the loading; an error of one font skips it.
  virtual ErrorNumber GetFontCount(int32_t* countOut) = 0;
  // Resource name (kCPFontNameSize bytes; empty when it does not fit, nameOk then 0) and base
  // encoding name (/Encoding as a name, or the /BaseEncoding of an /Encoding dictionary; empty
  // otherwise) of font index.
  virtual ErrorNumber GetFontEntry(int32_t index, char* nameOut, int* nameOkOut,
                                   char* encodingOut) = 0;
  // Reads at most size bytes of the decoded ToUnicode CMap of font index; an error when the
  // font has none or it cannot be read.
  virtual ErrorNumber ReadFontToUnicode(int32_t index, unsigned char* buffer, int32_t size,
                                        int32_t* countOut) = 0;

  // Receives one named code of a font's /Differences: the code and its glyph's name.
  using GlyphNameTaker = void (*)(void* data, int32_t code, const char* glyphName);
  // The /Differences array of font index's /Encoding dictionary: each name with its code, in
  // the array's order (a later name for a code replaces an earlier one), codes 0..255 only. A
  // font without one, or a source that cannot read it, gives none.
  virtual ErrorNumber ReadFontDifferences(int32_t index, GlyphNameTaker take, void* data) {
    (void)index;
    (void)take;
    (void)data;
    return 0;
  }

  // Whether font index is composite (/Subtype /Type0), whose text codes are two bytes each; a
  // simple font's codes are one byte. A source that cannot tell reports a simple font.
  virtual ErrorNumber GetFontIsComposite(int32_t index, int* compositeOut) {
    (void)index;
    *compositeOut = 0;
    return 0;
  }

  // Looks name up among the XObjects. For a form, *formSourceOut receives a new source of the
  // form's contents (the caller deletes it) and *formMatrixOut its /Matrix (identity values where
  // entries are missing).
  virtual ErrorNumber FindXObject(const char* name, CPXObjectLookup* lookupOut,
                                  CPContentSource** formSourceOut, FixedMatrix* formMatrixOut) = 0;
};

// Reads a /Differences array for ReadFontDifferences, element by element in its order (a
// reference read as what it leads to): a number sets the code of the name after it, each name
// takes the next code, anything else is passed over. Names of codes 0..255 go to take.
class CPDifferencesWalk {
 public:
  CPDifferencesWalk(CPContentSource::GlyphNameTaker take, void* data) : take_(take), data_(data) {}
  void Number(int64_t code) { code_ = code; }
  // A name that cannot be read (null) still takes its code.
  void Name(const char* glyphName) {
    if (code_ >= 0 && code_ <= 255 && glyphName != nullptr) {
      take_(data_, static_cast<int32_t>(code_), glyphName);
    }
    if (code_ >= 0) ++code_;
  }
  // Neither a number nor a name: the names after it go on counting.
  void Other() {}

 private:
  CPContentSource::GlyphNameTaker take_;
  void* data_;
  int64_t code_ = -1;
};

// A source over a page of one of the library's documents. Null when memory is exhausted.
CPContentSource* CPNewDocPageSource(DobDoc document, dsPage page);
// A source over a form XObject (a stream object of document) drawn on page; the fonts and
// XObjects of its own resources are not read.
CPContentSource* CPNewDocFormSource(DobDoc document, dsPage page, const DobObject* formStream);
void CPDeleteSource(CPContentSource* source);
