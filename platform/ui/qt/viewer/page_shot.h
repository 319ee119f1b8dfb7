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

// The rows of one band: an image of at most kPageShotBandBytes (RGB, 3 bytes a pixel), whole
// tile rows or an equal part of one.
int PageShotBandRows(int width, int tileRows);
constexpr qint64 kPageShotBandBytes = 48 * 1024 * 1024;

// Writes the `size` picture that `paint` draws band by band (it is handed an image of the band's
// size and the band's rectangle in the picture) into the PNG file `path`. `stop` is asked before
// each band; when it says so, or a write fails, nothing is left under `path` (an existing file
// stays as it was) and `why` says what happened.
PageShotEnd WritePageShot(const QString& path, QSize size, int bandRows,
                          const std::function<void(QImage& band, QRect rows)>& paint,
                          const std::function<bool()>& stop, QString* why);
