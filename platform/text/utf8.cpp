/*
 * Converts between UTF-8 and UTF-16 and measures UTF-8 sequences. PlatformUtf8SequenceLength is
 * the one validator: PlatformUtf8ToUtf16 decodes with its length without checking again and reads
 * any byte it rejects as Latin-1. AppendCodePoint does the encoding for the other direction and
 * expects a code point no higher than U+10FFFF.
 */
#include "platform/text/utf8.h"

namespace {

// Continuation bytes have the form 10xxxxxx.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

void AppendCodePoint(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

size_t PlatformUtf8CutLength(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  size_t length = maxBytes;
  while (length > 0 && IsContinuation(static_cast<unsigned char>(text[length]))) --length;
  return length;
}

size_t PlatformUtf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return 1;
  size_t length;
  char32_t minimum;
  char32_t cp;
  // C0 and C1 are excluded because they could only start overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, cp = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut short by the end of text is invalid.
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (!IsContinuation(bytes[i])) return 0;
    cp = (cp << 6) | (bytes[i] & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values above U+10FFFF (F4 90 80
  // 80) and encoded surrogates (ED A0 80 is U+D800).
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

std::string PlatformUtf16ToUtf8(std::u16string_view text) {
  std::string out;
  // A lower bound: each unit yields at least one byte.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                          (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      AppendCodePoint(out, cp);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      out.push_back('?');
    } else {
      AppendCodePoint(out, unit);
    }
  }
  return out;
}

std::u16string PlatformUtf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for all the output, since no sequence yields more units than it has bytes: four bytes
  // become two units.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t length = PlatformUtf8SequenceLength(text.substr(i));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data() + i);
    if (length <= 1) {
      // ASCII, or a byte that is not UTF-8: its own value as Latin-1.
      out.push_back(static_cast<char16_t>(bytes[0]));
      ++i;
      continue;
    }
    // The mask strips the lead byte's length marker bits.
    char32_t cp = bytes[0] & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (bytes[k] & 0x3F);
    // The reverse of the pair decoding: 0x1F600 becomes 0xF600, split into D800 + 0x3D and DC00 +
    // 0x200.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return out;
}
