#include "pdflib/xref/trailer.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/parser/parser.h"
#include "pdflib/stream/sb.h"
#include "pdflib/util/util.h"
#include "pdflib/xref/xref_read.h"

namespace {

// The file being opened, as its opener named it; empty when none did.
thread_local std::string tSourceName;

const char* XRefStreamRefusal(const std::string& dict) {
  return dict.find("/Encrypt") != dict.npos ? kTextEncryptedXRefStream : kTextXRefStream;
}

// The integer value of a trailer entry, looked up without a document.
bool GetIntegerEntry(SBStream stream, const DobObject* trailer, const char* key, MMHeap heap,
                     int32_t* valueOut) {
  SBAtom atom = 0;
  if (SBAtomFromName(stream, &atom, key, SRC_LINE_FILE) != 0) return false;
  DobObject* value = nullptr;
  if (DobDictGet(trailer, atom, &value, heap, nullptr) != 0 || value == nullptr) return false;
  if (DobGetRawType(value) != DobInt) return false;
  *valueOut = static_cast<int32_t>(DobGetRawValue(value));
  return true;
}

bool HasKey(SBStream stream, const DobObject* trailer, const char* key, MMHeap heap) {
  SBAtom atom = 0;
  if (SBAtomFromName(stream, &atom, key, SRC_LINE_FILE) != 0) return false;
  return DobDictHasKey(trailer, atom, heap, nullptr) != 0;
}

// A hybrid file's trailer names with /XRefStm a cross-reference stream that lists further
// objects, those kept in object streams. Only classic tables are read, so such objects are
// missing; the open goes on and the user is told once.
bool IsHybrid(SBStream stream, const DobObject* trailer, MMHeap heap) {
  return HasKey(stream, trailer, "XRefStm", heap);
}

// The library cannot decrypt: an encrypted file is refused plainly instead of being read as
// garbage.
ErrorNumber RefuseEncrypted(SBStream stream, const DobObject* trailer, MMHeap heap) {
  if (!HasKey(stream, trailer, "Encrypt", heap)) return 0;
  ReportRefusal(kErrNotImplemented, SRC_LINE_FILE, kTextEncrypted, kTextEncrypted,
                OPAdviceForSource(kTextDecryptAdvice).c_str());
  return kErrNotImplemented;
}

// The newest section of a PDF 1.5 file may be a cross-reference stream: an object whose
// dictionary has /Type /XRef. The library reads classic tables only, so such a file is refused
// with a clear text instead of being called corrupt. The stream is left where it was found.
ErrorNumber RefuseXRefStream(SBStream stream, int64_t offset) {
  constexpr int32_t kLook = 4096;
  ErrorNumber error = SBSeek(stream, offset, 1);
  if (error != 0) return error;
  int32_t number = 0;
  int32_t generation = 0;
  if (OPParseNumber(stream, ' ', &number, &generation) != kOPObjectHeader)
    return SBSeek(stream, offset, 1);
  std::string head(kLook, '\0');
  int32_t got = 0;
  error = XRReadBytes(stream, head.data(), kLook, &got);
  if (error != 0 && error != kErrEofBeforeData) return error;
  head.resize(static_cast<size_t>(got));
  const size_t dataStart = head.find("stream");
  const std::string dictionary = head.substr(0, dataStart);
  if (dictionary.find("/XRef") == std::string::npos) return SBSeek(stream, offset, 1);
  ReportRefusal(kErrNotImplemented, SRC_LINE_FILE, kTextXRefStreamRefused, "",
                OPAdviceForSource(XRefStreamRefusal(dictionary)).c_str());
  return kErrNotImplemented;
}

bool Cancelled(ErrorNumber readResult, const std::atomic<int32_t>* cancelFlag) {
  return readResult == kErrUserCancel || (cancelFlag != nullptr && cancelFlag->load() != 0);
}

// The newest section: its trailer, the table sized by /Size, its entries.
ErrorNumber ReadNewestSection(SBStream stream, int64_t offset, MMHeap trailerHeap,
                              MMHeap objectHeap, XRTable* tableOut, DobObject* trailerOut,
                              UIWindow progressWindow, int32_t progressItem,
                              const std::atomic<int32_t>* cancelFlag) {
  ErrorNumber error = RefuseXRefStream(stream, offset);
  if (error != 0) return error;
  if ((error = OPSkipXRefSection(stream)) != 0) return error;
  if ((error = OPParseTopObject(stream, trailerHeap, trailerOut, nullptr)) != 0) return error;
  if ((error = RefuseEncrypted(stream, trailerOut, objectHeap)) != 0) return error;
  int32_t size = 0;
  if (!GetIntegerEntry(stream, trailerOut, "Size", objectHeap, &size) || size < 1)
    return REPORT_ERROR(kErrBadTrailer), kErrBadTrailer;
  if ((error = XRCreateTable(tableOut, size)) != 0) return error;
  if ((error = SBSeek(stream, offset, 1)) != 0) return error;
  // A damaged section is reported by the reader; the entries it did read are kept.
  error = OPReadXRefSection(*tableOut, stream, progressWindow, progressItem, cancelFlag);
  return Cancelled(error, cancelFlag) ? ErrorNumber{kErrUserCancel} : ErrorNumber{0};
}

// Older sections along /Prev, newest to oldest. A /Prev that is not an integer, cannot be
// sought, or leads back to a section already read ends the chain; so does a trailer that does
// not parse.
ErrorNumber ReadOlderSections(SBStream stream, int64_t newestOffset, MMHeap trailerHeap,
                              MMHeap objectHeap, XRTable table, const DobObject* newestTrailer,
                              UIWindow progressWindow, int32_t progressItem,
                              const std::atomic<int32_t>* cancelFlag, bool* hybridOut) {
  std::vector<int64_t> sectionsRead{newestOffset};
  DobObject current = *newestTrailer;
  while (DobGetRawType(&current) == DobDict &&
         sectionsRead.size() < static_cast<size_t>(kXRMaxSections)) {
    int32_t previous = 0;
    if (!GetIntegerEntry(stream, &current, "Prev", objectHeap, &previous) || previous < 0)
      break;
    if (std::find(sectionsRead.begin(), sectionsRead.end(), previous) != sectionsRead.end())
      break;
    sectionsRead.push_back(previous);
    // An older section that is a cross-reference stream would leave its objects unlisted: the
    // file is refused as a whole, like one whose newest section is a stream.
    const ErrorNumber refused = RefuseXRefStream(stream, previous);
    if (refused == kErrNotImplemented) return refused;
    if (refused != 0 || SBSeek(stream, previous, 1) != 0) break;
    const ErrorNumber error =
        OPReadXRefSection(table, stream, progressWindow, progressItem, cancelFlag);
    if (Cancelled(error, cancelFlag)) return kErrUserCancel;
    DobObject older = DobNullValue();
    if (OPParseObject(stream, trailerHeap, &older, nullptr) != 0) break;
    if (RefuseEncrypted(stream, &older, objectHeap) != 0) return kErrNotImplemented;
    if (IsHybrid(stream, &older, objectHeap)) *hybridOut = true;
    current = older;
  }
  return 0;
}

}  // namespace

OPSourceNameScope::OPSourceNameScope(const char* path) : saved_(tSourceName) {
  tSourceName = path != nullptr ? path : "";
}

OPSourceNameScope::~OPSourceNameScope() { tSourceName = saved_; }

std::string OPSourceName() { return tSourceName; }

std::string OPAdviceForSource(const char* text) {
  std::string advice = text != nullptr ? text : "";
  constexpr std::string_view kPlaceholder = " in.pdf ";
  const size_t at = advice.find(kPlaceholder);
  if (tSourceName.empty() || at == std::string::npos) return advice;
  return advice.replace(at, kPlaceholder.size(), " " + ShellWord(tSourceName) + " ");
}

ErrorNumber OPReadTrailerChain(SBStream stream, MMHeap trailerHeap, MMHeap objectHeap,
                               XRTable* tableOut, DobObject* trailerOut, UIWindow progressWindow,
                               int32_t progressItem, const std::atomic<int32_t>* cancelFlag) {
  if (tableOut == nullptr || trailerOut == nullptr)
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *tableOut = nullptr;
  DobSetNull(trailerOut);
  if (SBIsBadStream(stream)) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  int64_t newestOffset = 0;
  ErrorNumber error = OPFindStartXRef(stream, &newestOffset);
  if (error == 0) {
    error = ReadNewestSection(stream, newestOffset, trailerHeap, objectHeap, tableOut,
                              trailerOut, progressWindow, progressItem, cancelFlag);
  }
  bool hybrid = false;
  if (error == 0) {
    hybrid = IsHybrid(stream, trailerOut, objectHeap);
    error = ReadOlderSections(stream, newestOffset, trailerHeap, objectHeap, *tableOut,
                              trailerOut, progressWindow, progressItem, cancelFlag, &hybrid);
  }
  if (error == 0 && hybrid) ShowWarningNoOwner(kTextHybridNotRead);
  if (error != 0 && *tableOut != nullptr) {
    XRDestroyTable(*tableOut);
    *tableOut = nullptr;
  }
  return error;
}
