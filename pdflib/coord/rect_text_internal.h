// The items of a parsed page as the rectangle-text functions see them.
#pragma once

#include "pdflib/content/text_items.h"
#include "core/types.h"

struct CPRectItem {
  const CPMarkingObject* item;  // null for an item that is not text
  Fixed x;
  Fixed y;
};

// The work table of a page: one entry per item of context, in drawing order (tracked memory,
// freed with CPFreeRectItems). Null with a zero count when the page has no items.
ErrorNumber CPCollectRectItems(CPParseContext context, int32_t itemCount, CPRectItem** itemsOut);
void CPFreeRectItems(CPRectItem* items);
