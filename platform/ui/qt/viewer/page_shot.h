// A picture of a view of any size in a PNG file, drawn and written a band of rows at a time: the
// page view at a high zoom is far larger than memory allows as one image (an A4 page at 1600 %
// is 510 MB, a 14400-point page at 400 % 13 GB).
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

enum class PageShotEnd { kWritten, kStopped, kFailed };

// How a shot of a view `width` pixels wide is drawn: in bands of `rows` rows (whole tile rows or
// an equal part of one; RGB, 3 bytes a pixel), each band's page in parts of at most `partBytes`
// (PageTiles::DrawOnce). The renderer's work for a drawing grows with its rows, besides reading
// the whole page anew, so a band is drawn in one part whenever the bytes allow: the tallest band
// that leaves room for a drawing of its whole width. Only a view over about 100,000 pixels wide
// (a 14400-point page above 700 %) is drawn in several parts a band, its bands a third of the
// bytes. A band and two drawings (the allocator may keep the last one's block while the next is
// made) take at most kPageShotBytes.
struct PageShotBands {
  int rows;
  qint64 partBytes;
};
PageShotBands PageShotBandsFor(int width, int tileRows);
constexpr qint64 kPageShotBytes = 136 * 1024 * 1024;

// Writes the `size` picture that `paint` draws band by band (it is handed an image of the band's
// size and the band's rectangle in the picture) into the PNG file `path`. `stop` is asked before
// each band; when it says so, or a write fails, nothing is left under `path` (an existing file
// stays as it was) and `why` says what happened.
PageShotEnd WritePageShot(const QString& path, QSize size, int bandRows,
                          const std::function<void(QImage& band, QRect rows)>& paint,
                          const std::function<bool()>& stop, QString* why);
