// Small shared functions: character classes, 16.16 fixed point, paths, UTF-16 and
// length-prefixed strings, and the command-line splitter.
#pragma once

#include <string>

#include "core/types.h"

// Character classes of the PDF tokenizers (1 or 0). Inline: the parsers ask them of every byte.
inline int IsEndOfLineChar(int ch) { return ch == 13 || ch == 10; }
inline int IsSpaceOrTab(int ch) { return ch == 32 || ch == 9; }
inline int IsWhiteSpaceChar(int ch) { return IsEndOfLineChar(ch) || IsSpaceOrTab(ch); }
inline int IsNumberChar(int ch) { return ch == '-' || ch == '.' || (ch >= '0' && ch <= '9'); }
inline int IsSignOrDigit(int ch) { return ch == '-' || (ch >= '0' && ch <= '9'); }

struct FixedMatrix {
  Fixed a, b, c, d, e, f;
};

Fixed FixedMul(Fixed x, Fixed y);
Fixed FixedDiv(Fixed x, Fixed y);
// A real as 16.16: value * 65536 + 0.5 truncated toward zero, saturated to the 32-bit range
// (non-finite values give 0).
Fixed FixedFromDouble(double value);
// value / 65536 as "%lf" writes it (six decimals, ties to even), whatever the locale: "72.000000",
// "-0.500000". out needs kFixedTextSize bytes; the text is NUL-terminated, its length returned.
constexpr size_t kFixedTextSize = 24;
size_t FormatFixed(Fixed value, char* out);
void SetFixedMatrix(FixedMatrix* matrix, Fixed a, Fixed b, Fixed c, Fixed d, Fixed e, Fixed f);
void SetIdentityMatrix(FixedMatrix* matrix);
void ConcatFixedMatrix(const FixedMatrix* m1, const FixedMatrix* m2, FixedMatrix* out);

// Paths: '\' and '/' are both separators.
const char* GetBaseName(const char* path);
const char16_t* GetBaseNameWide(const char16_t* path);
void AppendPathSeparator(void* path, int wide);
int GetParentFolder(const void* path, void* folderOut, int wide);
int CreateFolderPath(const void* path, int wide);
void StripTrailingSeparator(char* path);
void CutToParentFolder(char* path);
// The path as one word of a shell command in advice: kept when it is plain, else in single
// quotes; a relative path that begins with '-' gets "./" so that it is not taken for an option.
std::string ShellWord(const std::string& path);

// Length of a zero-terminated text of either width, in characters.
template <typename Char>
size_t TextLength(const Char* text) {
  return std::char_traits<Char>::length(text);
}

// UTF-16 strings.
size_t WideLength(const char16_t* text);
size_t WideByteLength(const char16_t* text);
char16_t* WideCopy(char16_t* destination, const char16_t* source);
char16_t* WideAppend(char16_t* destination, const char16_t* source);
int WideCompare(const char16_t* a, const char16_t* b);
const char16_t* WideFindString(const char16_t* text, const char16_t* pattern);

// Length-prefixed strings: a length byte, then that many bytes.
void CountedCopy(const unsigned char* source, unsigned char* destination);
void CountedAppend(const unsigned char* source, unsigned char* destination);
int CountedCompareN(const unsigned char* a, const unsigned char* b, int n);
int CountedEqualNoCase(const unsigned char* a, const unsigned char* b);
int CountedStartsWith(const unsigned char* a, const unsigned char* b);

// Zero-terminated strings.
char* CopyString(const char* source, char* destination);
void CopyStringN(char* destination, const char* source, int n);
int StringIsPrefix(const char* a, const char* b);
int StringsEqualNoCase(const char* a, const char* b);
int ToUpperAscii(int ch);

// Splits line in place into at most maximum - 1 tokens; -1 when the count reaches maximum.
int SplitCommandLine(char* line, char** argvOut, int maximum);
