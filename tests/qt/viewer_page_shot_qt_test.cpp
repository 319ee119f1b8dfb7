// The viewer's page shot: the view written into a PNG a band of rows at a time is the view as
// one picture shows it; a stop leaves nothing behind; a large view at a high zoom is drawn in
// parts, each once, keeping no more tiles than the cap.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QWidget>
#include <QtEndian>
#include <string>

#include "platform/ui/qt/viewer/page_shot.h"
#include "platform/ui/qt/viewer/page_tiles.h"
#include "tests/qt/one_page_pdf.h"

namespace qttest {
namespace viewer_page_shot_qt_test {

// A view whose every pixel differs from its neighbours': a band put in the wrong place shows.
class Pattern : public QWidget {
 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    const QRect area = event->rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        painter.setPen(QColor((x * 7) & 255, (y * 5) & 255, (x + y) & 255));
        painter.drawPoint(x, y);
      }
    }
  }
};

// The page view's drawing of the page alone: a page of `pdf` at `size`, through the tiles (as a
// view draws them, or once, as the viewer's page shot does).
class PageOnly : public QWidget {
 public:
  PageOnly(QPdfDocument& pdf, QSize size, bool once = false,
           const PageTiles::Limits& limits = PageTiles::Limits{})
      : tiles(limits), pdf_(pdf), once_(once) {
    setFixedSize(size);
  }
  PageTiles tiles;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    if (once_) {
      tiles.DrawOnce(painter, pdf_, "doc", 0, size(), event->rect());
    } else {
      tiles.Draw(painter, pdf_, "doc", 0, size(), event->rect());
    }
  }

 private:
  QPdfDocument& pdf_;
  bool once_;
};

PageShotEnd Shoot(QWidget& view, const QString& path, int bandRows, int stopAfter = -1,
                  QString* why = nullptr) {
  QString reason;
  int bands = 0;
  return WritePageShot(
      path, view.size(), bandRows,
      [&view](QImage& band, QRect rows) { view.render(&band, QPoint(0, 0), QRegion(rows)); },
      [&] { return stopAfter >= 0 && bands++ >= stopAfter; }, why != nullptr ? why : &reason);
}

TEST(ViewerPageShotQt, BandsMakeThePictureOfTheWholeView) {
  QTemporaryDir dir;
  Pattern view;
  view.resize(301, 157);
  const QImage expected = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Bands that divide the height, that do not, of one row, and larger than the view.
  for (const int rows : {157, 10, 1, 400}) {
    SCOPED_TRACE(rows);
    const QString path = dir.filePath(QString("shot-%1.png").arg(rows));
    ASSERT_EQ(Shoot(view, path, rows), PageShotEnd::kWritten);
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), expected);
  }
}

TEST(ViewerPageShotQt, AStopOrAFailedWriteLeavesNothingBehind) {
  QTemporaryDir dir;
  Pattern view;
  view.resize(64, 64);
  // Stopped after two bands: no file, and no part of one beside it.
  QString why;
  EXPECT_EQ(Shoot(view, dir.filePath("stopped.png"), 8, 2, &why), PageShotEnd::kStopped);
  EXPECT_EQ(why, "stopped");
  EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
  // Stopped over an existing file: the file stays as it was.
  const QString kept = dir.filePath("kept.png");
  {
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("before");
  }
  EXPECT_EQ(Shoot(view, kept, 8, 0), PageShotEnd::kStopped);
  QFile file(kept);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "before");
  // A folder that is not there: failed, with the reason.
  EXPECT_EQ(Shoot(view, dir.filePath("no/such/shot.png"), 8, -1, &why), PageShotEnd::kFailed);
  EXPECT_FALSE(why.isEmpty());
}

// The bands of a shot: whole tile rows or an equal part of one, each drawn in one part while a
// band and two drawings of its whole width fit the bytes (the tallest such band), else in parts;
// never more than the bytes.
TEST(ViewerPageShotQt, BandsAreDrawnInOnePartWhileTheBytesAllow) {
  const int tile = PageTiles::kTile;
  constexpr int kMargins = PageTiles::kMarginLeftTop + PageTiles::kMarginRightBottom;
  const struct {
    int width, rows;
    bool onePart;
  } cases[] = {{800, tile, true},   {9524, tile, true},  {14400, tile, true},
               {57600, 128, true},  {115200, 32, true},  {230400, 64, false},
               {16777215, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const PageShotBands bands = PageShotBandsFor(c.width, tile);
    EXPECT_EQ(bands.rows, c.rows);
    EXPECT_EQ(tile % bands.rows, 0);
    const qint64 whole = (qint64(c.width) + kMargins) * (bands.rows + kMargins) * 4;
    EXPECT_EQ(bands.partBytes >= whole, c.onePart);
    if (c.width < 1000000) {
      EXPECT_LE(qint64(c.width) * 3 * bands.rows + 2 * bands.partBytes, kPageShotBytes);
    }
  }
}

// A shot of a page far wider than the tiles the cap holds draws each part of the page once, not
// once for every band that crosses it: each band is drawn in parts as wide as the part bytes
// allow, whether the view draws it (its tiles would push each other out) or the viewer's shot
// (nothing is kept). The pixels drawn are the view's, with the parts' margins. An A4 page at
// 1600 % in the viewer's shot is drawn the same way. Whatever is drawn keeps no more than the
// cap, and no drawing takes more than the part bytes.
TEST(ViewerPageShotQt, AShotDrawsEachPartOfThePageOnce) {
  QTemporaryDir dir;
  const struct {
    const char* width;
    const char* height;
    double zoom;
    bool once;
  } cases[] = {{"14400", "48", 4.0, false},  {"14400", "48", 4.0, true},
               {"14400", "12", 16.0, false}, {"14400", "12", 16.0, true},
               {"595.276", "841.89", 16.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height + (c.once ? ", once" : ", view"));
    QBuffer file;
    file.setData(OnePagePdf(c.width, c.height, "1 w 0 0 0 RG 10 10 m 580 390 l S"));
    file.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&file);
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
    const QSize size = (pdf.pagePointSize(0) * c.zoom).toSize();
    const PageShotBands bands = PageShotBandsFor(size.width(), PageTiles::kTile);
    PageTiles::Limits limits;
    if (c.once) limits.partBytes = bands.partBytes;  // as the viewer's shot
    PageOnly view(pdf, size, c.once, limits);
    const QString path = dir.filePath("large.png");
    ASSERT_EQ(Shoot(view, path, bands.rows), PageShotEnd::kWritten);
    const qint64 tiles = qint64((view.width() + PageTiles::kTile - 1) / PageTiles::kTile) *
                         ((view.height() + PageTiles::kTile - 1) / PageTiles::kTile);
    EXPECT_LE(view.tiles.renders(), tiles);
    EXPECT_LE(view.tiles.drawnPixels(), 3 * qint64(view.width()) * view.height());
    EXPECT_LE(view.tiles.peakBytes(), PageTiles::kCapBytes);
    EXPECT_LE(view.tiles.peakDrawnBytes(), limits.partBytes);
    // The picture's size from its header, without reading it whole.
    QFile png(path);
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray head = png.read(24);
    ASSERT_EQ(head.size(), 24);
    EXPECT_EQ(qFromBigEndian<quint32>(head.constData() + 16), quint32(view.width()));
    EXPECT_EQ(qFromBigEndian<quint32>(head.constData() + 20), quint32(view.height()));
  }
}

}  // namespace viewer_page_shot_qt_test
}  // namespace qttest
