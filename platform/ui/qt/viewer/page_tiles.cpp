#include "platform/ui/qt/viewer/page_tiles.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <algorithm>
#include <cmath>

namespace {

bool Whole(QSize size) {
  return static_cast<qint64>(size.width()) * size.height() <= PageTiles::kWholePagePixels;
}

}  // namespace

QImage PageTiles::Render(QPdfDocument& pdf, int page, QSize size, QRect tile) {
  // QPdfDocument turns the page by its own /Rotate; the image has the displayed size.
  if (Whole(size)) return pdf.render(page, size);
  // A part of the page, placed and scaled exactly as the page drawn whole, so that what crosses
  // a tile's edge (a hairline's anti-aliasing too) goes on in the next tile as drawn in one piece.
  // Qt 6.4's clipped drawing lays the page out at its size in whole points (cut, not rounded),
  // then scales by (clip extent - 1) / image extent * asked size / size in points, and moves by
  // the clip's corner. The clip's extent and the asked size only set that scale, so they are
  // chosen to make it the whole page's: the product of the two is then the image extent times
  // the displayed size, over the cut.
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
  // The renderer places a glyph's image at its origin cut towards zero: a glyph that starts left
  // of (or above) the part drawn would land a pixel off. So the part is drawn from a margin
  // before it, wider than the glyphs the renderer draws as images, and the margin cut away.
  const QRect drawn = tile.adjusted(-std::min(kMargin, tile.left()), -std::min(kMargin, tile.top()),
                                    0, 0);
  int clipWidth = 0, clipHeight = 0, askedWidth = 0, askedHeight = 0;
  fit(drawn.width(), size.width(), points.width(), &clipWidth, &askedWidth);
  fit(drawn.height(), size.height(), points.height(), &clipHeight, &askedHeight);
  QPdfDocumentRenderOptions options;
  options.setScaledSize(QSize(askedWidth, askedHeight));
  options.setScaledClipRect(QRect(drawn.left(), drawn.top(), clipWidth, clipHeight));
  const QImage image = pdf.render(page, drawn.size(), options);
  if (drawn == tile) return image;
  return image.copy(QRect(tile.topLeft() - drawn.topLeft(), tile.size()));
}

void PageTiles::Draw(QPainter& painter, QPdfDocument& pdf, const QString& doc, int page,
                     QSize size, QRect area) {
  const QRect pageRect(QPoint(0, 0), size);
  area &= pageRect;
  if (area.isEmpty()) return;
  painter.fillRect(area, Qt::white);
  if (Whole(size)) {
    const QImage& image = Tile(pdf, Key{doc, page, size, QPoint(0, 0)}, pageRect);
    painter.drawImage(area.topLeft(), image, area);
    return;
  }
  for (int y = area.top() / kTile * kTile; y <= area.bottom(); y += kTile) {
    for (int x = area.left() / kTile * kTile; x <= area.right(); x += kTile) {
      const QRect rect = QRect(x, y, kTile, kTile) & pageRect;
      const QImage& image = Tile(pdf, Key{doc, page, size, rect.topLeft()}, rect);
      const QRect part = rect & area;
      painter.drawImage(part.topLeft(), image, part.translated(-rect.topLeft()));
    }
  }
}

// The tile from the cache, else drawn and kept. Room is made before a new tile is kept, so the
// cache never holds more than the cap: an area larger than the cap (a page shot of a large
// view) is drawn tile by tile, each tile drawn before the next one may push it out.
const QImage& PageTiles::Tile(QPdfDocument& pdf, const Key& key, QRect rect) {
  const auto found = index_.find(key);
  if (found != index_.end()) {
    entries_.splice(entries_.begin(), entries_, found.value());
    return entries_.front().image;
  }
  QImage image = Render(pdf, key.page, key.size, rect);
  ++renders_;
  Trim(cap_ - image.sizeInBytes());
  bytes_ += image.sizeInBytes();
  peak_ = std::max(peak_, bytes_);
  entries_.push_front(Entry{key, std::move(image)});
  index_.insert(key, entries_.begin());
  return entries_.front().image;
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
