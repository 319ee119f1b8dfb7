// Opening, reading and closing stream filters.
#include <cstring>
#include <string>

#include "pdflib/document/doc_record.h"
#include "pdflib/errors/report.h"
#include "pdflib/filter/sf_internal.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"

namespace {

// "/A /B" of the names among the elements of a filter array (other values left out).
std::string FilterNames(DobDoc document, SBStream atomStream, const DobObject* array, MMHeap heap,
                        int32_t length) {
  std::string names;
  for (int32_t i = 0; i < length; ++i) {
    DobObject* element = nullptr;
    DobObject* resolved = nullptr;
    SBAtom atom = 0;
    // An element that cannot be read or resolved, or that is not a name, is skipped, so the names
    // around it are still listed.
    if (DobArrayGet(array, i, &element, heap, document) != 0 || element == nullptr ||
        DobResolve(element, &resolved, heap, document) != 0 || resolved == nullptr ||
        DobGetRawType(resolved) != DobName || DobGetNameDirect(resolved, &atom) != 0) {
      continue;
    }
    const char* name = SBAtomText(atomStream, atom);
    if (name == nullptr) continue;
    if (!names.empty()) names += ' ';
    names += '/';
    names += name;
  }
  return names;
}

// The filter type that one name (or the one element of an array) asks for. undecodedOut
// receives the name of a single filter other than FlateDecode, whose data is read raw.
ErrorNumber FilterTypeOf(DobDoc document, SBStream atomStream, const DobObject* value, MMHeap heap,
                         int32_t* typeOut, const char** undecodedOut) {
  *typeOut = kSFRaw;
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(value, &resolved, heap, document);
  // A failed resolve returns its error. A null result returns 0, which leaves the type raw.
  if (err != 0 || resolved == nullptr) return err;
  const uint32_t type = DobGetRawType(resolved);
  if (type == DobArray) {
    int32_t length = 0;
    err = DobArrayGetLengthDirect(resolved, &length);
    if (err != 0) return err;
    // A chain of more than one filter fails the open with 13005. For example, [/ASCIIHexDecode
    // /FlateDecode] reports "/ASCIIHexDecode /FlateDecode".
    if (length > 1) {
      return SFReportUnsupportedFilter(
          FilterNames(document, atomStream, resolved, heap, length).c_str());
    }
    DobObject* element = nullptr;
    err = DobArrayGet(resolved, 0, &element, heap, document);
    if (err != 0) return err;
    // A successful lookup that gives no element is refused as a bad parameter.
    if (element == nullptr) return kErrBadParameter;
    err = DobResolve(element, &resolved, heap, document);
    if (err != 0 || resolved == nullptr) return err;
    if (DobGetRawType(resolved) != DobName) return 0;  // not a name: raw
  } else if (type != DobName) {
    return 0;
  }
  SBAtom atom = 0;
  err = DobGetNameDirect(resolved, &atom);
  if (err != 0) return err;
  // When the atom has no text, undecodedOut stays null and the type stays raw.
  const char* name = SBAtomText(atomStream, atom);
  // Only the exact name "FlateDecode" inflates. Any other name, such as "Fl", is read raw and
  // recorded as undecoded.
  if (name != nullptr && std::strcmp(name, "FlateDecode") == 0) {
    *typeOut = kSFFlateDecode;
  } else {
    *undecodedOut = name;
  }
  return 0;
}

// The /Filter entry of a stream object decides the type.
ErrorNumber StreamFilterType(DobDoc document, const DobObject* streamObject, MMHeap heap,
                             int32_t* typeOut, const char** undecodedOut) {
  *typeOut = kSFRaw;
  *undecodedOut = nullptr;
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(streamObject, &resolved, heap, document);
  if (err != 0 || resolved == nullptr) return err;
  DobObject* dictionary = nullptr;
  SBStream source = nullptr;
  err = DobGetStreamDirect(resolved, &dictionary, &source, nullptr);
  if (err != 0) return err;
  // A stream without a dictionary reads raw.
  if (dictionary == nullptr || DobGetRawType(dictionary) != DobDict) return 0;
  // Name atoms come from the document's stream or, without a document, from the stream object's
  // own source.
  SBStream atomStream = (document != nullptr) ? DobDocGetStream(document) : source;
  if (atomStream == nullptr) return 0;
  SBAtom filterAtom = 0;
  err = SBAtomFromName(atomStream, &filterAtom, "Filter", SRC_LINE_FILE);
  if (err != 0) return err;
  DobObject* filter = nullptr;
  // A failed lookup is treated like a missing /Filter.
  if (DobDictGet(dictionary, filterAtom, &filter, heap, document) != 0 || filter == nullptr) {
    return 0;  // no /Filter: raw
  }
  return FilterTypeOf(document, atomStream, filter, heap, typeOut, undecodedOut);
}

}  // namespace

// Opens the stream's window, decides the type from /Filter, and then makes the filter over that
// window. On any failure the window is closed and *filterOut stays null.
ErrorNumber SFOpenFilter(DobDoc document, SFStream* filterOut, const DobObject* streamObject,
                         MMHeap heap) {
  if (filterOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *filterOut = nullptr;
  SBStream window = nullptr;
  ErrorNumber err = SBOpenStreamObject(document, &window, streamObject, heap);
  if (err != 0) return err;
  int32_t type = kSFRaw;
  const char* undecoded = nullptr;
  err = StreamFilterType(document, streamObject, heap, &type, &undecoded);
  if (err == 0) err = SFCreateFilter(document, filterOut, window, heap, type);
  // A filter that could not be made leaves the window to us.
  if (err != 0) {
    SBCloseStream(window);
    return err;
  }
  (*filterOut)->undecodedFilter = undecoded;
  return 0;
}

// Any type other than kSFFlateDecode becomes raw. If the inflate setup fails, SFFlateEnd releases
// whatever was set up, the record is freed and *filterOut stays null, but the source is not
// closed.
ErrorNumber SFCreateFilter(DobDoc document, SFStream* filterOut, SBStream sourceStream,
                           MMHeap heap, int32_t type) {
  (void)heap;
  if (filterOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *filterOut = nullptr;
  auto* filter = static_cast<SFStream>(MMNewSmall(sizeof(SFStreamRec), 1, SRC_LINE_FILE));
  if (filter == nullptr) return kErrNoMemSmall;
  filter->source = sourceStream;
  filter->document = document;
  filter->type = (type == kSFFlateDecode) ? kSFFlateDecode : kSFRaw;
  if (filter->type == kSFFlateDecode) {
    ErrorNumber err = SFFlateInit(filter);
    if (err != 0) {
      // The source stays with the caller.
      SFFlateEnd(filter);
      MMFreeSmall(filter);
      return err;
    }
  }
  *filterOut = filter;
  return 0;
}

// The requested count is taken from *countInOut. A negative count is refused with the count set to
// 0. Flate filters inflate, and raw filters read the window directly.
ErrorNumber SFReadFilter(SFStream filter, void* buffer, int32_t* countInOut) {
  if (countInOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (filter == nullptr || filter->source == nullptr) {
    *countInOut = 0;
    return REPORT_ERROR(kErrFilterNull), kErrFilterNull;
  }
  if (buffer == nullptr || *countInOut < 0) {
    *countInOut = 0;
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  if (filter->type == kSFFlateDecode) {
    return SFInflate(filter, buffer, *countInOut, countInOut);
  }
  return SBRead(filter->source, buffer, countInOut);
}

ErrorNumber SFCloseFilter(SFStream filter) {
  if (filter == nullptr) return REPORT_ERROR(kErrFilterNull), kErrFilterNull;
  // Everything is freed whatever fails; the first failure is returned.
  ErrorNumber result = SFFlateEnd(filter);
  ErrorNumber err = 0;
  if (filter->source != nullptr) err = SBCloseStream(filter->source);
  if (result == 0) result = err;
  MMFreeSmall(filter);
  return result;
}

// A null filter counts as raw.
int32_t SFGetFilterType(SFStream filter) { return filter == nullptr ? kSFRaw : filter->type; }

const char* SFGetUndecodedFilter(SFStream filter) {
  return filter == nullptr ? nullptr : filter->undecodedFilter;
}

// With null or empty names the detail becomes the general sentence. For example, "/LZWDecode"
// gives "The stream filter /LZWDecode is not supported."
ErrorNumber SFReportUnsupportedFilter(const char* names) {
  const std::string detail = names != nullptr && names[0] != 0
                                 ? std::string("The stream filter ") + names + " is not supported."
                                 : std::string("The stream filter is not supported.");
  ReportErrorDetailedAnsi(kErrCompressionUnsupported, nullptr, SRC_LINE_FILE, "", detail.c_str(),
                          nullptr, nullptr, nullptr, nullptr);
  return kErrCompressionUnsupported;
}
