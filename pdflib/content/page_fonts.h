// The fonts of a page's resources: up to 10 font slots in the parse context, each with its
// resource name and its CUnicodeMap. Tf selects a slot; text shown afterwards is mapped by it.
#pragma once

#include "core/types.h"
#include "pdflib/docstruct/page_tree.h"

// Font slots of a parse context.
constexpr int32_t kCPMaxFonts = 10;
// Longest ToUnicode CMap read, in bytes.
constexpr int32_t kCPMaxCMapBytes = 65536;

// Loads the fonts of the context's source. Never fails the page: a font that cannot be read is
// skipped or mapped from its encoding name alone.
void CPLoadPageFonts(CPParseContext* contextPointer);
// Tf: the first slot whose name equals fontName; slot 0 when none does.
void CPSelectFont(const char* fontName, CPParseContext* contextPointer);
// Every map reset, every name emptied, current font 0.
void CPResetFonts(CPParseContext* contextPointer);
// 1 when the current font is a loaded simple font, whose codes are one byte each (a hex string
// shown with it gives one code per byte); 0 for a composite font or a slot with no font loaded
// (a form's context), where a hex string's byte pairs stay two-byte codes.
int CPCurrentFontHasByteCodes(CPParseContext context);
// Maps one text code through the context's current font (unchanged when it has no valid map).
// A code that means several units gives the last of them; CPMapCodeUnits gives them all.
uint16_t CPMapCode(CPParseContext context, uint16_t code);
// Every unit code means through the current font, into out (room for kCUMaxDestinationUnits);
// returns their count, at least 1.
int32_t CPMapCodeUnits(CPParseContext context, uint16_t code, char16_t* out);
