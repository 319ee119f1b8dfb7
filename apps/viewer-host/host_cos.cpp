// The object layer ("Cos"), the page model ("PDModel") and the support table ("AcroSupport") over
// the library: a plug-in sees the bytes the engine reads.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "apps/viewer-host/host_internal.h"
#include "pdflib/document/doc.h"
#include "pdflib/errors/report.h"
#include "pdflib/filter/sf.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"
#include "pdflib/xref/trailer.h"

// One open filter for each stream a plug-in reads. CosStreamOpen makes it and SupportStreamClose
// frees it.
struct VwStreamRec {
  SFStream filter = nullptr;
};

namespace {

// Each value carries its document, so lookups made from it resolve in the same document.
DobDoc DocOf(VwCos object) { return static_cast<DobDoc>(object.document); }

// A null document raises kErrNullParameter. The pages heap is passed to every library call that
// resolves or fetches.
MMHeap HeapOf(DobDoc document) {
  MMHeap heap = nullptr;
  if (document == nullptr) VHRaise(kErrNullParameter);
  const ErrorNumber err = DobDocGetPagesHeap(document, &heap);
  if (err != 0) VHRaise(err);
  return heap;
}

// A value of the object layer from a library object, resolved.
VwCos Wrap(DobDoc document, DobObject* object) {
  // Indirect references are resolved to the object they name. A null object, a null result or a
  // type past DobStream gives the null value. Otherwise the library's type number is used as it
  // is, so the VwCos type codes must follow the library's numbering up to stream.
  VwCos out{kVwCosNull, 0, document, nullptr};
  if (object == nullptr) return out;
  DobObject* resolved = nullptr;
  const ErrorNumber err = DobResolve(object, &resolved, HeapOf(document), document);
  if (err != 0) VHRaise(err);
  if (resolved == nullptr) return out;
  const uint32_t type = DobGetRawType(resolved);
  if (type > DobStream) return out;
  out.type = static_cast<int32_t>(type);
  out.object = resolved;
  // The name is turned into a host atom now and kept in reserved, so CosNameValue needs no library
  // call.
  if (type == DobName) {
    SBAtom atom = 0;
    DobGetNameDirect(resolved, &atom);
    const char* text = SBAtomText(DobDocGetStream(document), atom);
    out.reserved = static_cast<int32_t>(VHAtom(text != nullptr ? text : ""));
  }
  return out;
}

// Raises kErrBadParameter unless the value has the expected type and a non-null object.
DobObject* Object(VwCos value, int32_t type) {
  if (value.type != type || value.object == nullptr) VHRaise(kErrBadParameter);
  return static_cast<DobObject*>(value.object);
}

int32_t CosType(VwCos object) { return object.type; }

// The dictionary of a dictionary, or of a stream.
DobObject* DictionaryOf(VwCos value) {
  if (value.type == kVwCosStream && value.object != nullptr) {
    DobObject* dict = nullptr;
    if (DobGetStreamDirect(static_cast<DobObject*>(value.object), &dict, nullptr, nullptr) != 0 ||
        dict == nullptr || DobGetRawType(dict) != DobDict) {
      VHRaise(kErrBadParameter);
    }
    return dict;
  }
  return Object(value, kVwCosDict);
}

VwCos CosDictGet(VwCos dictionary, VwAtom key) {
  DobObject* dict = DictionaryOf(dictionary);
  DobDoc document = DocOf(dictionary);
  SBAtom atom = 0;
  // Host atoms and library atoms differ, so the key is looked up by its text in the document's own
  // name table.
  ErrorNumber err = SBAtomFromName(DobDocGetStream(document), &atom, VHAtomText(key), SRC_LINE_FILE);
  if (err != 0) VHRaise(err);
  DobObject* value = nullptr;
  // The result goes through Wrap, so a value the library leaves null comes back as the null value.
  err = DobDictGet(dict, atom, &value, HeapOf(document), document);
  if (err != 0) VHRaise(err);
  return Wrap(document, value);
}

int32_t CosArrayLength(VwCos array) {
  int32_t length = 0;
  const ErrorNumber err = DobArrayGetLengthDirect(Object(array, kVwCosArray), &length);
  if (err != 0) VHRaise(err);
  return length;
}

VwCos CosArrayGet(VwCos array, int32_t index) {
  DobDoc document = DocOf(array);
  DobObject* element = nullptr;
  // The index goes to DobArrayGet unchecked; any range error comes back as its error code and is
  // raised.
  const ErrorNumber err =
      DobArrayGet(Object(array, kVwCosArray), index, &element, HeapOf(document), document);
  if (err != 0) VHRaise(err);
  return Wrap(document, element);
}

Fixed CosFixedValue(VwCos number) {
  // Accepts both integers and fixed numbers; both are read as a Fixed.
  if ((number.type != kVwCosInteger && number.type != kVwCosFixed) || number.object == nullptr) {
    VHRaise(kErrBadParameter);
  }
  Fixed value = 0;
  const ErrorNumber err = DobGetNumberDirect(static_cast<DobObject*>(number.object), &value);
  if (err != 0) VHRaise(err);
  return value;
}

VwAtom CosNameValue(VwCos name) {
  if (name.type != kVwCosName) VHRaise(kErrBadParameter);
  return static_cast<VwAtom>(name.reserved);
}

// Visits entries by index. It returns 0 as soon as the procedure returns 0, and 1 after the last
// entry. Errors in reading the count or an entry's key raise.
VwBool CosEnum(VwCos dictionary, VwCosEnumProc proc, void* data) {
  DobObject* dict = DictionaryOf(dictionary);
  DobDoc document = DocOf(dictionary);
  int32_t count = 0;
  ErrorNumber err = DobDictGetCountDirect(dict, &count);
  if (err != 0) VHRaise(err);
  for (int32_t i = 0; i < count; ++i) {
    SBAtom key = 0;
    DobObject* value = nullptr;
    err = DobDictGetEntryDirect(dict, i, &key, &value);
    if (err != 0) VHRaise(err);
    const char* text = SBAtomText(DobDocGetStream(document), key);
    VwCos keyObject{kVwCosName, static_cast<int32_t>(VHAtom(text != nullptr ? text : "")),
                    document, nullptr};
    // A value that cannot be read is handed over as null: the other entries are still visited.
    VwCos wrapped{kVwCosNull, 0, document, nullptr};
    try {
      wrapped = Wrap(document, value);
    } catch (const VwException&) {
    }
    if (!proc(keyObject, wrapped, data)) return 0;
  }
  return 1;
}

VwStream CosStreamOpen(VwCos stream) {
  DobObject* object = Object(stream, kVwCosStream);
  DobDoc document = DocOf(stream);
  // The record is made before the filter opens; if opening fails it is deleted before the raise,
  // so nothing is leaked. A successful result must be closed with SupportStreamClose.
  auto* record = new VwStreamRec;
  const ErrorNumber err = SFOpenFilter(document, &record->filter, object, HeapOf(document));
  if (err != 0) {
    delete record;
    VHRaise(err);
  }
  return record;
}

// Support.
void* SupportMalloc(uint64_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
void SupportFree(void* block) { std::free(block); }

// Copies at most size minus one characters and always ends with a NUL; for example, size 5 and a
// twelve-character message give four characters.
void SupportErrorText(int32_t code, char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return;
  char text[128];
  GetErrorText(code, text);
  const std::string message = text;
  const size_t n = std::min(message.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, message.data(), n);
  buffer[n] = '\0';
}

int32_t SupportStreamRead(VwStream stream, void* buffer, int32_t count) {
  if (stream == nullptr || stream->filter == nullptr) VHRaise(kErrNullParameter);
  int32_t total = 0;
  // A single filter read may return fewer bytes than asked, so the loop goes on until count is
  // reached or a read gives none. Near the end of the data the total is less than count.
  while (total < count) {
    int32_t n = count - total;
    const ErrorNumber err = SFReadFilter(stream->filter, static_cast<char*>(buffer) + total, &n);
    if (err != 0) VHRaise(err);
    if (n <= 0) break;
    total += n;
  }
  return total;
}

void SupportStreamClose(VwStream stream) {
  if (stream == nullptr) return;
  if (stream->filter != nullptr) SFCloseFilter(stream->filter);
  delete stream;
}

VwPath SupportPath(const char* type, const char* text) {
  // Only the "Cstring" path type is accepted; the record must be freed with SupportPathRelease.
  if (type == nullptr || std::strcmp(type, "Cstring") != 0 || text == nullptr) {
    VHRaise(kErrBadParameter);
  }
  return new VwPathRec{text};
}
void SupportPathRelease(VwPath path) { delete path; }

// Page model.
VwPage ModelAcquirePage(VwDoc document, int32_t number) {
  // Valid numbers run from 0 to pageCount minus one. If the document never opened, the record is
  // still made with a null page, and ModelPageObject then raises.
  if (document == nullptr || number < 0 || number >= document->pageCount) {
    VHRaise(kErrBadParameter);
  }
  auto* page = new VwPageRec{document, nullptr, number};
  if (document->document != nullptr) {
    const ErrorNumber err = DSAcquirePage(document->document, number, &page->page);
    if (err != 0) {
      // A lookup that fails may still have made the page record.
      if (page->page != nullptr) DSReleasePage(page->page);
      delete page;
      VHRaise(err);
    }
  }
  return page;
}

void ModelReleasePage(VwPage page) {
  if (page == nullptr) return;
  if (page->page != nullptr) DSReleasePage(page->page);
  delete page;
}

VwCos ModelPageObject(VwPage page) {
  if (page == nullptr) VHRaise(kErrNullParameter);
  // Raises the document's open error, or 400 when none was recorded.
  if (page->page == nullptr) VHRaise(page->doc->openError != 0 ? page->doc->openError : 400);
  DobObject* dict = nullptr;
  const ErrorNumber err = DSGetPageDict(page->page, &dict);
  if (err != 0) VHRaise(err);
  return Wrap(page->doc->document, dict);
}

int32_t ModelRotation(VwPage page) {
  if (page == nullptr) VHRaise(kErrNullParameter);
  // Reads the page's geometry through VHGeometry, which caches it for the document.
  return VHGeometry(page->doc, page->number).rotation;
}

void ModelMediaBox(VwPage page, VwFixedRect* box) {
  if (page == nullptr || box == nullptr) VHRaise(kErrNullParameter);
  *box = VHGeometry(page->doc, page->number).media;
}

// A null document has zero pages.
int32_t ModelPageCount(VwDoc document) { return document != nullptr ? document->pageCount : 0; }

// Each initialiser list must follow the field order of its table type, with the size first.
const VwCosTable kCos{sizeof(VwCosTable), CosType, CosDictGet, CosArrayLength, CosArrayGet,
                      CosFixedValue, CosNameValue, CosEnum, CosStreamOpen};
const VwSupportTable kSupport{sizeof(VwSupportTable), SupportMalloc, SupportFree,
                              SupportErrorText, SupportStreamRead, SupportStreamClose,
                              SupportPath, SupportPathRelease};
const VwModelTable kModel{sizeof(VwModelTable), ModelPageObject, ModelAcquirePage,
                          ModelReleasePage, ModelRotation, ModelMediaBox, ModelPageCount};

}  // namespace

const VwCosTable* VHCosTable() { return &kCos; }
const VwSupportTable* VHSupportTable() { return &kSupport; }
const VwModelTable* VHModelTable() { return &kModel; }

namespace {
VHPageGeometry ReadGeometry(VwDocRec* doc, int32_t page);
}  // namespace

// The geometry is read once per page and cached in doc->geometry; a null document gets the default
// and nothing is cached.
VHPageGeometry VHGeometry(VwDocRec* doc, int32_t page) {
  if (doc == nullptr) return ReadGeometry(doc, page);
  auto& slot = doc->geometry[page];
  if (!slot) slot = std::make_unique<VHPageGeometry>(ReadGeometry(doc, page));
  return *slot;
}

namespace {
VHPageGeometry ReadGeometry(VwDocRec* doc, int32_t page) {
  // The default is a 612 by 792 point page. The media box is in Fixed 16.16, so 792 << 16 is 792
  // points; this default is also returned when the page cannot be acquired.
  VHPageGeometry geometry{0, 0, 612, 792, 0, VwFixedRect{0, 792 << 16, 612 << 16, 0}};
  if (doc == nullptr || doc->document == nullptr) return geometry;
  dsPage handle = nullptr;
  if (DSAcquirePage(doc->document, page, &handle) != 0 || handle == nullptr) {
    if (handle != nullptr) DSReleasePage(handle);
    return geometry;
  }
  DSRect media{0, 0, 0, 0}, crop{0, 0, 0, 0};
  int32_t rotation = 0;
  DSGetMediaBox(handle, &media);
  // A page whose crop box cannot be read uses its media box.
  if (DSGetCropBox(handle, &crop) != 0) crop = media;
  DSGetPageRotation(handle, &rotation);
  DSReleasePage(handle);
  geometry.media = VwFixedRect{media.left, media.top, media.right, media.bottom};
  // Converts 16.16 fixed to points; for example, 612 << 16 divided by 65536 is 612.0.
  const auto points = [](Fixed v) { return static_cast<double>(v) / 65536.0; };
  const double mx0 = std::min(points(media.left), points(media.right));
  const double mx1 = std::max(points(media.left), points(media.right));
  const double my0 = std::min(points(media.bottom), points(media.top));
  const double my1 = std::max(points(media.bottom), points(media.top));
  double cx0 = std::min(points(crop.left), points(crop.right));
  double cx1 = std::max(points(crop.left), points(crop.right));
  double cy0 = std::min(points(crop.bottom), points(crop.top));
  double cy1 = std::max(points(crop.bottom), points(crop.top));
  // The crop box is clipped to the media box; for example, a crop of 0 to 700 across a 0 to 612
  // media box gives 0 to 612.
  cx0 = std::max(cx0, mx0);
  cy0 = std::max(cy0, my0);
  cx1 = std::min(cx1, mx1);
  cy1 = std::min(cy1, my1);
  if (cx1 <= cx0 || cy1 <= cy0) {  // a crop box outside the media box shows the media box
    cx0 = mx0, cy0 = my0, cx1 = mx1, cy1 = my1;
  }
  geometry.x0 = cx0, geometry.y0 = cy0, geometry.x1 = cx1, geometry.y1 = cy1;
  // The rotation is brought into 0 to 359, then anything not a multiple of 90 becomes 0: -90 gives
  // 270, 450 gives 90, and 45 gives 0.
  int32_t r = rotation % 360;
  if (r < 0) r += 360;
  geometry.rotation = (r % 90 == 0) ? r : 0;
  return geometry;
}
}  // namespace

// Opening a document: the library's own open copy of the file.
VwDocRec* VHOpenDoc(const std::string& path) {
  // A record is always returned. If opening fails, document stays null, openError holds the code
  // and pageCount keeps its initial value.
  auto* doc = new VwDocRec;
  doc->path = path;
  PFFile file = nullptr;
  ErrorNumber err = PFOpenFile(path.c_str(), &file, kPFReadShared, 0);
  if (err == 0) {
    err = SBOpenStream(file, &doc->stream);
    // If the stream cannot be made, the file opened just above is closed here.
    if (err != 0) PFCloseFile(file);
  }
  if (err == 0) {
    // A file refused as one the library does not read gets advice that names it.
    const OPSourceNameScope named(path.c_str());
    err = DobDocOpen(doc->stream, &doc->document, nullptr, 0, nullptr);
    if (err != 0) {
      SBCloseStream(doc->stream);
      doc->stream = nullptr;
      doc->document = nullptr;
    }
  }
  doc->openError = err;
  if (doc->document != nullptr) {
    int32_t count = 0;
    // The pages the tree holds: a /Count that claims more would offer pages that never show.
    if (DSGetReachablePageCount(doc->document, &count) == 0 && count > 0) doc->pageCount = count;
  }
  return doc;
}

// Closes the library document but keeps the record, so its path, open error and cached geometry
// remain readable.
void VHCloseDoc(VwDocRec* doc) {
  if (doc == nullptr) return;
  if (doc->document != nullptr) DobDocClose(doc->document, 1);
  doc->document = nullptr;
}
