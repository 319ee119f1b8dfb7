// Text items (marking objects): one per string shown by Tj, TJ or ', in drawing order, with its
// text already mapped through the current font, the text state and the CTM at that moment.
#pragma once

#include "pdflib/content/text_state.h"
#include "core/types.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/util/util.h"

constexpr int32_t CPMarkingKindText = 101;

// The part of a CPGraphicsState that a text item keeps: leading, text matrix and text line
// matrix with the words around them, through the first two cleared words.
struct CPMarkingState {
  int32_t reserved1[3];
  Fixed leading;
  int32_t reserved2;
  FixedMatrix textMatrix;
  int32_t reserved3[2];
  FixedMatrix textLineMatrix;
  FixedMatrix reservedMatrix;
  int32_t clearedWords[2];
};

// A string block: an unsigned 32-bit byte length followed by that many bytes of 16-bit
// little-endian units. Text items never own more than their block: readers use the length,
// never a terminator.
struct CPMarkingObject {
  int32_t kind;
  FixedMatrix ctm;
  unsigned char* text;
  CPMarkingState state;
};

// Size of a marking object of a kind; 0 for an unknown kind.
int32_t CPMarkingObjectSize(int32_t kind);

// Tj: pops a string, maps it through the current font and makes one item. 1 on success.
int CPShowText(CPParseContext context);
// TJ: joins the strings of the array on the stack (a number below -300 adds a space) into one
// item. 1 on success.
int CPShowTextArray(CPParseContext context);

ErrorNumber CPNewMarkingObject(CPMarkingObject** objectOut, int32_t kind, CPParseContext context);
ErrorNumber CPAppendMarkingObject(CPMarkingObject* object, CPParseContext context);

ErrorNumber CPSetMarkingObjectString(CPMarkingObject* object, unsigned char* stringBlock);
ErrorNumber CPSetMarkingObjectState(CPMarkingObject* object, const CPGraphicsState* state);
ErrorNumber CPSetMarkingObjectCTM(CPMarkingObject* object, const FixedMatrix* matrix);
ErrorNumber CPSetMarkingObjectTextMatrix(CPMarkingObject* object, const FixedMatrix* matrix);
ErrorNumber CPGetMarkingObjectTextMatrix(const CPMarkingObject* object, FixedMatrix* matrixOut);
ErrorNumber CPGetMarkingObjectCTM(const CPMarkingObject* object, FixedMatrix* matrixOut);

ErrorNumber CPGetMarkingObjectCount(CPParseContext context, int32_t* countOut);
ErrorNumber CPGetMarkingObject(CPParseContext context, int32_t index, CPMarkingObject** objectOut);
ErrorNumber CPGetMarkingObjectAt(CPParseContext context, int32_t index,
                                 CPMarkingObject** objectOut);
ErrorNumber CPGetPageMarkingObjectCount(dsPage page, int32_t* countOut);
ErrorNumber CPGetPageMarkingObject(dsPage page, int32_t index, CPMarkingObject** objectOut);

// Reading an item without touching its block.
// Byte length of the item's text block (0 for a null block).
uint32_t CPMarkingObjectTextBytes(const CPMarkingObject* object);
// Number of whole 16-bit units of the item's text.
uint32_t CPMarkingObjectTextUnits(const CPMarkingObject* object);
// Unit i of the item's text (0 <= i < CPMarkingObjectTextUnits).
char16_t CPMarkingObjectTextUnit(const CPMarkingObject* object, uint32_t index);
// Copies at most capacity units of the text into unitsOut; returns the number copied.
uint32_t CPCopyMarkingObjectText(const CPMarkingObject* object, char16_t* unitsOut,
                                 uint32_t capacity);
// Position of the item: text line matrix x CTM; x = e, y = f.
void CPGetMarkingObjectPosition(const CPMarkingObject* object, Fixed* xOut, Fixed* yOut);
