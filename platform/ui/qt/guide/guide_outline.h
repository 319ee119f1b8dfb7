// The typeset guide's bookmarks: one per heading, nested as the headings are, each chapter on a
// page of its own so that a split by top-level bookmarks gives one file per chapter.
#pragma once

#include <QList>
#include <QPagedPaintDevice>
#include <QString>
#include <QTextDocument>

#include <vector>

// One bookmark: its title, its depth (1 for the top level), and where its heading is drawn:
// the page (0-based) and the heading's top in PDF points from the foot of the page.
struct GuideBookmark {
  QString title;
  int depth = 1;
  int page = 0;
  double left = 0;
  double top = 0;
};

// The depth of each of the given heading levels (Markdown's 1 for "#", 2 for "##" ...). A guide
// opens with its title, the one heading of the highest level: it is a top-level bookmark beside
// the chapters (the headings of the next level) rather than holding them, so that the guide's
// chapters are its top-level bookmarks. Otherwise each heading lies under the nearest heading
// before it of a higher level.
std::vector<int> GuideBookmarkDepths(const std::vector<int>& levels);

// Starts each chapter (a heading of depth 1 other than the guide's first heading) on a new page,
// unless it directly follows another heading, which it then stays with. Runs before pagination.
void GuideBreakBeforeChapters(QTextDocument& document);

// The bookmarks of the paginated document as it is printed on the device.
std::vector<GuideBookmark> GuideBookmarks(const QTextDocument& document,
                                          const QPagedPaintDevice& device);

// Rewrites the PDF at path (as Qt's PDF writer writes it: one classic cross-reference table)
// with the bookmarks as its outline, pointing at the pages the catalog lists, and one classic
// cross-reference table again. Answers an empty text on success, else what went wrong; the file
// is then not to be used.
QString GuideWriteOutline(const QString& path, const std::vector<GuideBookmark>& bookmarks);
