#include "platform/ui/qt/guide/guide_tables.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLength>

#include <algorithm>
#include <vector>

namespace {

// The table's columns as laid out now, as shares of its width, and its width as a share of the
// text column: the two halves of a split table keep the columns of the whole.
void FreezeColumns(QTextTable* table, qreal textWidth, QTextTableFormat& format) {
  QAbstractTextDocumentLayout* layout = table->document()->documentLayout();
  const QRectF frame = layout->frameBoundingRect(table);
  if (frame.width() <= 0 || textWidth <= 0) return;
  std::vector<qreal> lefts;
  for (int c = 0; c < table->columns(); ++c) {
    const QTextBlock block = table->cellAt(0, c).firstCursorPosition().block();
    lefts.push_back(c == 0 ? frame.left() : layout->blockBoundingRect(block).left());
  }
  lefts.push_back(frame.right());
  QList<QTextLength> widths;
  for (int c = 0; c < table->columns(); ++c) {
    widths << QTextLength(QTextLength::PercentageLength,
                          100 * (lefts[c + 1] - lefts[c]) / frame.width());
  }
  format.setColumnWidthConstraints(widths);
  format.setWidth(QTextLength(QTextLength::PercentageLength,
                              std::min<qreal>(100, 100 * frame.width() / textWidth)));
}

}  // namespace

void GuideTableBreakBefore(QTextTable* table, bool on) {
  QTextTableFormat format = table->format();
  format.setPageBreakPolicy(on ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
  table->setFormat(format);
}

void GuideTableSplit(QTextTable* table, int row, qreal textWidth) {
  const int rows = table->rows();
  const int columns = table->columns();
  QTextTableFormat format = table->format();
  FreezeColumns(table, textWidth, format);
  table->setFormat(format);

  // The new table's rows: copies of the head rows, then the rows from row on.
  std::vector<int> taken;
  for (int r = 0; r < format.headerRowCount() && r < row; ++r) taken.push_back(r);
  for (int r = row; r < rows; ++r) taken.push_back(r);
  struct Cell {
    QTextDocumentFragment content;
    QTextCharFormat format;
  };
  std::vector<Cell> cells;
  for (int r : taken) {
    for (int c = 0; c < columns; ++c) {
      const QTextTableCell cell = table->cellAt(r, c);
      QTextCursor cursor = cell.firstCursorPosition();
      cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
      cells.push_back({cursor.selection(), cell.format()});
    }
  }

  // One edit: the layout is made again once at its end, not after every cell (a long table took
  // half a minute, laid out anew for each cell copied).
  QTextCursor edit(table->document());
  edit.beginEditBlock();
  table->removeRows(row, rows - row);
  // Inserted at the start of the block after the table, the new table comes before it.
  QTextCursor cursor(table->document());
  cursor.setPosition(table->lastPosition() + 1);
  format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  QTextTable* rest = cursor.insertTable(static_cast<int>(taken.size()), columns, format);
  size_t next = 0;
  for (int r = 0; r < rest->rows(); ++r) {
    for (int c = 0; c < columns; ++c, ++next) {
      QTextTableCell cell = rest->cellAt(r, c);
      cell.setFormat(cells[next].format);
      cell.firstCursorPosition().insertFragment(cells[next].content);
    }
  }
  edit.endEditBlock();
}
