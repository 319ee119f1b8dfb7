// The keywords of the coordinate-file commands and the small helpers around them.
#include <cstring>

#include "pdflib/coord/coord_line.h"
#include "pdflib/errors/report.h"

namespace {

// Pairs a coordinate-file command code with its keyword text.
struct Keyword {
  int32_t code;
  const char* text;
};

// Codes run from 501 to 549 with no entry for 517, so looking up 517 by code gives null. Both
// lookups scan the table in order, and the first match wins.
constexpr Keyword kKeywords[] = {
    {501, "splitontextchange"},
    {502, "splitOnTextChangeAfterString"},
    {503, "splitOnTextChangeAfterStringOnly"},
    {504, "includeInASingleFragmentIfTextIsPresent"},
    {505, "includeiftextispresent"},
    {506, "IncludeIfTextContainedInBox"},
    {507, "IncludeIfTextChangeAfterString"},
    {508, "excludeiftextispresent"},
    {509, "excludeIfTextContainedInBox"},
    {510, "excludeIfTextChangeAfterString"},
    {511, "excludeIfNoTextContainedInBox"},
    {512, "includeIfNoTextContainedInBox"},
    {513, "splitiftextcontainedinbox"},
    {514, "splitiftextnotcontainedinbox"},
    {515, "splitifthistextrepeats"},
    {516, "splitiftextisinarun"},
    {518, "splitiftextispresent"},
    {519, "ProvideBaseFileName"},
    {520, "providefilename"},
    {521, "ProvideFileNameIfStringInBox"},
    {522, "providefilenamefromfirstword"},
    {523, "providefilenamefromselectedword"},
    {524, "providefilenamefromrangeofcharacters"},
    {525, "providefilenameafterstring"},
    {526, "ProvideFileNameAfterStringInBox"},
    {527, "providefilenamebetweenstrings"},
    {528, "deletecharactersfromfilename"},
    {529, "extractseparatorchar"},
    {530, "filterfilename"},
    {531, "getfilenamesfromlistinfile"},
    {532, "includeAll"},
    {533, "skipheader"},
    {534, "extractFilename"},
    {535, "addtofilename"},
    {536, "AddToFileNameTextInBox"},
    {537, "AddToFileNameIfStringInBox"},
    {538, "AddToFileNameAfterStringInBox"},
    {539, "AddSplitDateToFilename"},
    {540, "extracttext"},
    {541, "extractTextLineAfterString"},
    {542, "extractTextLineAfterStringInRect"},
    {543, "extracttextskipwords"},
    {544, "extracttextskipthisword"},
    {545, "extracttextskipcharacters"},
    {546, "extracttextselectedwords"},
    {547, "extractOnlyIfThisTextInRect"},
    {548, "extractOnlyIfThisTextNotInRect"},
    {549, "fillInfoDictEntry"},
};

// Compares the strings until either one ends, so they match only when both end at the same point.
// For example, "INCLUDEALL" matches "includeAll", but "includeAllX" does not.
bool EqualNoCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (!CPCharsEqualNoCase(static_cast<unsigned char>(*a), static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  return *a == *b;
}

}  // namespace

// Returns the keyword text as the table spells it, or null for a code that is not in the table.
const char* CPCoordinateKeyword(int32_t code) {
  for (const Keyword& keyword : kKeywords) {
    if (keyword.code == code) return keyword.text;
  }
  return nullptr;
}

// Returns 0 for a null or unknown keyword; no table entry uses 0. Case is ignored, so
// "ProvideFileName" gives 520.
int32_t CPCoordinateCodeOfKeyword(const char* keyword) {
  if (keyword == nullptr) return 0;
  for (const Keyword& entry : kKeywords) {
    if (EqualNoCase(keyword, entry.text)) return entry.code;
  }
  return 0;
}

// Folds only ASCII A–Z, so accented or non-ASCII letters must match exactly. Returns 1 or 0.
int CPCharsEqualNoCase(int a, int b) {
  const auto lower = [](int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return lower(a) == lower(b) ? 1 : 0;
}

// The keyword must start the line, ignoring case. Only spaces, not tabs, may come between it and
// the opening quote. For example, `Name  "abc"` gives "abc", while `NameX "abc"` gives 0.
int CPMatchKeywordValue(const char* line, const char* keyword, char* valueOut, int32_t valueSize) {
  if (line == nullptr || keyword == nullptr) return 0;
  const char* p = line;
  for (const char* k = keyword; *k != '\0'; ++k, ++p) {
    if (*p == '\0' || !CPCharsEqualNoCase(static_cast<unsigned char>(*p),
                                          static_cast<unsigned char>(*k))) {
      return 0;
    }
  }
  while (*p == ' ') ++p;
  if (*p != '"') return 0;
  ++p;
  if (valueOut != nullptr && valueSize > 0) {
    int32_t n = 0;
    // Copies up to the closing quote or the end of the line, keeping at most valueSize-1
    // characters plus the terminator. A missing closing quote is accepted.
    for (; *p != '\0' && *p != '"' && n < valueSize - 1; ++p) valueOut[n++] = *p;
    valueOut[n] = '\0';
  }
  return 1;
}

// Resets count records; a count of zero or less leaves them untouched. Only the first unit of each
// string is cleared. Always returns 0.
ErrorNumber CPClearCoordinateRects(CPCoordinateRect* records, int32_t count) {
  if (records == nullptr) return 0;
  for (int32_t i = 0; i < count; ++i) {
    CPCoordinateRect& record = records[i];
    record.code = 0;
    record.left = record.top = record.right = record.bottom = 0;
    record.foundLength = 0;
    record.found = 0;
    record.parameter[0] = u'\0';
    record.foundText[0] = u'\0';
  }
  return 0;
}
