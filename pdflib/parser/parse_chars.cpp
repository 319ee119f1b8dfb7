#include "pdflib/parser/parser.h"

int OPIsRegularChar(int ch) {
  if (ch < 33 || ch > 126) return 0;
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
      return 0;
    default:
      return 1;
  }
}

int OPHexDigitValue(int ch) {
  if (ch >= '1' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return 0;
}

int OPHexPairToByte(int high, int low) { return OPHexDigitValue(high) * 16 + OPHexDigitValue(low); }
