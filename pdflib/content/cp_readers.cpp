// Operand readers of the content interpreter: numbers, names, literal and hexadecimal
// strings, and the skipping of inline image data.
#include <charconv>
#include <cstring>

#include "pdflib/content/cp_context.h"
#include "pdflib/errors/report.h"
#include "pdflib/parser/parser.h"

namespace {

bool IsWhite(int ch) { return ch == '\r' || ch == '\n' || ch == ' ' || ch == '\t'; }

// Copies the scratch into a new string block and pushes it.
ErrorNumber PushStringBlock(CPParseContext context, int32_t length) {
  void* block = nullptr;
  ErrorNumber err = CPAllocate(context, CPStringBlockSize(length), &block);
  if (err != 0) return err;
  if (block == nullptr) return 0;
  const uint32_t byteLength = static_cast<uint32_t>(length);
  std::memcpy(block, &byteLength, sizeof byteLength);
  if (length > 0) std::memcpy(static_cast<unsigned char*>(block) + 4, context->stringScratch, length);
  if (!CPPushToken(reinterpret_cast<uintptr_t>(block), kCPTokenString, context)) {
    return kErrBadDrawingToken;
  }
  return 0;
}

// The value of an octal escape's text: an optional '-' and octal digits, read up to the first
// other character; 0 when there are none.
int OctalValue(const char* text, int length) {
  int i = 0;
  bool negative = false;
  if (i < length && text[i] == '-') {
    negative = true;
    ++i;
  }
  long value = 0;
  bool any = false;
  for (; i < length && text[i] >= '0' && text[i] <= '7'; ++i) {
    value = value * 8 + (text[i] - '0');
    any = true;
  }
  if (!any) return 0;
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

int CPIsHexDigit(int ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

Fixed CPParseNumberText(const char* text, int32_t length, int* okOut) {
  if (okOut != nullptr) *okOut = 0;
  if (text == nullptr || length <= 0) return 0;
  // Only the number characters are ever collected, so no exponent, "inf", "nan" or hex form
  // can reach the conversion; from_chars reads the longest number at the start as "%lf" does,
  // whatever the process locale.
  // Most numbers are short: at most 15 digits are exact in a double, as is a power of ten up
  // to 10^22, so their quotient is the correctly rounded value from_chars would give.
  {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    int32_t i = text[0] == '-' ? 1 : 0;
    const bool negative = i == 1;
    int64_t digits = 0;
    int32_t count = 0;
    int32_t decimals = -1;
    for (; i < length; ++i) {
      const char ch = text[i];
      if (ch >= '0' && ch <= '9') {
        if (count == 15) {
          count = 16;  // too many for the short path
          break;
        }
        digits = digits * 10 + (ch - '0');
        ++count;
        if (decimals >= 0) ++decimals;
      } else if (ch == '.' && decimals < 0) {
        decimals = 0;
      } else {
        break;
      }
    }
    if (i == length && count > 0 && count <= 15) {
      if (okOut != nullptr) *okOut = 1;
      double quick = static_cast<double>(digits);
      if (decimals > 0) quick /= kPowers[decimals];
      return FixedFromDouble(negative ? -quick : quick);
    }
  }
  double value = 0;
  const auto result = std::from_chars(text, text + length, value, std::chars_format::fixed);
  if (result.ec == std::errc::invalid_argument) return 0;
  if (okOut != nullptr) *okOut = 1;
  if (result.ec == std::errc::result_out_of_range) {
    // Too large for a double (or too small to matter): saturate by sign.
    value = (text[0] == '-') ? -1e300 : 1e300;
    if (result.ptr != text) {
      // An underflow reads as 0.
      const char* p = text + (text[0] == '-' ? 1 : 0);
      bool hasNonZeroWhole = false;
      for (; p < result.ptr && *p != '.'; ++p) hasNonZeroWhole |= (*p >= '1' && *p <= '9');
      if (!hasNonZeroWhole) value = 0;
    }
  }
  return FixedFromDouble(value);
}

int CPReadName(CPParseContext context, char* buffer) {
  if (buffer == nullptr) return 0;
  buffer[0] = 0;
  int ch = 0;
  do {
    if (!CPGetChar(context, &ch)) return 0;
  } while (IsWhite(ch));
  int32_t length = 0;
  bool full = false;
  auto keep = [&](int byte) {
    if (length < kCPTokenBufferSize) buffer[length++] = static_cast<char>(byte);
    full = length == kCPTokenBufferSize;
  };
  // As in the object syntax, a name runs up to white space or a delimiter, and "#xx" stands for
  // the byte xx. A '#' without two hexadecimal digits after it is kept as it is, as is "#00":
  // the name's text cannot hold a zero byte.
  for (;;) {
    if (IsWhite(ch) || OPIsDelimiterChar(ch)) break;
    if (ch != '#') {
      keep(ch);
    } else {
      int high = 0;
      if (!CPGetChar(context, &high)) {
        keep('#');
        ch = 0;
        break;
      }
      if (!CPIsHexDigit(high)) {
        keep('#');
        ch = high;  // read as the name's next character
        if (!full) continue;
      } else {
        int low = 0;
        if (!CPGetChar(context, &low)) {
          keep('#');
          keep(high);
          ch = 0;
          break;
        }
        const int byte = CPIsHexDigit(low) ? OPHexPairToByte(high, low) : 0;
        if (byte != 0) {
          keep(byte);
        } else if (CPIsHexDigit(low)) {
          keep('#');
          keep(high);
          keep(low);
        } else {
          keep('#');
          keep(high);
          ch = low;  // read as the name's next character
          if (!full) continue;
        }
        ch = low;
      }
    }
    if (full) {
      // Cut: the last character read also starts the next token.
      REPORT_WARNING(kErrTokenTooLong);
      break;
    }
    if (!CPGetChar(context, &ch)) {
      ch = 0;
      break;
    }
  }
  buffer[length] = 0;
  return ch;
}

ErrorNumber CPReadLiteralString(CPParseContext context) {
  if (context == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  unsigned char* scratch = context->stringScratch;
  int32_t units = 0;
  int32_t depth = 0;
  auto store = [&](int ch) -> bool {
    if (units * 2 >= kCPMaxStringBytes) return false;
    scratch[units * 2] = static_cast<unsigned char>(ch);
    scratch[units * 2 + 1] = 0;
    ++units;
    return true;
  };
  int ch = 0;
  for (;;) {
    if (!CPGetChar(context, &ch)) return REPORT_ERROR(kErrBadStringToken), kErrBadStringToken;
    int stored = ch;
    if (ch == '(') {
      ++depth;
    } else if (ch == ')') {
      if (depth == 0) break;
      --depth;
    } else if (ch == '\\') {
      if (!CPGetChar(context, &ch)) return REPORT_ERROR(kErrBadStringToken), kErrBadStringToken;
      switch (ch) {
        case 'n': stored = 10; break;
        case 'r': stored = 13; break;
        case 't': stored = 9; break;
        case 'b': stored = 8; break;
        case 'f': stored = 12; break;
        case '\r':
        case '\n': {
          // A line continuation stores nothing; a character after it other than a line end
          // is read again as an ordinary character of the string.
          int next = 0;
          if (!CPGetChar(context, &next)) {
            return REPORT_ERROR(kErrBadStringToken), kErrBadStringToken;
          }
          if (next != '\r' && next != '\n') CPUngetChar(context);
          continue;
        }
        default:
          if ((ch >= '0' && ch <= '9') || ch == '-') {
            char digits[3] = {static_cast<char>(ch), 0, 0};
            int count = 1;
            while (count < 3) {
              int next = 0;
              if (!CPGetChar(context, &next)) {
                return REPORT_ERROR(kErrBadStringToken), kErrBadStringToken;
              }
              if (!((next >= '0' && next <= '9') || next == '-')) {
                // Read again as the string's next character: it may be the closing ')'.
                CPUngetChar(context);
                break;
              }
              digits[count++] = static_cast<char>(next);
            }
            stored = OctalValue(digits, count) & 0xFF;
          } else {
            stored = ch;  // "\(", "\)", "\\" and any other character: the character itself
          }
          break;
      }
    }
    if (!store(stored)) return REPORT_ERROR(kErrStringTooLarge), kErrStringTooLarge;
  }
  return PushStringBlock(context, units * 2);
}

ErrorNumber CPReadHexString(CPParseContext context, int firstChar) {
  if (context == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  unsigned char* scratch = context->stringScratch;
  int32_t length = 0;
  int high = -1;  // first digit of a pair still waiting for its second
  int ch = firstChar;
  bool haveChar = true;
  for (;;) {
    if (!haveChar && !CPGetChar(context, &ch)) {
      return REPORT_ERROR(kErrBadStringToken), kErrBadStringToken;
    }
    haveChar = false;
    if (ch == '>') break;
    if (ch == ' ' || ch == '\t') continue;
    if (!CPIsHexDigit(ch)) return kErrBadStringToken;
    if (high < 0) {
      high = ch;
      continue;
    }
    if (length >= kCPMaxStringBytes) return REPORT_ERROR(kErrStringTooLarge), kErrStringTooLarge;
    scratch[length++] = static_cast<unsigned char>(OPHexPairToByte(high, ch));
    high = -1;
  }
  if (high >= 0) {
    if (length >= kCPMaxStringBytes) return REPORT_ERROR(kErrStringTooLarge), kErrStringTooLarge;
    scratch[length++] = static_cast<unsigned char>(OPHexPairToByte(high, '0'));
  }
  // Each pair of bytes is one big-endian code; the block holds little-endian units.
  for (int32_t i = 0; i + 1 < length; i += 2) {
    const unsigned char first = scratch[i];
    scratch[i] = scratch[i + 1];
    scratch[i + 1] = first;
  }
  void* block = nullptr;
  ErrorNumber err = CPAllocate(context, CPStringBlockSize(length), &block);
  if (err != 0) return err;
  if (block == nullptr) return kErrNoMemHeap;
  const uint32_t byteLength = static_cast<uint32_t>(length);
  std::memcpy(block, &byteLength, sizeof byteLength);
  if (length > 0) std::memcpy(static_cast<unsigned char*>(block) + 4, scratch, length);
  if (!CPPushToken(reinterpret_cast<uintptr_t>(block), kCPTokenString, context)) {
    return kErrBadDrawingToken;
  }
  // The text operators need to know: a simple font reads these bytes one code each.
  context->tokenHex[context->tokenCount - 1] = 1;
  return 0;
}

ErrorNumber CPSkipInlineImage(CPParseContext context) {
  int before2 = 0;
  int before1 = 0;
  int ch = 0;
  for (;;) {
    if (!CPGetChar(context, &ch)) return kErrBadDrawingToken;
    if (IsWhite(ch) && before2 == 'E' && before1 == 'I') return 0;
    before2 = before1;
    before1 = ch;
  }
}
