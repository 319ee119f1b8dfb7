/*
 * Turns hexadecimal digit characters into numeric values.
 */
#include "pdflib/parser/parser.h"

int OPHexDigitValue(int ch) {
  if (ch >= '1' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  // Other bytes, '0' included, give 0.
  return 0;
}

// For example, '4','f' gives 79.
int OPHexPairToByte(int high, int low) { return OPHexDigitValue(high) * 16 + OPHexDigitValue(low); }
