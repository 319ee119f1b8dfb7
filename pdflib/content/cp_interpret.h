// The content operator interpreter: walks a content stream and carries out the operators that
// matter for text (positioning, showing, the transformation matrix, the state stack, fonts and
// form XObjects); every other operator is recognised and its operands dropped.
#pragma once

#include "core/types.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/util/util.h"

// Saved graphics states; the stack has room for 52, at most this many are used.
constexpr int32_t kCPMaxSavedStates = 50;
constexpr int32_t kCPStateStackSize = 52;

// 0 at the end of the contents; 12004 for a bad token; 12008 when too many states are saved;
// a heap allocation error as it occurs. mediaBox may be null (an empty box).
ErrorNumber CPInterpretContents(CPParseContext context, int32_t rotation, const DSRect* mediaBox,
                                const FixedMatrix* initialMatrix);
