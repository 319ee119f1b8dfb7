#include "platform/ui/qt/viewer/page_tiles.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <algorithm>
#include <cmath>

bool PageTiles::Whole(QSize size) const {
  return static_cast<qint64>(size.width()) * size.height() <= limits_.wholePagePixels;
}

PageTiles::Drawn PageTiles::DrawnPart(QPdfDocument& pdf, int page, QSize size, QRect part) {
  // A part of the page, placed and scaled exactly as the page drawn whole, so that what crosses
  // a part's edge (a hairline's anti-aliasing too) goes on in the next part as drawn in one piece.
  // Qt 6.4's clipped drawing lays the page out at its size in whole points (cut, not rounded),
  // then scales by (clip extent - 1) / image extent * asked size / size in points, and moves by
  // the clip's corner. The clip's extent and the asked size only set that scale, so they are
  // chosen to make it the whole page's: the product of the two is then the image extent times
  // the displayed size, over the cut. QPdfDocument turns the page by its own /Rotate.
  const QSizeF points = pdf.pagePointSize(page);
  const auto fit = [](int image, int shown, double extent, int* clip, int* asked) {
    const double cut = std::max(1.0, std::floor(extent));
    const double product = static_cast<double>(image) * shown * extent / cut;
    // Whole numbers up to 2^24 are exact in the renderer's single-precision matrix.
    constexpr double kExact = 16777216.0;
    const double scale = std::max(1.0, std::ceil(product / kExact));
    *asked = static_cast<int>(scale);
    *clip = static_cast<int>(std::lround(product / scale)) + 1;
  };
  // The part is drawn with a margin beyond each of its edges, then the margins are cut away.
  // The renderer places a glyph's image at its origin cut towards zero, so a glyph that starts
  // left of (or above) the part drawn would land a pixel off: the margin there is wider than the
  // glyphs it draws as images. It passes over what lies wholly beyond the part drawn, though the
  // anti-aliased edge of a letter that starts just right of (or below) it reaches a pixel or two
  // back into the part: the margin there is wider than that. Beyond the page it draws nothing.
  const QRect drawn =
      part.adjusted(-kMarginLeftTop, -kMarginLeftTop, kMarginRightBottom, kMarginRightBottom);
  int clipWidth = 0, clipHeight = 0, askedWidth = 0, askedHeight = 0;
  fit(drawn.width(), size.width(), points.width(), &clipWidth, &askedWidth);
  fit(drawn.height(), size.height(), points.height(), &clipHeight, &askedHeight);
  QPdfDocumentRenderOptions options;
  options.setScaledSize(QSize(askedWidth, askedHeight));
  options.setScaledClipRect(QRect(drawn.left(), drawn.top(), clipWidth, clipHeight));
  Drawn out{pdf.render(page, drawn.size(), options), drawn};
  Count(out.image);
  return out;
}

void PageTiles::Draw(QPainter& painter, QPdfDocument& pdf, const QString& doc, int page,
                     QSize size, QRect area) {
  Paint(painter, pdf, doc, page, size, area, true);
}

void PageTiles::DrawOnce(QPainter& painter, QPdfDocument& pdf, const QString& doc, int page,
                         QSize size, QRect area) {
  Paint(painter, pdf, doc, page, size, area, false);
}

void PageTiles::Paint(QPainter& painter, QPdfDocument& pdf, const QString& doc, int page,
                      QSize size, QRect area, bool keep) {
  area &= QRect(QPoint(0, 0), size);
  if (area.isEmpty()) return;
  painter.fillRect(area, Qt::white);
  if (Whole(size)) {
    DrawWhole(painter, pdf, doc, page, size, area);
    return;
  }
  const int tile = limits_.tile;
  const qint64 across = area.right() / tile - area.left() / tile + 1;
  const qint64 down = area.bottom() / tile - area.top() / tile + 1;
  // Tiles kept for the next paint would push each other out before they are used again (each
  // band of a page shot would draw its whole row of tiles anew): the area is drawn once instead.
  if (!keep || across * down * tile * tile * 4 > limits_.capBytes) {
    DrawParts(painter, pdf, page, size, area);
    return;
  }
  for (int y = area.top() / tile * tile; y <= area.bottom(); y += tile) {
    for (int x = area.left() / tile * tile; x <= area.right(); x += tile) {
      const QRect rect = QRect(x, y, tile, tile) & QRect(QPoint(0, 0), size);
      const QImage& image = Tile(pdf, Key{doc, page, size, rect.topLeft()}, rect);
      const QRect part = rect & area;
      painter.drawImage(part.topLeft(), image, part.translated(-rect.topLeft()));
    }
  }
}

void PageTiles::DrawWhole(QPainter& painter, QPdfDocument& pdf, const QString& doc, int page,
                          QSize size, QRect area) {
  const QImage& image = Tile(pdf, Key{doc, page, size, QPoint(0, 0)}, QRect(QPoint(0, 0), size));
  painter.drawImage(area.topLeft(), image, area);
}

// The area in as few parts as the part bytes allow (each at least a tile wide, as tall as the
// area when they can be), each drawn once with its margins and put straight on the painter.
void PageTiles::DrawParts(QPainter& painter, QPdfDocument& pdf, int page, QSize size,
                          QRect area) {
  // The longest side a part may have when its other side is `side`.
  constexpr int kMargins = kMarginLeftTop + kMarginRightBottom;
  const auto longest = [&](qint64 side) {
    return std::max<qint64>(1, limits_.partBytes / ((side + kMargins) * 4) - kMargins);
  };
  const auto ceilDiv = [](qint64 a, qint64 b) { return (a + b - 1) / b; };
  const qint64 down = ceilDiv(area.height(), longest(limits_.tile));
  const qint64 across = ceilDiv(area.width(), longest(ceilDiv(area.height(), down)));
  for (qint64 row = 0; row < down; ++row) {
    const int top = area.top() + static_cast<int>(area.height() * row / down);
    const int bottom = area.top() + static_cast<int>(area.height() * (row + 1) / down);
    for (qint64 column = 0; column < across; ++column) {
      const int left = area.left() + static_cast<int>(area.width() * column / across);
      const int right = area.left() + static_cast<int>(area.width() * (column + 1) / across);
      const QRect part(left, top, right - left, bottom - top);
      const Drawn drawn = DrawnPart(pdf, page, size, part);
      painter.drawImage(part.topLeft(), drawn.image, part.translated(-drawn.drawn.topLeft()));
    }
  }
}

// The tile from the cache, else drawn and kept. Room is made before a new tile is kept, so the
// cache never holds more than the cap.
const QImage& PageTiles::Tile(QPdfDocument& pdf, const Key& key, QRect rect) {
  const auto found = index_.find(key);
  if (found != index_.end()) {
    entries_.splice(entries_.begin(), entries_, found.value());
    return entries_.front().image;
  }
  QImage image;
  if (Whole(key.size)) {
    image = pdf.render(key.page, key.size);
    Count(image);
  } else {
    const Drawn drawn = DrawnPart(pdf, key.page, key.size, rect);
    image = drawn.image.copy(rect.translated(-drawn.drawn.topLeft()));
  }
  Trim(limits_.capBytes - image.sizeInBytes());
  bytes_ += image.sizeInBytes();
  peak_ = std::max(peak_, bytes_);
  entries_.push_front(Entry{key, std::move(image)});
  index_.insert(key, entries_.begin());
  return entries_.front().image;
}

void PageTiles::Count(const QImage& drawn) {
  ++renders_;
  drawnPixels_ += qint64(drawn.width()) * drawn.height();
  peakDrawn_ = std::max(peakDrawn_, drawn.sizeInBytes());
}

// Drops the least recently used tiles until at most `room` bytes are kept.
void PageTiles::Trim(qint64 room) {
  while (bytes_ > room && !entries_.empty()) {
    bytes_ -= entries_.back().image.sizeInBytes();
    index_.remove(entries_.back().key);
    entries_.pop_back();
  }
}

void PageTiles::Clear() {
  entries_.clear();
  index_.clear();
  bytes_ = 0;
}
