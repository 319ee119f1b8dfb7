// The viewer's page tiles: a page drawn in tiles looks as the page drawn whole (right place, no
// flip, no seams, turned pages too), only the tiles under the area asked for are drawn, they are
// kept for the next paint, and their memory stays within the cap.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <algorithm>
#include <cstdlib>

#include "platform/ui/qt/viewer/page_tiles.h"
#include "tests/qt/one_page_pdf.h"

namespace qttest {
namespace viewer_page_tiles_qt_test {

QString Corpus(const char* name) {
  return QString::fromUtf8(QUORVEX_CORPUS_DIR) + "/" + QString::fromUtf8(name);
}

// The page drawn whole by the renderer, on white, as the view showed it before it had tiles.
QImage WholeOnWhite(QPdfDocument& pdf, int page, QSize size) {
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.drawImage(QPoint(0, 0), pdf.render(page, size));
  return out;
}

// What the tiles draw of `area` into an image of `frame` (page pixels), grey where they draw not.
QImage Drawn(PageTiles& tiles, QPdfDocument& pdf, int page, QSize size, QRect area, QRect frame) {
  QImage out(frame.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::gray);
  QPainter painter(&out);
  painter.translate(-frame.topLeft());
  tiles.Draw(painter, pdf, "doc", page, size, area);
  return out;
}
QImage Drawn(PageTiles& tiles, QPdfDocument& pdf, int page, QSize size, QRect area) {
  return Drawn(tiles, pdf, page, size, area, area);
}

// The 8 x 8 pixel blocks whose mean grey differs by more than 40 of 255. The renderer's own
// anti-aliasing differs a little at a clip; a page two pixels off differs wherever it has ink.
int BlocksApart(const QImage& a, const QImage& b) {
  int count = 0;
  for (int by = 0; by + 8 <= a.height(); by += 8) {
    for (int bx = 0; bx + 8 <= a.width(); bx += 8) {
      int sum = 0;
      for (int y = by; y < by + 8; ++y) {
        for (int x = bx; x < bx + 8; ++x) sum += qGray(a.pixel(x, y)) - qGray(b.pixel(x, y));
      }
      count += std::abs(sum) > 40 * 64;
    }
  }
  return count;
}

qint64 Ink(const QImage& image) {
  qint64 count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += qGray(image.pixel(x, y)) < 128;
  }
  return count;
}

TEST(ViewerPageTilesQt, TiledPageLooksAsThePageDrawnWhole) {
  struct Case {
    const char* file;
    int page;
  } cases[] = {{"pdflatex-4-pages-classic.pdf", 0},  // text across many tiles
               {"rotated-4-pages.pdf", 1},           // turned by its /Rotate
               {"geotopo-117-pages-outlines.pdf", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    QPdfDocument pdf;
    pdf.load(Corpus(c.file));
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
    // Three times the size in points: above the whole-page limit, so it is drawn in tiles.
    const QSize size = (pdf.pagePointSize(c.page) * 3.0).toSize();
    ASSERT_GT(static_cast<qint64>(size.width()) * size.height(), PageTiles::kWholePagePixels);
    PageTiles tiles;
    const QImage tiled = Drawn(tiles, pdf, c.page, size, QRect(QPoint(0, 0), size));
    const QImage whole = WholeOnWhite(pdf, c.page, size);
    const int across = (size.width() + PageTiles::kTile - 1) / PageTiles::kTile;
    const int down = (size.height() + PageTiles::kTile - 1) / PageTiles::kTile;
    EXPECT_EQ(tiles.renders(), across * down);
    EXPECT_GT(Ink(whole), 1000);
    EXPECT_EQ(BlocksApart(tiled, whole), 0);
    // The check sees a tile two pixels off.
    EXPECT_GT(BlocksApart(tiled.copy(QRect(QPoint(0, 2), size)), whole), 0);
  }
}

TEST(ViewerPageTilesQt, SmallPageIsDrawnWholeAsBefore) {
  QPdfDocument pdf;
  pdf.load(Corpus("pdflatex-4-pages-classic.pdf"));
  ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
  const QSize size = (pdf.pagePointSize(0) * 1.5).toSize();
  PageTiles tiles;
  EXPECT_EQ(Drawn(tiles, pdf, 0, size, QRect(QPoint(0, 0), size)), WholeOnWhite(pdf, 0, size));
  EXPECT_EQ(tiles.renders(), 1);
}

TEST(ViewerPageTilesQt, OnlyTheAreaIsDrawnAndItsTilesAreKeptWithinTheCap) {
  QPdfDocument pdf;
  pdf.load(Corpus("pdflatex-4-pages-classic.pdf"));
  ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
  const QSize size = (pdf.pagePointSize(0) * 16.0).toSize();  // 1600 %
  const qint64 tileBytes = qint64(PageTiles::kTile) * PageTiles::kTile * 4;
  PageTiles tiles(12 * tileBytes);
  // A window's view in the middle of the page, across tile edges: 3 x 3 tiles.
  const QRect view(PageTiles::kTile * 5 + 100, PageTiles::kTile * 9 + 100, 1000, 1000);
  const QImage first = Drawn(tiles, pdf, 0, size, view);
  EXPECT_EQ(tiles.renders(), 9);
  const QRect around = view.adjusted(-1, -1, 1, 1);
  const QImage framed = Drawn(tiles, pdf, 0, size, view, around);
  EXPECT_EQ(framed.pixel(0, 0), QColor(Qt::gray).rgb());
  EXPECT_EQ(framed.pixel(around.width() - 1, around.height() - 1), QColor(Qt::gray).rgb());
  EXPECT_EQ(framed.copy(QRect(QPoint(1, 1), view.size())), first);
  // The same view again (a repaint), and a scroll step down: only the uncovered row is new.
  EXPECT_EQ(Drawn(tiles, pdf, 0, size, view), first);
  EXPECT_EQ(tiles.renders(), 9);
  Drawn(tiles, pdf, 0, size, view.translated(0, PageTiles::kTile));
  EXPECT_EQ(tiles.renders(), 12);
  EXPECT_EQ(tiles.bytes(), 12 * tileBytes);
  // Scrolling on through the page keeps at most the cap.
  for (int step = 2; step < 12; ++step) {
    Drawn(tiles, pdf, 0, size, view.translated(0, step * PageTiles::kTile));
  }
  EXPECT_EQ(tiles.peakBytes(), 12 * tileBytes);
  // Another page or another size is another image.
  Drawn(tiles, pdf, 1, size, view);
  Drawn(tiles, pdf, 0, size * 2, view);
  EXPECT_EQ(tiles.renders(), 12 + 10 * 3 + 9 + 9);
}

// One paint of an area whose tiles the cap cannot hold (a band of a page shot of the page at
// 1600 %) draws it once, in one part, keeps nothing, and draws what a cache without a cap draws
// (but for the renderer's rounding of a few edges: the part is drawn at a scale a ten-millionth
// apart from the tiles').
TEST(ViewerPageTilesQt, AnAreaLargerThanTheCapKeepsOnlyTheCap) {
  QPdfDocument pdf;
  pdf.load(Corpus("pdflatex-4-pages-classic.pdf"));
  ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
  const QSize size = (pdf.pagePointSize(0) * 16.0).toSize();
  const qint64 tileBytes = qint64(PageTiles::kTile) * PageTiles::kTile * 4;
  PageTiles capped(4 * tileBytes), unbounded(1000 * tileBytes);
  // Every tile of a band across the whole width (19 tiles), twice (two bands of one tile row).
  for (const int top : {PageTiles::kTile * 9, PageTiles::kTile * 9 + 256}) {
    const QRect band(0, top, size.width(), 256);
    const QImage parts = Drawn(capped, pdf, 0, size, band);
    const QImage tiles = Drawn(unbounded, pdf, 0, size, band);
    EXPECT_GT(Ink(tiles), 10000);
    EXPECT_EQ(BlocksApart(parts, tiles), 0);
  }
  EXPECT_GT(unbounded.bytes(), 18 * tileBytes);  // the band needs far more than the cap
  EXPECT_EQ(capped.renders(), 2);
  EXPECT_EQ(capped.peakBytes(), 0);
}

// Hairlines (and lines a few pixels wide) that cross the tiles' edges on a page whose size is no
// whole number of points (A4), the usual case: on both sides of every edge the tiles show each
// line as the page drawn in one piece shows it, its anti-aliasing too.
TEST(ViewerPageTilesQt, LinesAcrossTileEdgesLookAsDrawnInOnePiece) {
  QByteArray content = "0 0 0 RG ";
  for (const char* width : {"0", "0.7"}) {
    content += QByteArray(width) + " w ";
    for (int k = 1; k < 12; ++k) {
      const QByteArray across = QByteArray::number(k * 70.37 + 0.29 * k, 'f', 3);
      content += "0 " + across + " m 595.276 " + across + " l S ";  // across the upright edges
      content += across + " 0 m " + across + " 841.89 l S ";        // across the level edges
    }
    content += "3 5 m 590 838 l S 590 3 m 7 830 l S ";  // slanting across both
  }
  QBuffer file;
  file.setData(qttest::OnePagePdf("595.276", "841.89", content));
  file.open(QIODevice::ReadOnly);
  QPdfDocument pdf;
  pdf.load(&file);
  ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
  for (const double zoom : {3.0, 4.0, 5.5}) {
    SCOPED_TRACE(zoom);
    const QSize size = (pdf.pagePointSize(0) * zoom).toSize();
    ASSERT_GT(static_cast<qint64>(size.width()) * size.height(), PageTiles::kWholePagePixels);
    PageTiles tiles;
    const QImage tiled = Drawn(tiles, pdf, 0, size, QRect(QPoint(0, 0), size));
    const QImage whole = WholeOnWhite(pdf, 0, size);
    // The two columns (rows) on each side of every tile edge, against the page in one piece.
    int worst = 0;
    qint64 ink = 0;
    for (int edge = PageTiles::kTile; edge < std::max(size.width(), size.height());
         edge += PageTiles::kTile) {
      for (int near = edge - 2; near < edge + 2; ++near) {
        for (int along = 0; along < std::max(size.width(), size.height()); ++along) {
          for (const QPoint p : {QPoint(near, along), QPoint(along, near)}) {
            if (p.x() >= size.width() || p.y() >= size.height()) continue;
            const int drawn = qGray(tiled.pixel(p)), expected = qGray(whole.pixel(p));
            worst = std::max(worst, std::abs(drawn - expected));
            ink += expected < 255;
          }
        }
      }
    }
    EXPECT_GT(ink, 1000);  // the lines do cross the edges
    EXPECT_LE(worst, 8);
  }
}

}  // namespace viewer_page_tiles_qt_test
}  // namespace qttest
