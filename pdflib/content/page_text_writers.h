// The page text writers: a parsed page's text items as UTF-16LE text (no byte-order mark) on
// an output stream, as reading lines or as an item listing with positions.
#pragma once

#include "core/types.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/file/pf.h"

// Reading lines: items whose 8-point tall extents meet the highest remaining item's form one
// line, written left to right (equal x keep drawing order) and ended by CR LF; the text ends
// with one more CR LF. 12009 when the page holds no parse context; 503 (nothing written) when
// the line table cannot be had; the first write error otherwise (the remaining lines are still
// tried).
ErrorNumber CPWritePageTextLines(dsPage page, SBStream stream);

// "text <x>,<y> (<text>)" CR LF per text item in drawing order, at most 999 units of each
// text, cut at its first 0 unit. 12009 without a parse context; the first error ends it.
ErrorNumber CPWriteMarkingObjects(dsPage page, SBStream stream);

// "<count> tokens:" CR LF, then the listing with at most 499 units of each text and "unknown
// marking object type" for items of other kinds. Errors as CPWriteMarkingObjects.
ErrorNumber CPDumpMarkingObjects(dsPage page, SBStream stream);

// The same three on a parse context of its own (one that no page holds).
ErrorNumber CPWriteContextTextLines(CPParseContext context, SBStream stream);
ErrorNumber CPWriteContextMarkingObjects(CPParseContext context, SBStream stream);
ErrorNumber CPDumpContextMarkingObjects(CPParseContext context, SBStream stream);

// Writes "text <x>,<y> (" as narrow text into out (kCPItemPrefixSize bytes, NUL-terminated);
// returns its length. Shared by the writers and the trace-log form of the listing.
constexpr size_t kCPItemPrefixSize = 64;
size_t CPFormatItemPrefix(Fixed x, Fixed y, char* out);
