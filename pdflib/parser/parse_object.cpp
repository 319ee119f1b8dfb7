// OPParseObject: one object in PDF syntax, with arrays and dictionaries parsed recursively.
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/parser/parse_internal.h"
#include "pdflib/stream/sb_fast.h"
#include "pdflib/util/util.h"

namespace {

// Arrays and dictionaries open on this thread's parse, counted across the loads of indirect
// objects that a stream's /Length starts, so that hostile nesting ends in an error instead of a
// stack overflow.
thread_local int tNestingDepth = 0;
// Set when a dictionary or an array reported a misplaced end it met, so that the caller that
// asked for one object does not report the same number again.
thread_local bool tMisplacedEndReported = false;

ErrorNumber ReportMisplacedEnd(ErrorNumber code) {
  tMisplacedEndReported = true;
  return REPORT_ERROR(code), code;
}

class NestingLevel {
 public:
  NestingLevel() { ++tNestingDepth; }
  ~NestingLevel() { --tNestingDepth; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;
};

// A keyword that does not continue as it began is malformed input, reported where it is met;
// the end of the file is left to the caller.
ErrorNumber KeywordError(ErrorNumber error) {
  if (error == kErrUnsuccessful) REPORT_ERROR(error);
  return error;
}

ErrorNumber RefuseTooDeep(DobObject* valueOut) {
  DobSetNull(valueOut);
  REPORT_ERROR(kErrMalformedObject);
  return kErrMalformedObject;
}

// Passes over white space and comments; chOut receives the first byte of the next token.
ErrorNumber SkipToToken(SBStream stream, unsigned char* chOut) {
  const ErrorNumber error = SBGetCharFast(stream, chOut);
  if (error != 0) return error;
  return OPSkipWhiteAndComments(stream, chOut, nullptr);
}

// The dictionary's /Length as an integer (a reference resolved through the document); false
// when it is missing, not an integer, or cannot be resolved.
bool IntegerLength(const DobObject* dictionary, SBAtom lengthAtom, MMHeap heap, DobDoc document,
                   int64_t* lengthOut) {
  int32_t count = 0;
  if (DobDictGetCountDirect(dictionary, &count) != 0) return false;
  const DobObject* length = nullptr;
  for (int32_t i = count - 1; i >= 0 && length == nullptr; --i) {
    SBAtom key = 0;
    DobObject* value = nullptr;
    if (DobDictGetEntryDirect(dictionary, i, &key, &value) != 0) return false;
    if (key == lengthAtom) length = value;
  }
  if (length == nullptr) return false;
  if (DobIsRef(length)) {
    // Without a document (a trailer) nothing can be loaded.
    if (document == nullptr) return false;
    DobObject* resolved = nullptr;
    if (DobResolve(length, &resolved, heap, document) != 0 || resolved == nullptr) return false;
    length = resolved;
  }
  if (DobGetRawType(length) != DobInt) return false;
  *lengthOut = static_cast<int32_t>(DobGetRawValue(length));
  return true;
}

// After ">>": does "stream" and its line end follow? dataOffset receives where the data
// starts. Anything else leaves the stream just after the dictionary; so does the end of the
// file.
ErrorNumber FindStreamKeyword(SBStream stream, int64_t afterDictionary, bool* isStreamOut,
                              int64_t* dataOffsetOut) {
  *isStreamOut = false;
  ErrorNumber error = 0;
  if ((error = SBSeek(stream, afterDictionary, 1)) != 0) return error;
  unsigned char ch = 0;
  do {
    if (SBGetCharFast(stream, &ch) != 0) return 0;
  } while (IsWhiteSpaceChar(ch));
  if (ch != 's') return SBStepBackFast(stream);
  if (SBMatchKeyword(stream, "tream") != 0) return 0;
  if (SBGetCharFast(stream, &ch) != 0 || !IsEndOfLineChar(ch)) return 0;
  if (SBGetCharFast(stream, &ch) == 0 && !IsEndOfLineChar(ch)) {
    if ((error = SBStepBackFast(stream)) != 0) return error;
  }
  if ((error = SBGetPos(stream, dataOffsetOut)) != 0) return error;
  *isStreamOut = true;
  return 0;
}

// A dictionary followed by "stream": a stream object whose data starts after the keyword's
// line end. A /Length that is missing, not an integer or does not end at "endstream" is
// replaced by the length found by a bounded search for "endstream"; when none is found the
// object is refused (reported), never kept without its data.
ErrorNumber MakeStream(SBStream stream, int64_t afterDictionary, MMHeap heap, DobObject* valueOut,
                       DobDoc document) {
  SBAtom lengthAtom = 0;
  ErrorNumber error = SBAtomFromName(stream, &lengthAtom, "Length", SRC_LINE_FILE);
  if (error != 0) return error;
  // Looking up /Length may load other objects and move the stream.
  int64_t length = 0;
  const bool hasLength = IntegerLength(valueOut, lengthAtom, heap, document, &length);
  bool isStream = false;
  int64_t dataOffset = 0;
  if ((error = FindStreamKeyword(stream, afterDictionary, &isStream, &dataOffset)) != 0)
    return error;
  if (!isStream) return 0;
  if (!hasLength || !OPStreamLengthFits(stream, dataOffset, length)) {
    int64_t found = 0;
    error = OPScanStreamLength(stream, dataOffset, &found);
    if (error == kErrUnsuccessful || (error == 0 && found > INT32_MAX)) {
      const ErrorNumber refusal = hasLength ? kErrStreamMissingData : kErrStreamMissingLength;
      return REPORT_ERROR(refusal), refusal;
    }
    if (error != 0) return error;
    error = DobDictPutDirect(valueOut, lengthAtom, DobInt,
                             static_cast<uint32_t>(static_cast<int32_t>(found)), heap);
    if (error != 0) return error;
  }
  if ((error = SBSeek(stream, dataOffset, 1)) != 0) return error;
  const DobObject dictionary = *valueOut;
  return DobInitStream(valueOut, &dictionary, stream, dataOffset, heap, document);
}

// One member of a dictionary or an array. A misplaced end that a nested dictionary or array
// met and reported comes back with *nestedEnd set: a failure, never the end of this one.
ErrorNumber ParseMember(SBStream stream, MMHeap heap, DobObject* valueOut, DobDoc document,
                        bool* nestedEnd) {
  const bool before = tMisplacedEndReported;
  tMisplacedEndReported = false;
  const ErrorNumber error = OPParseObject(stream, heap, valueOut, document);
  *nestedEnd = tMisplacedEndReported;
  tMisplacedEndReported = before || *nestedEnd;
  return error;
}

ErrorNumber ParseDictionary(SBStream stream, MMHeap heap, DobObject* valueOut, DobDoc document) {
  if (tNestingDepth >= kOPMaxNesting) return RefuseTooDeep(valueOut);
  NestingLevel level;
  if (DobInitDict(valueOut, 8, heap, document) != 0 || DobGetRawType(valueOut) != DobDict)
    return REPORT_ERROR(kErrBadDict), kErrBadDict;
  ErrorNumber error = 0;
  for (;;) {
    DobObject key = DobNullValue();
    bool nestedEnd = false;
    error = ParseMember(stream, heap, &key, document, &nestedEnd);
    if (nestedEnd) return error;
    if (error == kErrEndOfDict) break;
    if (error != 0 || DobGetRawType(&key) != DobName)
      return REPORT_ERROR(kErrDictKeyNotName), kErrDictKeyNotName;
    DobObject value = DobNullValue();
    error = ParseMember(stream, heap, &value, document, &nestedEnd);
    if (nestedEnd) return error;
    // A key without a value, or a stray "]": found here, so reported here.
    if (error == kErrEndOfDict) return REPORT_ERROR(kErrBadDict), kErrBadDict;
    if (error == kErrEndOfArray) return ReportMisplacedEnd(kErrEndOfArray);
    if (error != 0) return error;
    error = DobDictPutDirect(valueOut, static_cast<SBAtom>(DobGetRawValue(&key)),
                             DobGetRawType(&value), DobGetRawValue(&value), heap);
    if (error != 0) return error;
  }
  int64_t afterDictionary = 0;
  if ((error = SBGetPos(stream, &afterDictionary)) != 0) return error;
  return MakeStream(stream, afterDictionary, heap, valueOut, document);
}

ErrorNumber ParseArray(SBStream stream, MMHeap heap, DobObject* valueOut, DobDoc document) {
  if (tNestingDepth >= kOPMaxNesting) return RefuseTooDeep(valueOut);
  NestingLevel level;
  if (DobInitArray(valueOut, 0, 10, heap) != 0 || DobGetRawType(valueOut) != DobArray)
    return REPORT_ERROR(kErrBadArray), kErrBadArray;
  for (;;) {
    DobObject element = DobNullValue();
    bool nestedEnd = false;
    ErrorNumber error = ParseMember(stream, heap, &element, document, &nestedEnd);
    if (nestedEnd) return error;
    if (error == kErrEndOfArray) return 0;
    if (error == kErrEndOfDict) return ReportMisplacedEnd(kErrEndOfDict);
    if (error != 0) return error;
    if ((error = DobArrayPutDirect(valueOut, &element, kDobAppend, heap)) != 0) return error;
  }
}

ErrorNumber ParseNumberObject(SBStream stream, unsigned char firstByte, DobObject* valueOut) {
  int32_t value = 0;
  int32_t generation = 0;
  const uint32_t kind = OPParseNumber(stream, firstByte, &value, &generation);
  switch (kind) {
    case kOPInteger: return DobInitInt(valueOut, value);
    case kOPReal: return DobInitFixed(valueOut, value);
    case kOPReference: return DobInitRef(valueOut, static_cast<uint32_t>(value));
    case kErrEofBeforeData: return kind;  // the end of the file is not reported
    // "n g obj" where a value belongs: a malformed object (the kind is no error number).
    case kOPObjectHeader: return REPORT_ERROR(kErrMalformedObject), kErrMalformedObject;
    default: return REPORT_ERROR(kind), kind;
  }
}

}  // namespace

ErrorNumber OPParseObject(SBStream stream, MMHeap heap, DobObject* valueOut, DobDoc document) {
  if (valueOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobSetNull(valueOut);
  unsigned char ch = 0;
  ErrorNumber error = SkipToToken(stream, &ch);
  if (error != 0) return error;
  switch (ch) {
    case '(':
      return OPParseLiteralString(stream, heap, valueOut, document);
    case '/':
      return OPParseName(stream, valueOut);
    case '<':
      if ((error = SBGetCharFast(stream, &ch)) != 0) return error;
      if (ch == '<') return ParseDictionary(stream, heap, valueOut, document);
      return OPParseHexString(stream, ch, heap, valueOut, document);
    case '>':
      if ((error = SBGetCharFast(stream, &ch)) != 0) return error;
      if (ch == '>') return kErrEndOfDict;
      return REPORT_ERROR(kErrBadDict), kErrBadDict;
    case '[':
      return ParseArray(stream, heap, valueOut, document);
    case ']':
      return kErrEndOfArray;
    case 't':
      if ((error = SBMatchKeyword(stream, "rue")) != 0) return KeywordError(error);
      return DobInitBoolean(valueOut, 1);
    case 'f':
      if ((error = SBMatchKeyword(stream, "alse")) != 0) return KeywordError(error);
      return DobInitBoolean(valueOut, 0);
    case 'n':
      if ((error = SBMatchKeyword(stream, "ull")) != 0) return KeywordError(error);
      DobSetNull(valueOut);
      return 0;
    default:
      break;
  }
  if (IsNumberChar(ch)) return ParseNumberObject(stream, ch, valueOut);
  REPORT_ERROR(kErrMalformedObject);
  return kErrMalformedObject;
}

ErrorNumber OPParseTopObject(SBStream stream, MMHeap heap, DobObject* valueOut, DobDoc document) {
  const bool outerReported = tMisplacedEndReported;  // a load inside another object's parse
  tMisplacedEndReported = false;
  const ErrorNumber error = OPParseObject(stream, heap, valueOut, document);
  const bool reported = tMisplacedEndReported;
  tMisplacedEndReported = outerReported;
  if (reported) return error;
  // The end of a dictionary or an array where one object was asked for is a misplaced
  // delimiter; the end of the file inside an object is a truncated one. Neither was reported
  // on the way up.
  if (error == kErrEndOfDict || error == kErrEndOfArray || error == kErrEofBeforeData ||
      error == kErrEndOfFile) {
    REPORT_ERROR(error);
  }
  return error;
}
