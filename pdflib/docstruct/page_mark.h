// Writing one line of text onto every page of a document: a small content stream appended to
// each page and the Type1 font it uses.
#pragma once

#include "core/types.h"
#include "pdflib/object/dob_object.h"

// Formats the mark (text at x, y in points as 16.16, black, 18 points) and adds it to every
// page. '(' ')' and '\' in text are escaped. reserved is ignored.
ErrorNumber DSMarkPages(DobDoc document, const char* text, const char* fontName,
                        uint32_t reserved, Fixed x, Fixed y);

// Adds content as a new stream to every page and enters the font (/AriMarkFont, base font
// fontName) in its resources. A page that inherits its resources gets its own copy of them,
// so inherited fonts and images stay in force.
ErrorNumber DSAddMarkToAllPages(DobDoc document, const char* content, const char* fontName);
