// quorvex-guide-pdf TITLE GUIDE.md OUT.pdf: typesets a user guide written in Markdown (GitHub
// dialect, pictures as paths relative to the guide) into a paginated A4 PDF with page numbers.
// A build tool, never installed; it runs on Qt's offscreen platform, so it needs no display.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A4 with the 2 cm margins that the document's print puts inside the paper (the writer adds
// none): the text column is 170 mm wide.
constexpr double kMarginMm = 20.0;
constexpr double kColumnInches = (210.0 - 2 * kMarginMm) / 25.4;

// Loads every picture from the guide's folder and fits it to the text column (layout units are
// the screen's logical pixels, which the print scales to the page); false when one is missing,
// so that a guide never ships with an empty frame.
bool LoadPictures(QTextDocument& document, const QString& folder) {
  const double maxWidth =
      kColumnInches * QGuiApplication::primaryScreen()->logicalDotsPerInchX() * 0.9;
  bool all = true;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat format = fragment.charFormat().toImageFormat();
      const QString path = folder + "/" + format.name();
      const QImage image(path);
      if (image.isNull()) {
        std::fprintf(stderr, "quorvex-guide-pdf: cannot read picture %s\n",
                     qPrintable(path));
        all = false;
        continue;
      }
      document.addResource(QTextDocument::ImageResource, QUrl(format.name()), image);
      const double width = std::min<double>(image.width(), maxWidth);
      format.setWidth(width);
      format.setHeight(image.height() * width / image.width());
      QTextCursor cursor(&document);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(format);
    }
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quorvex-guide-pdf TITLE GUIDE.md OUT.pdf\n");
    return 2;
  }
  // Offscreen unless told otherwise: the build has no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const QString title = QString::fromUtf8(argv[1]);
  QFile source(QString::fromLocal8Bit(argv[2]));
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "quorvex-guide-pdf: cannot read %s\n", argv[2]);
    return 1;
  }
  QTextDocument document;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(10);
  document.setDefaultFont(font);
  document.setMarkdown(QString::fromUtf8(source.readAll()),
                       QTextDocument::MarkdownDialectGitHub);
  if (!LoadPictures(document, QFileInfo(source).absolutePath())) return 1;

  // Written beside the target and renamed, so that a failed run leaves no half guide.
  const QString target = QString::fromLocal8Bit(argv[3]);
  const QString partial = target + QStringLiteral(".part");
  {
    QPdfWriter writer(partial);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("VORN PDF Quorvex guide builder"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    document.print(&writer);
  }
  QFile::remove(target);
  if (!QFile::rename(partial, target)) {
    std::fprintf(stderr, "quorvex-guide-pdf: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
