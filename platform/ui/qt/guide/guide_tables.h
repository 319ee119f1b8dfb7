// Table surgery for the guide's page layout.
#pragma once

#include <QTextTable>

// Starts the table on a new page, or takes that back.
void GuideTableBreakBefore(QTextTable* table, bool on);

// Ends the table before row and continues it on the next page in a table of its own, headed by
// a copy of its head rows; both keep the columns of the whole, whose text column (in the
// layout's device pixels) is textWidth wide.
void GuideTableSplit(QTextTable* table, int row, qreal textWidth);
