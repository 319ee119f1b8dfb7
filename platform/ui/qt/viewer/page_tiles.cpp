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
  // A part of the page. This QPdfDocument's clipped drawing scales by (clip width - 1) / image
  // width, so the clip is one pixel wider and higher than the image; and its renderer lays the
  // page out at its size in whole points (cut, not rounded) before the scale, so the scale is
  // asked for a page of the cut size.
  const QSizeF points = pdf.pagePointSize(page);
  const double cutWidth = std::max(1.0, std::floor(points.width()));
  const double cutHeight = std::max(1.0, std::floor(points.height()));
  QPdfDocumentRenderOptions options;
  options.setScaledSize(QSize(static_cast<int>(std::lround(size.width() * points.width() / cutWidth)),
                              static_cast<int>(std::lround(size.height() * points.height() / cutHeight))));
  options.setScaledClipRect(QRect(tile.topLeft(), tile.size() + QSize(1, 1)));
  return pdf.render(page, tile.size(), options);
}

void PageTiles::Draw(QPainter& painter, QPdfDocument& pdf, const QString& doc, int page,
                     QSize size, QRect area) {
  const QRect pageRect(QPoint(0, 0), size);
  area &= pageRect;
  if (area.isEmpty()) return;
  painter.fillRect(area, Qt::white);
  int used = 0;
  if (Whole(size)) {
    const QImage& image = Tile(pdf, Key{doc, page, size, QPoint(0, 0)}, pageRect);
    ++used;
    painter.drawImage(area.topLeft(), image, area);
  } else {
    for (int y = area.top() / kTile * kTile; y <= area.bottom(); y += kTile) {
      for (int x = area.left() / kTile * kTile; x <= area.right(); x += kTile) {
        const QRect rect = QRect(x, y, kTile, kTile) & pageRect;
        const QImage& image = Tile(pdf, Key{doc, page, size, rect.topLeft()}, rect);
        ++used;
        const QRect part = rect & area;
        painter.drawImage(part.topLeft(), image, part.translated(-rect.topLeft()));
      }
    }
  }
  Trim(used);
}

const QImage& PageTiles::Tile(QPdfDocument& pdf, const Key& key, QRect rect) {
  const auto found = index_.find(key);
  if (found != index_.end()) {
    entries_.splice(entries_.begin(), entries_, found.value());
    return entries_.front().image;
  }
  QImage image = Render(pdf, key.page, key.size, rect);
  ++renders_;
  bytes_ += image.sizeInBytes();
  entries_.push_front(Entry{key, std::move(image)});
  index_.insert(key, entries_.begin());
  return entries_.front().image;
}

// Drops the least recently used tiles until the cap holds, never the `keep` newest (the paint's).
void PageTiles::Trim(int keep) {
  while (bytes_ > cap_ && static_cast<int>(entries_.size()) > keep) {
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
