// Content tokens: the operand readers of the content interpreter and its token stack.
#pragma once

#include "core/types.h"

struct CPParseContextRec;
using CPParseContext = CPParseContextRec*;

// Kind of a token-stack entry.
enum CPTokenKind : int32_t {
  kCPTokenEmpty = 0,
  kCPTokenNull = 1,
  kCPTokenName = 2,        // value: heap copy of the name text, NUL-terminated, without '/'
  kCPTokenNumber = 3,      // value: heap cell holding one Fixed
  kCPTokenString = 4,      // value: string block
  kCPTokenArrayStart = 5,
  kCPTokenArrayEnd = 6,
  kCPTokenDictStart = 7,
  kCPTokenDict = 8,        // a whole << ... >>
  kCPTokenBoolean = 9,     // value: 0 or 1
};

constexpr int32_t kCPTokenStackSize = 8000;
// Longest name, number or operator text the interpreter keeps (its buffer adds a terminator).
constexpr int32_t kCPTokenBufferSize = 400;
// Longest string: 131071 units (262142 bytes) in the 262144-byte string scratch.
constexpr int32_t kCPStringScratchSize = 262144;
constexpr int32_t kCPMaxStringBytes = 262142;

// A string block: a u32 byte length, then that many bytes of 16-bit little-endian units.
// Bytes of a block holding length text bytes.
constexpr int32_t CPStringBlockSize(int32_t length) { return length + 4; }
inline const unsigned char* CPStringBytes(const void* block) {
  return static_cast<const unsigned char*>(block) + 4;
}
inline uint32_t CPStringLength(const void* block) {
  return *static_cast<const uint32_t*>(block);
}

// Token stack.
int CPPushToken(uintptr_t value, int32_t kind, CPParseContext context);
int CPClearTokens(CPParseContext context);
int CPPopToken(uintptr_t* valueOut, int32_t* kindOut, CPParseContext context);
int CPPopTokenOfKind(uintptr_t* valueOut, int32_t kind, CPParseContext context);
ErrorNumber CPPopString(void** blockOut, CPParseContext context);
int CPPopFixed(Fixed* valueOut, CPParseContext context);
int32_t CPGetTokenCount(CPParseContext context);
void CPSetTokenCount(CPParseContext context, int32_t count);
ErrorNumber CPGetTokenKind(int32_t index, int32_t* kindOut, CPParseContext context);
ErrorNumber CPGetTokenValue(int32_t index, uintptr_t* valueOut, CPParseContext context);
// 1 when the entry at index is a string read from a hexadecimal string, else 0.
int CPTokenIsHexString(int32_t index, CPParseContext context);

// Readers, called after the interpreter has read the first character.
// buffer holds kCPTokenBufferSize + 1 bytes; returns the character that ended the name.
int CPReadName(CPParseContext context, char* buffer);
ErrorNumber CPReadLiteralString(CPParseContext context);
ErrorNumber CPReadHexString(CPParseContext context, int firstChar);
ErrorNumber CPSkipInlineImage(CPParseContext context);
int CPIsHexDigit(int ch);

// The number text of a token buffer as Fixed (saturating); 0 when it holds no number.
// ok (may be null) is 1 when a number was read.
Fixed CPParseNumberText(const char* text, int32_t length, int* okOut);
