#include "pdflib/parser/parser.h"

int OPIsDelimiterChar(int ch) {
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

int OPIsRegularChar(int ch) {
  if (ch < 33 || ch > 126) return 0;
  return OPIsDelimiterChar(ch) ? 0 : 1;
}

int OPIsNameChar(int ch) { return (ch >= 0x80 && ch <= 0xFF) || OPIsRegularChar(ch); }

int OPHexDigitValue(int ch) {
  if (ch >= '1' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return 0;
}

int OPHexPairToByte(int high, int low) { return OPHexDigitValue(high) * 16 + OPHexDigitValue(low); }
