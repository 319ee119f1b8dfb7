// OPParseObject: one object in PDF syntax, with arrays and dictionaries parsed recursively.
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/parser/parse_internal.h"
#include "pdflib/stream/sb.h"
#include "pdflib/util/util.h"

namespace {

// Arrays and dictionaries open on this thread's parse, counted across the loads of indirect
// objects that a stream's /Length starts, so that hostile nesting ends in an error instead of a
// stack overflow.
thread_local int tNestingDepth = 0;

class NestingLevel {
 public:
  NestingLevel() { ++tNestingDepth; }
  ~NestingLevel() { --tNestingDepth; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;
};

ErrorNumber RefuseTooDeep(DobObject* valueOut) {
  DobSetNull(valueOut);
  REPORT_ERROR(kErrMalformedObject);
  return kErrMalformedObject;
}

// Passes over white space and comments; chOut receives the first byte of the next token.
ErrorNumber SkipToToken(SBStream stream, unsigned char* chOut) {
  ErrorNumber error = 0;
  for (;;) {
    if ((error = SBGetChar(stream, chOut)) != 0) return error;
    if (IsWhiteSpaceChar(*chOut)) continue;
    if (*chOut != '%') return 0;
    do {
      if ((error = SBGetChar(stream, chOut)) != 0) return error;
    } while (!IsEndOfLineChar(*chOut));
  }
}

// Does an integer /Length (references resolved through the document) make the dictionary the
// head of a stream object?
bool HasIntegerLength(SBStream stream, const DobObject* dictionary, MMHeap heap, DobDoc document) {
  SBAtom lengthAtom = 0;
  if (SBAtomFromName(stream, &lengthAtom, "Length", SRC_LINE_FILE) != 0) return false;
  DobObject* length = nullptr;
  if (DobDictGet(dictionary, lengthAtom, &length, heap, document) != 0 || length == nullptr)
    return false;
  if (DobIsRef(length)) {
    DobObject* resolved = nullptr;
    if (DobResolve(length, &resolved, heap, document) != 0 || resolved == nullptr) return false;
    length = resolved;
  }
  return DobGetRawType(length) == DobInt;
}

// After ">>" of a dictionary with an integer /Length: "stream" and its line end make the
// dictionary a stream object whose data starts right after them. Anything else leaves the
// dictionary as it is; so does the end of the file.
ErrorNumber MaybeMakeStream(SBStream stream, int64_t afterDictionary, MMHeap heap,
                            DobObject* valueOut, DobDoc document) {
  ErrorNumber error = 0;
  if ((error = SBSeek(stream, afterDictionary, 1)) != 0) return error;
  unsigned char ch = 0;
  do {
    if (SBGetChar(stream, &ch) != 0) return 0;
  } while (IsWhiteSpaceChar(ch));
  if (ch != 's') return SBStepBack(stream);
  if (SBMatchKeyword(stream, "tream") != 0) return 0;
  if (SBGetChar(stream, &ch) != 0 || !IsEndOfLineChar(ch)) return 0;
  if (SBGetChar(stream, &ch) == 0 && !IsEndOfLineChar(ch)) {
    if ((error = SBStepBack(stream)) != 0) return error;
  }
  int64_t dataOffset = 0;
  if ((error = SBGetPos(stream, &dataOffset)) != 0) return error;
  const DobObject dictionary = *valueOut;
  return DobInitStream(valueOut, &dictionary, stream, dataOffset, heap, document);
}

ErrorNumber ParseDictionary(SBStream stream, MMHeap heap, DobObject* valueOut, DobDoc document) {
  if (tNestingDepth >= kOPMaxNesting) return RefuseTooDeep(valueOut);
  NestingLevel level;
  if (DobInitDict(valueOut, 8, heap, document) != 0 || DobGetRawType(valueOut) != DobDict)
    return REPORT_ERROR(kErrBadDict), kErrBadDict;
  ErrorNumber error = 0;
  for (;;) {
    DobObject key = DobNullValue();
    error = OPParseObject(stream, heap, &key, document);
    if (error == kErrEndOfDict) break;
    if (error != 0 || DobGetRawType(&key) != DobName)
      return REPORT_ERROR(kErrDictKeyNotName), kErrDictKeyNotName;
    DobObject value = DobNullValue();
    error = OPParseObject(stream, heap, &value, document);
    if (error == kErrEndOfDict) return kErrBadDict;
    if (error != 0) return error;
    error = DobDictPutDirect(valueOut, static_cast<SBAtom>(DobGetRawValue(&key)),
                             DobGetRawType(&value), DobGetRawValue(&value), heap);
    if (error != 0) return error;
  }
  int64_t afterDictionary = 0;
  if ((error = SBGetPos(stream, &afterDictionary)) != 0) return error;
  // Looking up /Length may load other objects and move the stream.
  if (!HasIntegerLength(stream, valueOut, heap, document)) return 0;
  return MaybeMakeStream(stream, afterDictionary, heap, valueOut, document);
}

ErrorNumber ParseArray(SBStream stream, MMHeap heap, DobObject* valueOut, DobDoc document) {
  if (tNestingDepth >= kOPMaxNesting) return RefuseTooDeep(valueOut);
  NestingLevel level;
  if (DobInitArray(valueOut, 0, 10, heap) != 0 || DobGetRawType(valueOut) != DobArray)
    return REPORT_ERROR(kErrBadArray), kErrBadArray;
  for (;;) {
    DobObject element = DobNullValue();
    ErrorNumber error = OPParseObject(stream, heap, &element, document);
    if (error == kErrEndOfArray) return 0;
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
      if ((error = SBGetChar(stream, &ch)) != 0) return error;
      if (ch == '<') return ParseDictionary(stream, heap, valueOut, document);
      return OPParseHexString(stream, ch, heap, valueOut, document);
    case '>':
      if ((error = SBGetChar(stream, &ch)) != 0) return error;
      return ch == '>' ? kErrEndOfDict : kErrBadDict;
    case '[':
      return ParseArray(stream, heap, valueOut, document);
    case ']':
      return kErrEndOfArray;
    case 't':
      if ((error = SBMatchKeyword(stream, "rue")) != 0) return error;
      return DobInitBoolean(valueOut, 1);
    case 'f':
      if ((error = SBMatchKeyword(stream, "alse")) != 0) return error;
      return DobInitBoolean(valueOut, 0);
    case 'n':
      if ((error = SBMatchKeyword(stream, "ull")) != 0) return error;
      DobSetNull(valueOut);
      return 0;
    default:
      break;
  }
  if (IsNumberChar(ch)) return ParseNumberObject(stream, ch, valueOut);
  REPORT_ERROR(kErrMalformedObject);
  return kErrMalformedObject;
}
