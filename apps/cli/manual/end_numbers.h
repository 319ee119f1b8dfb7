// Every error number quorvexcl can end with, and what to do about each: the manual page and the
// user guide list them (switch_render.h), --help points at those lists, and a test holds the list
// to the numbers the program's code raises.
#pragma once

#include <span>

#include "core/types.h"

// In the texts, `...` marks what is typed or named as it stands, as in switch_text.h.
struct CliEndNumber {
  ErrorNumber number;
  const char* whatToDo;
};

// In rising order, each number once.
std::span<const CliEndNumber> CliEndNumbers();

// The table's title, the sentences before it (manual page and user guide), and the sentence of
// --help that points at it.
extern const char* const kCliEndNumbersTitle;
extern const char* const kCliEndNumbersIntro;
extern const char* const kCliEndNumbersPointer;
