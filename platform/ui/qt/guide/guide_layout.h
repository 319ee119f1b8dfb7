// Page layout of a typeset guide: the rules a reader expects of printed pages, applied to a
// QTextDocument laid out on the pages it will be printed on.
#pragma once

#include <QPagedPaintDevice>
#include <QString>
#include <QStringList>
#include <QTextDocument>

// The resolution of the lengths in a document's formats (margins, picture sizes): the layout
// scales them to the device it lays out on.
constexpr double kGuideLayoutDpi = 96.0;

// Lays the document out on the device's pages inside margins of marginMm and moves content
// down to the next page where a rule is broken: a heading ends a page without the first line of
// what follows it (a picture is one line), or a table row starts on one page and ends on the
// next. Answers the places it could not mend (a row taller than a page), one line each; empty
// when every rule holds.
QStringList GuidePaginate(QTextDocument& document, QPagedPaintDevice& device, double marginMm);

// Paints the paginated document page by page on the device, each page with its number at the
// foot of the right margin. False when the device cannot be painted on.
bool GuidePrint(QTextDocument& document, QPagedPaintDevice& device, double marginMm);
