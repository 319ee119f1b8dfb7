// Character filters of fragment names: deleting listed characters and replacing characters pair
// by pair, for narrow and UTF-16 text.
#include "pdflib/coord/rule_eval.h"

namespace {

// Compacts in place with a write pointer trailing the read pointer, keeping order; for example
// list "-" turns "a-b-c" into "abc". A null or empty list leaves the text untouched.
template <typename Char>
void DeleteCharacters(Char* text, const Char* list) {
  if (text == nullptr || list == nullptr || list[0] == 0) return;
  Char* out = text;
  for (const Char* p = text; *p != 0; ++p) {
    bool listed = false;
    for (const Char* l = list; *l != 0; ++l) {
      if (*l == *p) {
        listed = true;
        break;
      }
    }
    if (!listed) *out++ = *p;
  }
  *out = 0;
}

template <typename Char>
void ReplaceCharacters(Char* text, const Char* pairs) {
  if (text == nullptr || pairs == nullptr || pairs[0] == 0) return;
  for (Char* p = text; *p != 0; ++p) {
    // Pairs are scanned two units at a time and the first matching first character wins; pairs
    // "-_/." turn "a-b/c" into "a_b.c".
    for (const Char* pair = pairs; pair[0] != 0; pair += 2) {
      if (pair[0] == *p) {
        *p = pair[1];  // a lone last character has the terminator as its replacement
        break;
      }
      // A pair whose second unit is the terminator is the last one; stepping two more units would
      // pass the list's end.
      if (pair[1] == 0) break;
    }
    // A replacement by the terminator ends the text at that position, so scanning stops there.
    if (*p == 0) return;
  }
}

}  // namespace

void CPDeleteCharacters(void* text, const void* list, int wide) {
  if (wide) {
    DeleteCharacters(static_cast<char16_t*>(text), static_cast<const char16_t*>(list));
  } else {
    DeleteCharacters(static_cast<char*>(text), static_cast<const char*>(list));
  }
}

void CPReplaceCharacters(void* text, const void* pairs, int wide) {
  if (wide) {
    ReplaceCharacters(static_cast<char16_t*>(text), static_cast<const char16_t*>(pairs));
  } else {
    ReplaceCharacters(static_cast<char*>(text), static_cast<const char*>(pairs));
  }
}

// A terminator is never reported as listed, and a null list lists nothing.
int CPIsCharInList(char ch, const char* list) {
  if (list == nullptr || ch == '\0') return 0;
  for (; *list != '\0'; ++list) {
    if (*list == ch) return 1;
  }
  return 0;
}

int CPIsWideCharInList(char16_t ch, const char16_t* list) {
  if (list == nullptr || ch == u'\0') return 0;
  for (; *list != u'\0'; ++list) {
    if (*list == ch) return 1;
  }
  return 0;
}
