#include "platform/ui/qt/guide/guide_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// Each mend moves content down by at most a page, so a guide of any sensible length is done
// long before this; the bound only stops a rule that keeps coming back.
constexpr int kMaxMends = 1000;

struct Extent {
  qreal top = 0;
  int firstPage = -1;
  int lastPage = -1;
  bool Empty() const { return firstPage < 0; }
  void Add(const Extent& other) {
    if (other.Empty()) return;
    if (Empty() || other.top < top) top = other.top;
    if (Empty() || other.firstPage < firstPage) firstPage = other.firstPage;
    if (other.lastPage > lastPage) lastPage = other.lastPage;
  }
};

class Pages {
 public:
  explicit Pages(const QTextDocument& document)
      : document_(document), height_(document.pageSize().height()) {}

  int PageOf(qreal y) const { return static_cast<int>(std::floor(y / height_)); }

  // Where the block's lines lie; empty for a block without lines.
  Extent OfBlock(const QTextBlock& block) const { return OfLines(block, 0, -1); }

  Extent FirstLine(const QTextBlock& block) const { return OfLines(block, 0, 1); }

  Extent LastLine(const QTextBlock& block) const {
    const QTextLayout* layout = block.layout();
    const int count = layout != nullptr ? layout->lineCount() : 0;
    return count > 0 ? OfLines(block, count - 1, 1) : Extent{};
  }

  Extent OfCell(const QTextTableCell& cell) const {
    Extent extent;
    const int end = cell.lastPosition();
    for (QTextBlock block = cell.firstCursorPosition().block();
         block.isValid() && block.position() <= end; block = block.next()) {
      extent.Add(OfBlock(block));
    }
    return extent;
  }

  // True when the content at y already starts its page (a break before it would change
  // nothing): it lies at the top of the page's text area.
  bool StartsPage(qreal y, qreal topMargin) const {
    return y - PageOf(y) * height_ <= topMargin + 1;
  }

 private:
  Extent OfLines(const QTextBlock& block, int first, int count) const {
    Extent extent;
    const QTextLayout* layout = block.layout();
    if (layout == nullptr) return extent;
    // The block's bounding rectangle starts at its layout's position in the document; its
    // lines are placed relative to that.
    const qreal origin = document_.documentLayout()->blockBoundingRect(block).top();
    const int last = count < 0 ? layout->lineCount() : std::min(layout->lineCount(), first + count);
    for (int i = first; i < last; ++i) {
      const QTextLine line = layout->lineAt(i);
      const qreal top = origin + line.y();
      // A line ends on the page its top is on unless its foot runs into the next one.
      Extent one{top, PageOf(top), PageOf(top + line.height() - 1)};
      extent.Add(one);
    }
    return extent;
  }

  const QTextDocument& document_;
  qreal height_;
};

// One broken rule: where it is and what moves to the next page to mend it.
struct Fault {
  qreal top = 0;
  std::vector<QTextBlock> breakBefore;
  QString where;
};

// The first fault in reading order, passing over those found unmendable before.
struct Search {
  std::optional<Fault> first;
  std::vector<QTextBlock> givenUp;
};

void Consider(Search& search, Fault fault) {
  for (const QTextBlock& block : search.givenUp) {
    if (block == fault.breakBefore.front()) return;
  }
  if (!search.first || fault.top < search.first->top) search.first = std::move(fault);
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
        Consider(search, {lead.top, {block}, "\"" + Excerpt(block) + "\" at the foot of a page"});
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
      Consider(search, {extent.top, {start}, "code \"" + Excerpt(start) + "\" split across pages"});
    }
  }
}

// The first blocks of a table row's cells: a break before each moves the row down whole.
std::vector<QTextBlock> RowStarts(const QTextTable& table, int row) {
  std::vector<QTextBlock> starts;
  for (int column = 0; column < table.columns(); ++column) {
    const QTextTableCell cell = table.cellAt(row, column);
    if (cell.row() == row && cell.column() == column) {
      starts.push_back(cell.firstCursorPosition().block());
    }
  }
  return starts;
}

Extent RowExtent(const QTextTable& table, int row, const Pages& pages) {
  Extent extent;
  for (int column = 0; column < table.columns(); ++column) {
    const QTextTableCell cell = table.cellAt(row, column);
    if (cell.row() == row && cell.column() == column) extent.Add(pages.OfCell(cell));
  }
  return extent;
}

// A row that starts on one page and ends on the next, and a table's head row left at a page's
// foot without the first row under it.
void FindSplitRows(const QTextTable& table, const Pages& pages, Search& search) {
  const int head = table.format().headerRowCount();
  for (int row = 0; row < table.rows(); ++row) {
    Extent extent = RowExtent(table, row, pages);
    if (extent.Empty()) continue;
    int moved = row;
    if (row + 1 == head && row + 1 < table.rows()) {
      extent.Add(RowExtent(table, row + 1, pages));
      moved = 0;
    }
    if (extent.firstPage != extent.lastPage) {
      const QTextBlock start = table.cellAt(row, 0).firstCursorPosition().block();
      Consider(search, {extent.top, RowStarts(table, moved),
                        "table row \"" + Excerpt(start) + "\" split across pages"});
    }
  }
}

void FindSplitRows(QTextFrame* frame, const Pages& pages, Search& search) {
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) FindSplitRows(*table, pages, search);
    FindSplitRows(child, pages, search);
  }
}

void SetBreakBefore(const QTextBlock& block, bool on) {
  QTextBlockFormat format;
  format.setPageBreakPolicy(on ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
  QTextCursor(block).mergeBlockFormat(format);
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
  std::vector<QTextBlock> added;
  for (int mends = 0; mends < kMaxMends; ++mends) {
    document.pageCount();  // lays the document out
    const Pages pages(document);
    search.first.reset();
    FindLoneLeads(document, pages, search);
    FindSplitRows(document.rootFrame(), pages, search);
    FindSplitCode(document, pages, search);
    if (!search.first) return unmended;
    const Fault& fault = *search.first;
    // A fault that already starts its page, or stays where it was after its break, cannot be
    // mended by a break: the content is taller than a page. It is reported, and the search
    // goes on behind it.
    bool broken = true;
    for (const QTextBlock& block : fault.breakBefore) {
      broken = broken && (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    }
    if (broken || pages.StartsPage(fault.top, margin)) {
      unmended << fault.where;
      search.givenUp.push_back(fault.breakBefore.front());
      continue;
    }
    // The breaks made further on were made for the layout before this one, and may now move
    // what this break already moved (a paragraph away from the heading that now leads it):
    // they are taken back, and the search finds again those still needed.
    const int from = fault.breakBefore.front().position();
    std::erase_if(added, [from](const QTextBlock& block) {
      if (block.position() <= from) return false;
      SetBreakBefore(block, false);
      return true;
    });
    for (const QTextBlock& block : fault.breakBefore) {
      SetBreakBefore(block, true);
      added.push_back(block);
    }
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
