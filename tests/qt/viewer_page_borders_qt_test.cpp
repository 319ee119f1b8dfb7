// Where two tiles of the page view, or two parts of a page shot, meet: on both sides of every
// border the page is as the renderer draws it in one piece. A letter that starts just right of
// (or below) a border, or ends just left of (above) it, is whole on both sides.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "platform/ui/qt/viewer/page_shot.h"
#include "platform/ui/qt/viewer/page_tiles.h"
#include "tests/qt/one_page_pdf.h"

namespace qttest {
namespace viewer_page_borders_qt_test {

// The page drawn in one piece by the renderer, on white: the whole page when it is small enough
// to hold, else `region` alone, drawn as one part (the scale and place of the tiles).
QImage InOnePiece(QPdfDocument& pdf, int page, QSize size, QRect region) {
  if (qint64(size.width()) * size.height() <= 16 * 1024 * 1024) {
    QImage whole(size, QImage::Format_RGB32);
    whole.fill(Qt::white);
    QPainter painter(&whole);
    painter.drawImage(QPoint(0, 0), pdf.render(page, size));
    painter.end();
    return whole.copy(region);
  }
  PageTiles::Limits onePart;
  onePart.partBytes = qint64(1) << 40;
  PageTiles one(onePart);
  QImage out(region.size(), QImage::Format_RGB32);
  QPainter painter(&out);
  painter.translate(-region.topLeft());
  one.DrawOnce(painter, pdf, "doc", page, size, region);
  EXPECT_EQ(one.renders(), 1);
  return out;
}

// What the page view's tiles show of `region`.
QImage ViewTiles(PageTiles& tiles, QPdfDocument& pdf, int page, QSize size, QRect region) {
  QImage out(region.size(), QImage::Format_RGB32);
  QPainter painter(&out);
  painter.translate(-region.topLeft());
  tiles.Draw(painter, pdf, "doc", page, size, region);
  return out;
}

// What a page shot's bands of `bandRows` rows, each across the whole page, show of `region`.
QImage ShotBands(PageTiles& tiles, QPdfDocument& pdf, int page, QSize size, QRect region,
                 int bandRows) {
  QImage out(region.size(), QImage::Format_RGB32);
  QPainter painter(&out);
  painter.translate(-region.topLeft());
  for (int top = region.top() / bandRows * bandRows; top <= region.bottom(); top += bandRows) {
    tiles.DrawOnce(painter, pdf, "doc", page, size, QRect(0, top, size.width(), bandRows));
  }
  return out;
}

struct Apart {
  int worst = 0;  // the largest difference of a colour, of 255
  QPoint at;
  qint64 ink = 0;  // border pixels where the page has ink
};

// The two columns (rows) on each side of every multiple of `spacing` in `region`.
Apart AtBorders(const QImage& drawn, const QImage& expected, QRect region, int spacing) {
  Apart apart;
  const auto near = [spacing](int v) { return (v + 2) % spacing < 4; };
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) {
      if (!near(x) && !near(y)) continue;
      const QPoint p(x - region.left(), y - region.top());
      const QRgb a = drawn.pixel(p), e = expected.pixel(p);
      const int d = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                              std::abs(qBlue(a) - qBlue(e))});
      apart.ink += qGray(e) < 250;
      if (d > apart.worst) apart = {d, QPoint(x, y), apart.ink};
    }
  }
  return apart;
}

// A page of `pixels` square at `zoom` (its size in points a whole number) with letters close to
// every multiple of `spacing`, on both sides of it: starting just past it, ending just before it,
// across it, at both kinds of border. They are 2.7, 9.1 and 20.8 points tall: from 3 to 333
// pixels as the zoom goes, drawn as glyph images and as outlines. No letter starts half a pixel
// off a whole pixel, where rounding the whole page and rounding a part may differ.
QByteArray LettersAtBorders(int pixels, double zoom, int spacing) {
  const auto px = [](double v) {  // away from the halves
    const double fraction = v - std::floor(v);
    return std::abs(fraction - 0.5) < 0.15 ? v + 0.3 : v;
  };
  QByteArray content = "0 0 0 rg ";
  const auto letter = [&](const char* glyph, double size, double x, double y) {
    // x from the left, y (the baseline) from the top, in pixels.
    content += "BT /F1 " + QByteArray::number(size / zoom, 'f', 5) + " Tf " +
               QByteArray::number(px(x) / zoom, 'f', 5) + " " +
               QByteArray::number((pixels - px(y)) / zoom, 'f', 5) + " Td (" + glyph + ") Tj ET ";
  };
  for (const double points : {2.7, 9.1, 20.8}) {
    const double size = points * zoom;
    // Starting that far from the border, in pixels: whole letters before it, across it, after.
    const double offsets[] = {-1.07 * size, -0.93 * size, -0.46 * size, -1.6, -0.6,
                              0.3,          1.2,          2.7};
    for (int border = spacing; border < pixels; border += spacing) {
      int k = border / spacing * 3;  // few large letters fit along a border: each its offsets
      for (double at = size + 7.3; at < pixels - size; at += 1.37 * size, ++k) {
        const double offset = offsets[k % std::size(offsets)];
        letter("W", size, border + offset, at);                 // across an upright border
        letter("g", size, at, border + offset + 0.72 * size);  // its top across a level one
        letter("j", size, at + 0.6 * size, border + offset);   // its descender across it
      }
    }
  }
  return content;
}

TEST(ViewerPageBordersQt, LettersOnBothSidesOfEveryBorderAreWhole) {
  constexpr int kPixels = 1024, kSpacing = 256;
  for (const double zoom : {1.0, 4.0, 16.0}) {
    SCOPED_TRACE(zoom);
    const QByteArray points = QByteArray::number(kPixels / zoom);
    QBuffer file;
    file.setData(OnePagePdf(points.constData(), points.constData(),
                            LettersAtBorders(kPixels, zoom, kSpacing),
                            "<< /Font << /F1 << /Type /Font /Subtype /Type1 "
                            "/BaseFont /Helvetica >> >> >>"));
    file.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&file);
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
    const QSize size(kPixels, kPixels);
    ASSERT_EQ((pdf.pagePointSize(0) * zoom).toSize(), size);
    const QRect page(QPoint(0, 0), size);
    const QImage expected = InOnePiece(pdf, 0, size, page);
    // Tiles, and parts, of the spacing: the page is never drawn whole.
    PageTiles::Limits limits;
    limits.wholePagePixels = 0;
    limits.tile = kSpacing;
    const qint64 drawn = kSpacing + PageTiles::kMarginLeftTop + PageTiles::kMarginRightBottom;
    limits.partBytes = drawn * drawn * 4;
    PageTiles view(limits), shot(limits);
    const Apart tiles = AtBorders(ViewTiles(view, pdf, 0, size, page), expected, page, kSpacing);
    const Apart parts =
        AtBorders(ShotBands(shot, pdf, 0, size, page, kSpacing), expected, page, kSpacing);
    EXPECT_EQ(view.renders(), 16);
    EXPECT_EQ(shot.renders(), 16);
    EXPECT_GT(tiles.ink, 2000);
    EXPECT_LE(tiles.worst, 2) << "view, at " << tiles.at.x() << "," << tiles.at.y();
    EXPECT_LE(parts.worst, 2) << "shot, at " << parts.at.x() << "," << parts.at.y();
  }
}

// The corpus's page with the view's own tiles and the shot's own bands: at 100 % it is drawn
// whole, at 400 % in tiles (the whole page for reference), at 1600 % around some of its borders
// (each region drawn in one piece for reference).
TEST(ViewerPageBordersQt, TheCorpusPageAtEveryBorderIsAsDrawnInOnePiece) {
  QPdfDocument pdf;
  pdf.load(QString::fromUtf8(QUORVEX_CORPUS_DIR) + "/pdflatex-4-pages-classic.pdf");
  ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
  const int tile = PageTiles::kTile;
  const struct {
    double zoom;
    QRect view, shot;  // the regions compared, empty for the whole page
  } cases[] = {{1.0, {}, {}},
               {4.0, {}, {}},
               {16.0, QRect(tile * 4 - 40, tile * 6 - 40, tile * 3 + 80, tile * 3 + 80),
                QRect(0, tile * 7 - 40, 9524, tile + 80)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    const QSize size = (pdf.pagePointSize(0) * c.zoom).toSize();
    const QRect page(QPoint(0, 0), size);
    const PageShotBands shotBands = PageShotBandsFor(size.width(), tile);
    const int bandRows = shotBands.rows;
    EXPECT_EQ(bandRows, tile);
    const QRect viewRegion = c.view.isEmpty() ? page : c.view & page;
    const QRect shotRegion = c.shot.isEmpty() ? page : c.shot & page;
    PageTiles::Limits shotLimits;
    shotLimits.partBytes = shotBands.partBytes;
    PageTiles view, shot(shotLimits);
    const Apart tiles = AtBorders(ViewTiles(view, pdf, 0, size, viewRegion),
                                  InOnePiece(pdf, 0, size, viewRegion), viewRegion, tile);
    const Apart bands = AtBorders(ShotBands(shot, pdf, 0, size, shotRegion, bandRows),
                                  InOnePiece(pdf, 0, size, shotRegion), shotRegion, bandRows);
    EXPECT_GT(tiles.ink, 500);
    EXPECT_GT(bands.ink, 500);
    EXPECT_LE(tiles.worst, 2) << "view, at " << tiles.at.x() << "," << tiles.at.y();
    EXPECT_LE(bands.worst, 2) << "shot, at " << bands.at.x() << "," << bands.at.y();
  }
}

}  // namespace viewer_page_borders_qt_test
}  // namespace qttest
