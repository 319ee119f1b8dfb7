// Rule evaluation: the commands of a coordinate file applied to the text found on one page give
// the page's include/exclude/split flags, the name of the fragment it would start and the
// document-information entries of that fragment.
#pragma once

#include "pdflib/coord/coord_rect.h"
#include "core/types.h"

// Document-information entries: slots of kCPInfoSlotUnits UTF-16 units, key and value
// alternating; at most kCPInfoSlots slots (10 pairs).
constexpr int32_t kCPInfoSlots = 20;
constexpr int32_t kCPInfoSlotUnits = 250;
using CPInfoSlot = char16_t[kCPInfoSlotUnits];

// Capacities of the evaluation's own lists, in units with the terminator.
constexpr int32_t kCPDeleteListUnits = 150;
constexpr int32_t kCPReplacePairsUnits = 400;
constexpr int32_t kCPBetweenPartUnits = 400;

// Applies every record in array order. fileName holds kCPNameUnits units; infoEntries
// kCPInfoSlots slots, of which *infoCountInOut are in use: the list describes this page only and
// starts empty for every evaluation. A name whose first character comes from page text (not
// from the coordinate file's own parameters or date pictures) never makes a hidden file: a name
// of dots alone becomes "untitled", another leading dot '_' (a name holding a separator is left
// to the fragment writer, which flattens it first). Always 0.
ErrorNumber CPEvaluateCoordinateRects(CPCoordinateRect* records, int32_t count,
                                      uint32_t* includeInOut, uint32_t* excludeInOut,
                                      uint32_t* splitOnChangeOut, uint32_t* splitOnContainmentOut,
                                      char16_t* fileName, CPInfoSlot* infoEntries,
                                      int32_t* infoCountInOut);

// Removes in place every character of text that occurs in list (UTF-16 when wide is 1).
void CPDeleteCharacters(void* text, const void* list, int wide);
// Replaces each character of text by the second of the first pair (first characters at even
// positions) whose first character equals it; a lone last first character ends the text.
void CPReplaceCharacters(void* text, const void* pairs, int wide);
int CPIsCharInList(char ch, const char* list);
int CPIsWideCharInList(char16_t ch, const char16_t* list);
