// Fragment names from bookmark titles.
#include <algorithm>
#include <memory>
#include <new>

#include "engine/split/bookmarks.h"
#include "pdflib/content/unicode_map.h"
#include "pdflib/file/pf.h"
#include "pdflib/file/pf_confine.h"
#include "platform/text/utf8.h"

namespace {

constexpr size_t kNameMaxUnits = 90;

// Windows-1252 codes 0x80..0x9F; the others are Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::u16string Cp1252ToUtf16(const std::string& bytes) {
  std::u16string text;
  for (unsigned char byte : bytes) {
    text.push_back(byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : char16_t{byte});
  }
  return text;
}

// Zeros that end a title are a writer's terminator: they are left off and nothing is lost.
// One inside would end the name early, so it becomes '_' like the other controls (the
// cleaning takes those below the blank; DEL is taken here).
template <typename Text>
void ZerosAndDeleteToCharacters(Text* text) {
  while (!text->empty() && text->back() == 0) text->pop_back();
  for (auto& ch : *text) {
    if (ch == 0 || ch == 0x7F) ch = '_';
  }
}

// The title's bytes read as PDFDocEncoding, as Windows-1252 bytes. A control byte (below 0x20)
// becomes '_' rather than ending the name; any other byte without a mapping ends it.
// Without a map the bytes stay as they are.
std::string PdfDocToCp1252(std::string title) {
  ZerosAndDeleteToCharacters(&title);
  std::unique_ptr<CUnicodeMap> map(new (std::nothrow) CUnicodeMap());
  if (map == nullptr || !map->Load(nullptr, 0, "PDFDocEncoding")) return title;
  std::string mapped;
  for (unsigned char byte : title) {
    const uint16_t code = map->Map(byte);
    if ((code & 0xFF) != 0) {
      mapped.push_back(static_cast<char>(code & 0xFF));
    } else if (byte < 0x20) {
      mapped.push_back('_');
    } else {
      break;
    }
  }
  return mapped;
}

// A title is all the document's: its name never starts with a dot. A stem of dots alone is left
// for the writer, which names it "untitled".
template <typename Text>
void Unhide(Text* stem) {
  if (std::all_of(stem->begin(), stem->end(), [](auto ch) { return ch == '.'; })) return;
  PFUnhideName(stem->data(), sizeof(typename Text::value_type) == 2 ? 1 : 0);
}

void WideName(const std::string& title, std::u16string* wideOut) {
  std::u16string units(title.size() + 1, u'\0');
  const int32_t count =
      PFUnicodeTextToWide(units.data(), reinterpret_cast<const unsigned char*>(title.data()),
                          static_cast<int32_t>(title.size()));
  units.resize(static_cast<size_t>(count));
  ZerosAndDeleteToCharacters(&units);
  units.push_back(u'\0');
  PFSanitizeFileName(units.data(), 1);
  units.resize(std::char_traits<char16_t>::length(units.c_str()));
  // The cut to 90 units must not leave half a surrogate pair.
  if (units.size() == kNameMaxUnits && units.back() >= 0xD800 && units.back() < 0xDC00) {
    units.pop_back();
  }
  Unhide(&units);
  *wideOut = units + u".PDF";
}

void NarrowName(const std::string& title, std::string* narrowOut) {
  std::string text = PdfDocToCp1252(title);
  char extension[5] = {};
  text.push_back('\0');
  PFStripPdfExtension(text.data(), extension, 0);
  PFSanitizeFileName(text.data(), 0);
  text.resize(std::char_traits<char>::length(text.c_str()));
  Unhide(&text);
  // Cleaned and cut as Windows-1252, one byte a character, then written as UTF-8.
  *narrowOut = PlatformUtf16ToUtf8(Cp1252ToUtf16(text)) + (extension[0] != 0 ? extension : ".PDF");
}

}  // namespace

void SplitByBookmarkMakeName(const std::string& title, std::string* narrowOut,
                             std::u16string* wideOut, int* wide) {
  narrowOut->clear();
  wideOut->clear();
  const bool unicode = title.size() >= 2 && static_cast<unsigned char>(title[0]) == 0xFE &&
                       static_cast<unsigned char>(title[1]) == 0xFF;
  *wide = unicode ? 1 : 0;
  if (unicode) {
    WideName(title, wideOut);
  } else {
    NarrowName(title, narrowOut);
  }
}
