// quorvex-guide-pdf TITLE GUIDE.md OUT.pdf: typesets a user guide written in Markdown (GitHub
// dialect, pictures as paths relative to the guide) into a paginated A4 PDF with page numbers.
// Keywords and commands (code spans) are set in a smaller monospace font and never broken
// inside a word; no heading or lead-in ends a page without what it leads to, and no table row
// or code block is split across pages (guide_layout). Each chapter starts a page, and every
// heading has a bookmark (guide_outline).
// A build tool, never installed; it runs on Qt's offscreen platform, so it needs no display.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/qt/guide/guide_layout.h"
#include "platform/ui/qt/guide/guide_outline.h"

namespace {

// A4 with 2 cm margins inside the paper (the writer adds none): the text column is 170 mm
// wide.
constexpr double kMarginMm = 20.0;
constexpr double kColumnInches = (210.0 - 2 * kMarginMm) / 25.4;

// Loads every picture from the guide's folder and fits it to the text column (in layout
// pixels); false when one is missing, so that a guide never ships with an empty frame.
bool LoadPictures(QTextDocument& document, const QString& folder) {
  const double maxWidth = kColumnInches * kGuideLayoutDpi * 0.9;
  bool all = true;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat format = fragment.charFormat().toImageFormat();
      const QString path = folder + "/" + format.name();
      const QImage image(path);
      if (image.isNull()) {
        std::fprintf(stderr, "quorvex-guide-pdf: cannot read picture %s\n", qPrintable(path));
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

// What a person types (keywords, switches, file lines) is set in monospace a point smaller
// than the text, so that the longest keyword fits a table's column whole.
void SetCodeFont(QTextDocument& document) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().fontFixedPitch()) continue;
      QTextCharFormat format;
      format.setFontFamilies({QStringLiteral("DejaVu Sans Mono")});
      format.setFontPointSize(9);
      QTextCursor cursor(&document);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.mergeCharFormat(format);
    }
  }
}

// A table's first row is its head: repeated at the top of each page the table runs onto. Single
// rules between cells, with a little room inside them.
void FormatTables(QTextFrame* frame) {
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) {
      QTextTableFormat format = table->format();
      format.setHeaderRowCount(1);
      format.setBorderCollapse(true);
      format.setCellPadding(2);
      table->setFormat(format);
    }
    FormatTables(child);
  }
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
  // Lines break between words only: a keyword split in two cannot be typed as printed.
  QTextOption wrap = document.defaultTextOption();
  wrap.setWrapMode(QTextOption::WordWrap);
  document.setDefaultTextOption(wrap);
  document.setMarkdown(QString::fromUtf8(source.readAll()), QTextDocument::MarkdownDialectGitHub);
  if (!LoadPictures(document, QFileInfo(source).absolutePath())) return 1;
  SetCodeFont(document);
  FormatTables(document.rootFrame());
  GuideBreakBeforeChapters(document);

  // Written beside the target and renamed, so that a failed run leaves no half guide.
  const QString target = QString::fromLocal8Bit(argv[3]);
  const QString partial = target + QStringLiteral(".part");
  std::vector<GuideBookmark> bookmarks;
  {
    QPdfWriter writer(partial);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("VORN PDF Quorvex guide builder"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    // What no page break can mend (a table row taller than a page) is told, not hidden.
    for (const QString& place : GuidePaginate(document, writer, kMarginMm)) {
      std::fprintf(stderr, "quorvex-guide-pdf: %s: %s\n", argv[2], qPrintable(place));
    }
    if (!GuidePrint(document, writer, kMarginMm)) {
      std::fprintf(stderr, "quorvex-guide-pdf: cannot write %s\n", qPrintable(partial));
      QFile::remove(partial);
      return 1;
    }
    bookmarks = GuideBookmarks(document, writer);
  }
  // Qt's writer makes no outline: it is added to the finished file.
  if (const QString fault = GuideWriteOutline(partial, bookmarks); !fault.isEmpty()) {
    std::fprintf(stderr, "quorvex-guide-pdf: cannot add the bookmarks to %s: %s\n",
                 qPrintable(partial), qPrintable(fault));
    QFile::remove(partial);
    return 1;
  }
  QFile::remove(target);
  if (!QFile::rename(partial, target)) {
    std::fprintf(stderr, "quorvex-guide-pdf: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
