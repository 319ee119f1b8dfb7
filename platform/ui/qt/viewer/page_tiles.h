// The page view's images of the page: only the part that is shown is drawn, in tiles kept by
// document, page, displayed size and place, within a cap on their memory. A page at a high zoom
// (an A4 page at 1600 % is 9520 x 13470 pixels, 510 MB) is never drawn whole for a paint, and
// a paint larger than the cap keeps no more than the cap.
#pragma once

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <list>

class QPainter;
class QPdfDocument;

class PageTiles {
 public:
  // A page of at most this many pixels is drawn whole, in one piece, as a smaller view of it.
  static constexpr qint64 kWholePagePixels = 4 * 1024 * 1024;
  static constexpr int kTile = 512;
  static constexpr qint64 kCapBytes = 64 * 1024 * 1024;
  // Drawn before a tile's left and top edges, then cut away (see Render).
  static constexpr int kMargin = 64;

  explicit PageTiles(qint64 capBytes = kCapBytes) : cap_(capBytes) {}

  // Draws the part `area` (view pixels, the page's top left at 0,0) of page `page` of `pdf`
  // (kept under the name `doc`) shown at `size`, white under it. The tiles it draws are kept
  // within the cap, the least recently used dropped first.
  void Draw(QPainter& painter, QPdfDocument& pdf, const QString& doc, int page, QSize size,
            QRect area);

  // The page's image of the tile at `tile` (view pixels, within the page), as Draw draws it.
  static QImage Render(QPdfDocument& pdf, int page, QSize size, QRect tile);

  void Clear();
  qint64 bytes() const { return bytes_; }
  qint64 peakBytes() const { return peak_; }  // the most ever kept at once
  int renders() const { return renders_; }  // tiles drawn by the renderer since made

 private:
  struct Key {
    QString doc;
    int page;
    QSize size;
    QPoint at;
    bool operator==(const Key& other) const {
      return page == other.page && size == other.size && at == other.at && doc == other.doc;
    }
  };
  friend size_t qHash(const Key& key, size_t seed) {
    return qHashMulti(seed, key.doc, key.page, key.size.width(), key.size.height(), key.at.x(),
                      key.at.y());
  }
  struct Entry {
    Key key;
    QImage image;
  };

  const QImage& Tile(QPdfDocument& pdf, const Key& key, QRect rect);
  void Trim(qint64 room);

  qint64 cap_;
  qint64 bytes_ = 0;
  qint64 peak_ = 0;
  int renders_ = 0;
  std::list<Entry> entries_;  // the most recently used first
  QHash<Key, std::list<Entry>::iterator> index_;
};
