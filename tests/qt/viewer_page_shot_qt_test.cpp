// The viewer's page shot: the view written into a PNG a band of rows at a time is the view as
// one picture shows it; a stop leaves nothing behind; a large view at a high zoom is drawn
// keeping no more tiles than the cap.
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

// The page view's drawing of the page alone: a page of `pdf` at `size`, through the tiles.
class PageOnly : public QWidget {
 public:
  PageOnly(QPdfDocument& pdf, QSize size) : pdf_(pdf) { setFixedSize(size); }
  PageTiles tiles;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    tiles.Draw(painter, pdf_, "doc", 0, size(), event->rect());
  }

 private:
  QPdfDocument& pdf_;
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

// The band's rows: whole tile rows or an equal part of one, within the band's bytes.
TEST(ViewerPageShotQt, BandRowsStayInOneTileRowAndWithinTheBandBytes) {
  const int tile = PageTiles::kTile;
  const struct {
    int width, rows;
  } cases[] = {{800, tile}, {8192, tile}, {9524, 256}, {14400, 256}, {57600, 64}, {230400, 16},
               {16777215, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(PageShotBandRows(c.width, tile), c.rows);
    EXPECT_EQ(tile % c.rows, 0);
  }
}

// An A4 page at 1600 % (9524 x 13470 pixels, 510 MB as one picture) and a page of 14400 x 400
// points at 400 % (57600 pixels wide: one row of tiles is 113 MB, past the 64 MB cap) are written
// whole, keeping no more tiles than the cap at any time.
TEST(ViewerPageShotQt, ALargeViewKeepsNoMoreTilesThanTheCap) {
  QTemporaryDir dir;
  const struct {
    const char* width;
    const char* height;
    double zoom;
  } cases[] = {{"595.276", "841.89", 16.0}, {"14400", "400", 4.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    QBuffer file;
    file.setData(OnePagePdf(c.width, c.height, "1 w 0 0 0 RG 10 10 m 580 390 l S"));
    file.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&file);
    ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
    PageOnly view(pdf, (pdf.pagePointSize(0) * c.zoom).toSize());
    const QString path = dir.filePath("large.png");
    ASSERT_EQ(Shoot(view, path, PageShotBandRows(view.width(), PageTiles::kTile)),
              PageShotEnd::kWritten);
    EXPECT_LE(view.tiles.peakBytes(), PageTiles::kCapBytes);
    EXPECT_GT(view.tiles.renders(), 100);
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
