// Form XObjects: the Do operator interprets a form's contents in a context of its own whose text
// items go into the page's list. Forms are followed one level deep.
#pragma once

#include "pdflib/content/cp_source.h"
#include "core/types.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/util/util.h"

// Do: 1 when the operator is done or ignored, 0 when it is a bad token.
int CPDoXObject(CPParseContext context);
// Interprets the form read through formSource with formMatrix x the page context's CTM as its
// CTM. The form's context takes formSource over (it is deleted on every path). Its text items go
// into the page context's array and heap.
ErrorNumber CPParseFormXObject(CPParseContext pageContext, CPContentSource* formSource,
                               const FixedMatrix* formMatrix);
