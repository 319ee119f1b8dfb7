// The page view's images of the page: only the part that is shown is drawn, in tiles kept by
// document, page, displayed size and place, within a cap on their memory. A page at a high zoom
// (an A4 page at 1600 % is 9520 x 13470 pixels, 510 MB) is never drawn whole for a paint, and
// an area whose tiles the cap cannot hold (a band of a page shot across a page 57600 pixels wide)
// is drawn once in parts and keeps nothing.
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
  // Drawn beyond the edges of a tile or part, then cut away (see DrawnPart): wider before its
  // left and top edges than after its right and bottom ones.
  static constexpr int kMarginLeftTop = 64;
  static constexpr int kMarginRightBottom = 16;
  // The most one drawing of a part of an area drawn once takes, its margins included, unless
  // the limits say otherwise (a page shot sizes its parts to its bands): the renderer reads the
  // whole page anew for every drawing, so the parts are large.
  static constexpr qint64 kPartBytes = 44 * 1024 * 1024;

  // The sizes above; tests make them small to draw small pages in many pieces.
  struct Limits {
    qint64 capBytes = kCapBytes;
    qint64 wholePagePixels = kWholePagePixels;
    int tile = kTile;
    qint64 partBytes = kPartBytes;
  };

  explicit PageTiles(qint64 capBytes = kCapBytes) : PageTiles(Limits{capBytes}) {}
  explicit PageTiles(const Limits& limits) : limits_(limits) {}

  // Draws the part `area` (view pixels, the page's top left at 0,0) of page `page` of `pdf`
  // (kept under the name `doc`) shown at `size`, white under it. The tiles it draws are kept
  // within the cap, the least recently used dropped first; an area whose tiles the cap cannot
  // hold is drawn in parts of at most the part bytes, each once, and nothing is kept.
  void Draw(QPainter& painter, QPdfDocument& pdf, const QString& doc, int page, QSize size,
            QRect area);
  // The same for an area drawn only once (a band of a page shot): in parts, and nothing kept
  // but a page drawn whole.
  void DrawOnce(QPainter& painter, QPdfDocument& pdf, const QString& doc, int page, QSize size,
                QRect area);

  void Clear();
  int tile() const { return limits_.tile; }
  qint64 bytes() const { return bytes_; }
  qint64 peakBytes() const { return peak_; }  // the most ever kept at once
  int renders() const { return renders_; }  // drawings by the renderer since made
  qint64 drawnPixels() const { return drawnPixels_; }  // their pixels, margins included
  qint64 peakDrawnBytes() const { return peakDrawn_; }  // the largest one of them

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
  // A part of the page drawn with its margins: `drawn` is where the image lies in the view.
  struct Drawn {
    QImage image;
    QRect drawn;
  };

  bool Whole(QSize size) const;
  // Draw's work; `keep`: tiles are kept for later paints (when the cap can hold the area's).
  void Paint(QPainter& painter, QPdfDocument& pdf, const QString& doc, int page, QSize size,
             QRect area, bool keep);
  Drawn DrawnPart(QPdfDocument& pdf, int page, QSize size, QRect part);
  void DrawWhole(QPainter& painter, QPdfDocument& pdf, const QString& doc, int page, QSize size,
                 QRect area);
  void DrawParts(QPainter& painter, QPdfDocument& pdf, int page, QSize size, QRect area);
  const QImage& Tile(QPdfDocument& pdf, const Key& key, QRect rect);
  void Count(const QImage& drawn);
  void Trim(qint64 room);

  Limits limits_;
  qint64 bytes_ = 0;
  qint64 peak_ = 0;
  int renders_ = 0;
  qint64 drawnPixels_ = 0;
  qint64 peakDrawn_ = 0;
  std::list<Entry> entries_;  // the most recently used first
  QHash<Key, std::list<Entry>::iterator> index_;
};
