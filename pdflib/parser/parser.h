// The object parser: one PDF object from the current position of a stream.
#pragma once

#include "pdflib/file/pf.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// Results of OPParseNumber; any other value is an ErrorNumber.
enum OPNumberKind : uint32_t {
  kOPInteger = 200,
  kOPReal = 201,
  kOPReference = 202,
  kOPObjectHeader = 203,
};

// Deepest nesting of arrays and dictionaries accepted (deeper input gives 702).
constexpr int kOPMaxNesting = 256;

ErrorNumber OPParseObject(SBStream stream, MMHeap heap, DobObject* valueOut, DobDoc document);
// OPParseObject for a caller that wants exactly one object (an indirect object, a trailer):
// the end-of-dictionary and end-of-array signals and the end of the file, which the recursion
// hands up unreported, are reported here.
ErrorNumber OPParseTopObject(SBStream stream, MMHeap heap, DobObject* valueOut, DobDoc document);
// valueOut receives the integer, the Fixed, or the object number.
uint32_t OPParseNumber(SBStream stream, int firstByte, int32_t* valueOut, int32_t* generationOut);
// % ( ) < > [ ] { } /: each ends a name, a number or an operator and starts the next token.
inline int OPIsDelimiterChar(int ch) {
  switch (ch) {
    case '%':
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
      return 1;
    default:
      return 0;
  }
}
// The bytes 33 to 126 but the delimiters: what the writer writes as itself in a name.
inline int OPIsRegularChar(int ch) {
  if (ch < 33 || ch > 126) return 0;
  return OPIsDelimiterChar(ch) ? 0 : 1;
}
// A byte of a name's text: a regular byte, or any byte from 0x80 up, which writers of names in
// legacy multi-byte encodings put there without a '#' escape. Inline, as the parsers ask it of
// every byte of every name.
inline int OPIsNameChar(int ch) { return (ch >= 0x80 && ch <= 0xFF) || OPIsRegularChar(ch); }
int OPHexDigitValue(int ch);
int OPHexPairToByte(int high, int low);
