// Reading one line of a coordinate file: keyword, rectangle numbers and parameter.
#pragma once

#include "pdflib/coord/coord_rect.h"

struct CPCoordinateLine {
  char keyword[kCPKeywordBufferSize];  // cut to fit when keywordTooLong
  int keywordTooLong;                  // such a token matches no keyword
  Fixed rect[4];                       // left, top, right, bottom; missing numbers are 0
  int32_t numbersRead;
  char16_t parameter[kCPRectTextUnits];
  int32_t parameterLength;  // units, without the terminator
};

// Splits a line (terminated, as the line reader stores it). 0 when it holds no keyword.
int CPParseCoordinateLine(const char* line, CPCoordinateLine* out);

// The decimal integers at the start of a parameter (blanks before each), saturated to 32 bits;
// numbers that are not there stay as they are.
void CPReadParameterNumbers(const char16_t* parameter, int32_t* number1, int32_t* number2);

// The command code of a keyword (ASCII case ignored), option keywords 531 to 534 included; 0 for
// an unknown keyword.
int32_t CPCoordinateCodeOfKeyword(const char* keyword);
