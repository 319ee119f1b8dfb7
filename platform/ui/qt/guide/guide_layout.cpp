#include "platform/ui/qt/guide/guide_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/ui/qt/guide/guide_tables.h"

namespace {

// Each mend moves content down by at most a page, so a guide of any sensible length is done
// long before this; the bound only stops a rule that keeps coming back.
constexpr int kMaxMends = 1000;

struct Extent {
  qreal top = 0;
  qreal bottom = 0;
  int firstPage = -1;
  int lastPage = -1;
  bool Empty() const { return firstPage < 0; }
  void Add(const Extent& other) {
    if (other.Empty()) return;
    if (Empty()) {
      *this = other;
      return;
    }
    top = std::min(top, other.top);
    bottom = std::max(bottom, other.bottom);
    firstPage = std::min(firstPage, other.firstPage);
    lastPage = std::max(lastPage, other.lastPage);
  }
};

class Pages {
 public:
  Pages(const QTextDocument& document, qreal margin)
      : document_(document), height_(document.pageSize().height()), margin_(margin) {}

  int PageOf(qreal y) const { return static_cast<int>(std::floor(y / height_)); }

  // Where the block's lines lie; empty for a block without lines.
  Extent OfBlock(const QTextBlock& block) const { return OfLines(block, 0, -1); }

  Extent FirstLine(const QTextBlock& block) const { return OfLines(block, 0, 1); }

  Extent OfCell(const QTextTableCell& cell) const {
    Extent extent;
    const int end = cell.lastPosition();
    for (QTextBlock block = cell.firstCursorPosition().block();
         block.isValid() && block.position() <= end; block = block.next()) {
      extent.Add(OfBlock(block));
    }
    return extent;
  }

  // True when a break cannot help: the content already starts its page, or needs more than the
  // text area of a page (needed: its height together on one page, else the extent's).
  bool Unmovable(const Extent& extent, qreal needed) const {
    const bool atTop = extent.top - PageOf(extent.top) * height_ <= margin_ + 1;
    if (needed < 0) needed = extent.bottom - extent.top;
    return atTop || needed > height_ - 2 * margin_;
  }

 private:
  Extent OfLines(const QTextBlock& block, int first, int count) const {
    Extent extent;
    const QTextLayout* layout = block.layout();
    if (layout == nullptr) return extent;
    // The block's bounding rectangle starts at its layout's position in the document; its
    // lines are placed relative to that.
    const qreal origin = document_.documentLayout()->blockBoundingRect(block).top();
    const int end = count < 0 ? layout->lineCount() : std::min(layout->lineCount(), first + count);
    for (int i = first; i < end; ++i) {
      const QTextLine line = layout->lineAt(i);
      const qreal top = origin + line.y();
      const qreal bottom = top + line.height();
      // A line ends on the page its top is on unless its foot runs into the next one.
      extent.Add({top, bottom, PageOf(top), PageOf(bottom - 1)});
    }
    return extent;
  }

  const QTextDocument& document_;
  qreal height_;
  qreal margin_;
};

// One broken rule: where it is, and how it is mended: a page break before the blocks, before
// the table, or the table split before the row, its rest continued on the next page.
struct Fault {
  enum class Mend { kBreakBlocks, kBreakTable, kSplitTable };
  Extent extent;
  Mend mend = Mend::kBreakBlocks;
  std::vector<QTextBlock> blocks;
  QTextTable* table = nullptr;
  int row = 0;
  QString where;
  // Not a broken rule, only a better look: never reported.
  bool cosmetic = false;
  // The height the content needs on one page when it lies apart on two, where the extent spans
  // the foot of one page and the head of the next; negative: the extent's height.
  qreal needed = -1;

  int Position() const {
    return mend == Mend::kBreakBlocks ? blocks.front().position()
                                      : table->cellAt(row, 0).firstCursorPosition().position();
  }
  bool Broken() const {
    if (mend == Mend::kBreakTable) {
      return table->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    }
    if (mend == Mend::kSplitTable) return false;
    return std::all_of(blocks.begin(), blocks.end(), [](const QTextBlock& block) {
      return block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    });
  }
};

// The first fault in reading order, passing over those found unmendable before (kept as
// cursors, which follow the edits of later mends).
struct Search {
  std::optional<Fault> first;
  std::vector<QTextCursor> givenUp;
};

void Consider(Search& search, Fault fault) {
  const int position = fault.Position();
  for (const QTextCursor& cursor : search.givenUp) {
    if (cursor.position() == position) return;
  }
  if (!search.first || fault.extent.top < search.first->extent.top) search.first = std::move(fault);
}

QString Excerpt(const QTextBlock& block) { return block.text().left(60); }

// A heading, or a paragraph that introduces what follows with a colon, whose page ends before
// the first line of what follows it.
bool LeadsIn(const QTextBlock& block) {
  if (block.blockFormat().headingLevel() > 0) return true;
  return !QTextCursor(block).currentTable() && block.text().trimmed().endsWith(u':');
}

void FindLoneLeads(const QTextDocument& document, const Pages& pages, Search& search) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (!LeadsIn(block)) continue;
    const Extent lead = pages.OfBlock(block);
    if (lead.Empty()) continue;
    for (QTextBlock next = block.next(); next.isValid(); next = next.next()) {
      const Extent following = pages.FirstLine(next);
      if (following.Empty()) continue;
      if (following.firstPage > lead.lastPage) {
        Extent both = lead;
        both.Add(following);
        // Together on the next page they need their own heights, not the span across the foot
        // of this one (a picture after a heading is one tall line).
        const qreal needed = (lead.bottom - lead.top) + (following.bottom - following.top);
        Consider(search, {both,
                          Fault::Mend::kBreakBlocks,
                          {block},
                          nullptr,
                          0,
                          "\"" + Excerpt(block) + "\" at the foot of a page",
                          false,
                          needed});
      }
      break;
    }
  }
}

// A code block (consecutive lines of a file or a command) that starts on one page and ends on
// the next.
bool IsCode(const QTextBlock& block) {
  return block.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage);
}

void FindSplitCode(const QTextDocument& document, const Pages& pages, Search& search) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (!IsCode(block)) continue;
    const QTextBlock start = block;
    Extent extent = pages.OfBlock(block);
    while (block.next().isValid() && IsCode(block.next())) {
      block = block.next();
      extent.Add(pages.OfBlock(block));
    }
    if (!extent.Empty() && extent.firstPage != extent.lastPage) {
      Consider(search, {extent,
                        Fault::Mend::kBreakBlocks,
                        {start},
                        nullptr,
                        0,
                        "code \"" + Excerpt(start) + "\" split across pages"});
    }
  }
}

Extent RowExtent(const QTextTable& table, int row, const Pages& pages) {
  Extent extent;
  for (int column = 0; column < table.columns(); ++column) {
    const QTextTableCell cell = table.cellAt(row, column);
    if (cell.row() == row && cell.column() == column) extent.Add(pages.OfCell(cell));
  }
  return extent;
}

// A row that starts on one page and ends on the next: the table is split before it. The head
// row and the first row under it go together: when they do not fit, the table moves whole. A
// row that the layout moved to the next page itself stretches the row before it down to the
// page's foot: the table is split there too, so that it ends on its last row.
void FindSplitRows(QTextTable* table, const Pages& pages, Search& search) {
  const int head = table->format().headerRowCount();
  Extent before;
  for (int row = head; row < table->rows(); ++row) {
    Extent extent = RowExtent(*table, row, pages);
    const bool first = row == head;
    if (first) {
      for (int r = 0; r < head; ++r) extent.Add(RowExtent(*table, r, pages));
    }
    const QTextBlock start = table->cellAt(row, 0).firstCursorPosition().block();
    if (!extent.Empty() && extent.firstPage != extent.lastPage) {
      Consider(search, {extent,
                        first ? Fault::Mend::kBreakTable : Fault::Mend::kSplitTable,
                        {},
                        table,
                        first ? 0 : row,
                        "table row \"" + Excerpt(start) + "\" split across pages"});
    } else if (!first && !extent.Empty() && !before.Empty() && before.lastPage < extent.firstPage) {
      Extent both = before;
      both.Add(extent);
      Consider(search, {both, Fault::Mend::kSplitTable, {}, table, row, QString(), true});
    }
    before = extent;
  }
}

void FindSplitRows(QTextFrame* frame, const Pages& pages, Search& search) {
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) FindSplitRows(table, pages, search);
    FindSplitRows(child, pages, search);
  }
}

void SetBreakBefore(const QTextBlock& block, bool on) {
  QTextBlockFormat format;
  format.setPageBreakPolicy(on ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
  QTextCursor(block).mergeBlockFormat(format);
}

// The breaks made so far that a later layout may find needless.
struct Breaks {
  std::vector<QTextBlock> blocks;
  std::vector<QPointer<QTextTable>> tables;

  // The breaks made further on than position were made for the layout before this one, and
  // may now move what a break at position already moved (a paragraph away from the heading
  // that now leads it): they are taken back, and the search finds again those still needed.
  void TakeBackAfter(int position) {
    std::erase_if(blocks, [position](const QTextBlock& block) {
      if (block.position() <= position) return false;
      SetBreakBefore(block, false);
      return true;
    });
    std::erase_if(tables, [position](const QPointer<QTextTable>& table) {
      if (table.isNull()) return true;
      if (table->firstPosition() <= position) return false;
      GuideTableBreakBefore(table, false);
      return true;
    });
  }
};

void Mend(const Fault& fault, Breaks& breaks, qreal textWidth) {
  breaks.TakeBackAfter(fault.Position());
  switch (fault.mend) {
    case Fault::Mend::kBreakBlocks:
      for (const QTextBlock& block : fault.blocks) {
        SetBreakBefore(block, true);
        breaks.blocks.push_back(block);
      }
      break;
    case Fault::Mend::kBreakTable:
      GuideTableBreakBefore(fault.table, true);
      breaks.tables.emplace_back(fault.table);
      break;
    case Fault::Mend::kSplitTable:
      GuideTableSplit(fault.table, fault.row, textWidth);
      break;
  }
}

// The margin in the device's pixels, where the layout places the text.
qreal MarginPixels(const QPagedPaintDevice& device, double marginMm) {
  return marginMm / 25.4 * device.logicalDpiY();
}

}  // namespace

QStringList GuidePaginate(QTextDocument& document, QPagedPaintDevice& device, double marginMm) {
  document.documentLayout()->setPaintDevice(&device);
  const qreal margin = MarginPixels(device, marginMm);
  QTextFrameFormat frame = document.rootFrame()->frameFormat();
  // Formats measure in layout pixels, which the layout scales to the device; the page size is
  // the device's own.
  frame.setMargin(marginMm / 25.4 * kGuideLayoutDpi);
  document.rootFrame()->setFrameFormat(frame);
  document.setPageSize(QSizeF(device.width(), device.height()));

  QStringList unmended;
  Search search;
  Breaks breaks;
  for (int mends = 0; mends < kMaxMends; ++mends) {
    document.pageCount();  // lays the document out
    const Pages pages(document, margin);
    search.first.reset();
    FindLoneLeads(document, pages, search);
    FindSplitRows(document.rootFrame(), pages, search);
    FindSplitCode(document, pages, search);
    if (!search.first) return unmended;
    const Fault& fault = *search.first;
    // A fault that a break cannot mend, or that stays where it was after its break, is
    // reported, and the search goes on behind it.
    if (fault.Broken() || pages.Unmovable(fault.extent, fault.needed)) {
      if (!fault.cosmetic) unmended << fault.where;
      QTextCursor cursor(&document);
      cursor.setPosition(fault.Position());
      search.givenUp.push_back(cursor);
      continue;
    }
    Mend(fault, breaks, document.pageSize().width() - 2 * margin);
  }
  unmended << QStringLiteral("too many page breaks");
  return unmended;
}

bool GuidePrint(QTextDocument& document, QPagedPaintDevice& device, double marginMm) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  const QSizeF page = document.pageSize();
  const qreal margin = MarginPixels(device, marginMm);
  const QFont font = document.defaultFont();
  const int count = document.pageCount();
  for (int index = 0; index < count; ++index) {
    if (index > 0 && !device.newPage()) return false;
    const QRectF view(0, index * page.height(), page.width(), page.height());
    painter.save();
    painter.translate(0, -view.top());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
    // The page's number at the foot of the right margin, below the text column.
    painter.setFont(font);
    const QFontMetricsF metrics(font, &device);
    const QString number = QString::number(index + 1);
    const qreal x = page.width() - margin - metrics.horizontalAdvance(number);
    const qreal y = page.height() - margin + metrics.ascent() + 5 * device.logicalDpiY() / 72.0;
    painter.drawText(QPointF(x, y), number);
  }
  return painter.end();
}
