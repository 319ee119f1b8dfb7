// UTF-8 <-> UTF-16 conversions. Narrow ("ANSI") text of the whole system is UTF-8.
#pragma once

#include <string>
#include <string_view>

// UTF-16 to UTF-8. Surrogate pairs become one 4-byte sequence; a lone surrogate becomes '?'.
std::string PlatformUtf16ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16. A byte that does not start a valid UTF-8 sequence (overlong forms, encoded
// surrogates and values above U+10FFFF are invalid) is taken as one Latin-1 character, so any
// byte string converts and never yields more units than it has bytes.
std::u16string PlatformUtf8ToUtf16(std::string_view text);

// Number of bytes of the valid UTF-8 sequence that starts text, or 0 when there is none.
size_t PlatformUtf8SequenceLength(std::string_view text);

// The longest prefix of text of at most maxBytes bytes that does not end inside a UTF-8
// sequence (continuation bytes after the cut are left out with their lead): its length.
size_t PlatformUtf8CutLength(std::string_view text, size_t maxBytes);
