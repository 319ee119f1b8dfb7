// The graphics and text state of a content interpretation and the text-positioning steps.
#pragma once

#include "core/types.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/util/util.h"

// Saved and restored whole by q and Q. The reserved words are kept so that a text item's copy
// of the state has the record's shape; they are always 0.
struct CPGraphicsState {
  int32_t reserved1[3];
  Fixed leading;  // set by TL and TD, used by T*
  int32_t reserved2;
  FixedMatrix textMatrix;      // Tm
  int32_t reserved3[2];
  FixedMatrix textLineMatrix;  // start of the current line
  FixedMatrix reservedMatrix;
  int32_t clearedWords[4];  // set to 0 by Tm and at initialisation
  FixedMatrix ctm;          // current transformation matrix
};

// Identity matrices, then the CTM turned by the page rotation (degrees, any value; brought into
// 0..359) and moved back onto the media box.
void CPInitGraphicsState(CPGraphicsState* state, int32_t rotation, Fixed mediaLeft,
                         Fixed mediaTop, Fixed mediaRight, Fixed mediaBottom);

// Operators on a state; the interpreter calls them with its current state.
void CPBeginTextState(CPGraphicsState* state);                          // BT
void CPMoveTextLineState(CPGraphicsState* state, Fixed tx, Fixed ty);   // Td
void CPMoveTextLineSetLeading(CPGraphicsState* state, Fixed tx, Fixed ty);  // TD
void CPNextTextLineState(CPGraphicsState* state);                       // T*
void CPSetLeading(CPGraphicsState* state, Fixed leading);               // TL
void CPSetTextMatrix(CPGraphicsState* state, const FixedMatrix* matrix);  // Tm
void CPConcatCTM(CPGraphicsState* state, const FixedMatrix* matrix);    // cm

// The same steps on a context's current state.
void CPMoveTextLine(CPParseContext context, Fixed tx, Fixed ty);  // Td
void CPNextTextLine(CPParseContext context);                      // T*
