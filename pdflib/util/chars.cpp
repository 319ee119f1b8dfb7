// Zero-terminated and length-prefixed strings, and the command-line splitter.
#include <cstring>

#include "pdflib/util/util.h"

int ToUpperAscii(int ch) { return (ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch; }

// A counted string holds its length in byte 0, up to 255, with the bytes after it. memmove copies
// length+1 bytes, so source and destination may overlap.
void CountedCopy(const unsigned char* source, unsigned char* destination) {
  std::memmove(destination, source, static_cast<size_t>(source[0]) + 1);
}

// The appended text is cut so the total stays within 255. For example, a length of 250 plus 10
// copies 5 bytes and sets the length to 255.
void CountedAppend(const unsigned char* source, unsigned char* destination) {
  size_t have = destination[0];
  size_t add = source[0];
  if (have + add > 255) add = 255 - have;
  std::memmove(destination + 1 + have, source + 1, add);
  destination[0] = static_cast<unsigned char>(have + add);
}

int CountedCompareN(const unsigned char* a, const unsigned char* b, int n) {
  // An n of zero or less counts as equal. Bytes are compared from the start, the length byte
  // included.
  if (n <= 0) return 1;
  return std::memcmp(a, b, static_cast<size_t>(n)) == 0 ? 1 : 0;
}

// The lengths must match first: "\3abc" equals "\3ABC", but not "\4abcd". Only ASCII letters are
// folded.
int CountedEqualNoCase(const unsigned char* a, const unsigned char* b) {
  if (a[0] != b[0]) return 0;
  for (int i = 1; i <= a[0]; ++i) {
    if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return 0;
  }
  return 1;
}

// True when b begins with the text of a. A longer a never matches, and an empty a matches any b.
int CountedStartsWith(const unsigned char* a, const unsigned char* b) {
  if (b[0] < a[0]) return 0;
  return std::memcmp(a + 1, b + 1, a[0]) == 0 ? 1 : 0;
}

// Returns a pointer to the copy's terminating zero, so calls can be chained to concatenate.
char* CopyString(const char* source, char* destination) {
  size_t length = std::strlen(source);
  std::memmove(destination, source, length + 1);
  return destination + length;
}

// Copies until a zero or n characters. When the source is n or longer, destination[n] receives the
// zero, so destination needs n+1 bytes.
void CopyStringN(char* destination, const char* source, int n) {
  if (n < 1) {
    destination[0] = '\0';
    return;
  }
  int i = 0;
  for (; i < n; ++i) {
    destination[i] = source[i];
    if (source[i] == '\0') return;
  }
  destination[n] = '\0';
}

// True when a is a prefix of b; an empty a always matches.
int StringIsPrefix(const char* a, const char* b) {
  return std::strncmp(a, b, std::strlen(a)) == 0 ? 1 : 0;
}

int StringsEqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (ToUpperAscii(static_cast<unsigned char>(*a)) != ToUpperAscii(static_cast<unsigned char>(*b))) {
      return 0;
    }
    if (*a == '\0') return 1;
  }
}

// Splits in place: separators become zeros and argvOut gets pointers into line. A word opened by a
// quote runs to the next quote or tab, spaces included, so a "b c" gives the two words a and b c.
// Returns the word count, or -1 when more than maximum-1 words would be needed.
int SplitCommandLine(char* line, char** argvOut, int maximum) {
  int count = 0;
  char* p = line;
  for (;;) {
    while (*p == ' ' || *p == '\t') *p++ = '\0';
    if (*p == '\0') return count;
    bool quoted = false;
    if (*p == '"') {
      quoted = true;
      ++p;
    }
    if (count >= maximum - 1) return -1;
    argvOut[count++] = p;
    while (*p != '\0' && *p != '\t' && !(quoted ? *p == '"' : *p == ' ')) ++p;
    if (quoted && *p == '"') *p++ = '\0';
    if (*p == '"') ++p;
    if (*p == '\0') return count;
  }
}
