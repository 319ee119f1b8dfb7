/*
 * Adds a nested bookmark outline to a guide typeset from a QTextDocument. The document side
 * collects the non-blank heading blocks, turns their levels into bookmark depths, forces a page
 * break before each chapter, and after pagination measures where each heading's first line lands
 * on its printed page. The PDF side reads the single classic cross-reference table and trailer,
 * locates every in-use object by offset, and reads the catalog and the page tree's /Kids. It then
 * writes the objects back in file order with the catalog replaced by one that names the outline,
 * appends the outline's objects numbered from the old /Size, and ends with one new table and
 * trailer. GuideBreakBeforeChapters must run before pagination, GuideBookmarks after it on the
 * same device, and GuideWriteOutline on the finished file.
 */
#include "platform/ui/qt/guide/guide_outline.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QFile>
#include <QPageLayout>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace {

// Level 0 means the block is not a heading.
int HeadingLevel(const QTextBlock& block) { return block.blockFormat().headingLevel(); }

std::vector<QTextBlock> Headings(const QTextDocument& document) {
  std::vector<QTextBlock> headings;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // Blank headings are skipped so that no bookmark has an empty title; both the depths and the
    // bookmarks are built from this one list, which keeps their indices aligned.
    if (HeadingLevel(block) > 0 && !block.text().trimmed().isEmpty()) headings.push_back(block);
  }
  return headings;
}

std::vector<int> DepthsOf(const std::vector<QTextBlock>& headings) {
  std::vector<int> levels;
  for (const QTextBlock& block : headings) levels.push_back(HeadingLevel(block));
  return GuideBookmarkDepths(levels);
}

// --- reading the PDF as Qt's writer lays it out ------------------------------------------------

// Whitespace as PDF counts it.
bool IsSpace(char c) {
  // The NUL byte counts as whitespace too, as PDF defines it.
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// A cursor over bytes it does not own: it keeps a reference, so the array must outlive the reader.
class Reader {
 public:
  Reader(const QByteArray& data, qsizetype at) : data_(data), at_(at) {}

  qsizetype At() const { return at_; }

  void SkipSpace() {
    while (at_ < data_.size() && IsSpace(data_[at_])) ++at_;
  }

  // A non-negative decimal number, or nothing.
  std::optional<qint64> Number() {
    SkipSpace();
    qint64 value = 0;
    const qsizetype start = at_;
    while (at_ < data_.size() && data_[at_] >= '0' && data_[at_] <= '9') {
      // Fifteen digits keep the value well inside qint64; a longer run answers nothing and leaves
      // the cursor inside the number.
      if (at_ - start >= 15) return std::nullopt;
      value = value * 10 + (data_[at_++] - '0');
    }
    // No digit at the cursor: nothing, with only the whitespace consumed.
    if (at_ == start) return std::nullopt;
    return value;
  }

  bool Word(const char* word) {
    SkipSpace();
    const QByteArray expected(word);
    // mid clamps at the end of the data, so a word that would run past the end does not match.
    if (data_.mid(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }

  // One entry type of the cross-reference table: 'n' or 'f'.
  char EntryType() {
    SkipSpace();
    // At the end of the data this answers 0, which callers reject as neither 'n' nor 'f'.
    if (at_ >= data_.size()) return 0;
    return data_[at_++];
  }

 private:
  const QByteArray& data_;
  qsizetype at_;
};

// Where one object lies in the file; end stays 0 until the objects are sorted by offset.
struct Object {
  int number = 0;
  int generation = 0;
  qsizetype offset = 0;
  qsizetype end = 0;  // where the next object or the cross-reference table starts
};

struct Reference {
  int number = 0;
  int generation = 0;
};

struct Parsed {
  std::vector<Object> objects;  // in file order
  int size = 0;
  Reference root;
  QByteArray info;  // "/Info n g R", or empty
  QByteArray id;    // "/ID [...]", or empty
  // The byte offset of the "xref" keyword, which is also where the last object ends.
  qsizetype xref = 0;
};

// Finds the first "key n g R" in the text; the \b keeps "R" from matching the start of a longer
// name.
std::optional<Reference> ReferenceAfter(const QByteArray& text, const char* key) {
  const QRegularExpression pattern(QString::fromLatin1(key) +
                                   QStringLiteral("\\s+(\\d+)\\s+(\\d+)\\s+R\\b"));
  const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(text));
  if (!match.hasMatch()) return std::nullopt;
  return Reference{match.captured(1).toInt(), match.captured(2).toInt()};
}

QString ParseFile(const QByteArray& data, Parsed& parsed) {
  // The last startxref in the file points at the table that is in force; the 9 skipped bytes are
  // the keyword itself.
  const qsizetype startxref = data.lastIndexOf("startxref");
  if (startxref < 0) return QStringLiteral("no startxref");
  Reader tail(data, startxref + 9);
  const std::optional<qint64> xref = tail.Number();
  // The table must lie after the file's first byte and before the startxref keyword that names it.
  if (!xref || *xref <= 0 || *xref >= startxref) return QStringLiteral("bad startxref");
  parsed.xref = static_cast<qsizetype>(*xref);
  Reader reader(data, parsed.xref);
  if (!reader.Word("xref")) return QStringLiteral("no classic cross-reference table");
  // Keyed by object number, so a later entry for the same number replaces an earlier one, and
  // iteration runs in number order.
  std::map<int, Object> used;
  // Subsections follow one another until the trailer keyword; each opens with its first object
  // number and its entry count, e.g. "0 6" covers objects 0 to 5.
  while (!reader.Word("trailer")) {
    const std::optional<qint64> first = reader.Number();
    const std::optional<qint64> count = reader.Number();
    // The bound keeps every object number small enough for the int casts below.
    if (!first || !count || *first + *count > 1000000) {
      return QStringLiteral("bad cross-reference section");
    }
    for (qint64 i = 0; i < *count; ++i) {
      const std::optional<qint64> offset = reader.Number();
      const std::optional<qint64> generation = reader.Number();
      const char type = reader.EntryType();
      if (!offset || !generation || (type != 'n' && type != 'f')) {
        return QStringLiteral("bad cross-reference entry");
      }
      // Free entries are dropped: only objects in use are located and copied.
      if (type == 'n') {
        const int number = static_cast<int>(*first + i);
        used[number] = {number, static_cast<int>(*generation), static_cast<qsizetype>(*offset),
                        0};
      }
    }
  }
  // The trailer dictionary is the text between the end of the table and the startxref keyword.
  const QByteArray trailer = data.mid(reader.At(), startxref - reader.At());
  // Only what a single-table file of the writer's holds: anything else (an update chain, an
  // encryption) is not copied correctly by this rewrite.
  for (const char* refused : {"/Prev", "/Encrypt", "/XRefStm"}) {
    if (trailer.contains(refused)) return QStringLiteral("trailer has ") + refused;
  }
  const QRegularExpressionMatch size =
      QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(QString::fromLatin1(trailer));
  const std::optional<Reference> root = ReferenceAfter(trailer, "/Root");
  if (!size.hasMatch() || !root) return QStringLiteral("trailer without /Size or /Root");
  // /Size is one past the highest object number, so the outline's new objects are numbered from
  // here.
  parsed.size = size.captured(1).toInt();
  parsed.root = *root;
  if (const std::optional<Reference> info = ReferenceAfter(trailer, "/Info")) {
    // Only the reference is kept, rewritten in one fixed form for the new trailer.
    parsed.info = "/Info " + QByteArray::number(info->number) + ' ' +
                  QByteArray::number(info->generation) + " R";
  }
  const QRegularExpressionMatch id =
      QRegularExpression(QStringLiteral("/ID\\s*\\[[^\\]]*\\]")).match(QString::fromLatin1(trailer));
  // The file identifier is copied as it stands, brackets included.
  if (id.hasMatch()) parsed.id = id.captured(0).toLatin1();

  for (const auto& [number, object] : used) {
    // An object numbered at or above /Size would clash with the outline's new numbers.
    if (number >= parsed.size) return QStringLiteral("object beyond /Size");
    parsed.objects.push_back(object);
  }
  if (parsed.objects.empty()) return QStringLiteral("no objects");
  // In offset order, each object ends where the next one begins and the last one ends at the
  // table.
  std::sort(parsed.objects.begin(), parsed.objects.end(),
            [](const Object& a, const Object& b) { return a.offset < b.offset; });
  for (size_t i = 0; i < parsed.objects.size(); ++i) {
    Object& object = parsed.objects[i];
    object.end = i + 1 < parsed.objects.size() ? parsed.objects[i + 1].offset : parsed.xref;
    // Offset 0 would be the file header; two entries at one offset give an empty span and fail
    // here.
    if (object.offset <= 0 || object.end <= object.offset) {
      return QStringLiteral("objects overlap");
    }
    Reader header(data, object.offset);
    const std::optional<qint64> number = header.Number();
    const std::optional<qint64> generation = header.Number();
    // The bytes at the offset must read "number generation obj" as the table says; a number that
    // cannot be read compares unequal.
    if (number != object.number || generation != object.generation || !header.Word("obj")) {
      return QStringLiteral("object %1 is not where the table says").arg(object.number);
    }
  }
  return QString();
}

// A linear search by both number and generation.
const Object* Find(const Parsed& parsed, const Reference& reference) {
  for (const Object& object : parsed.objects) {
    if (object.number == reference.number && object.generation == reference.generation) {
      return &object;
    }
  }
  return nullptr;
}

// The dictionary text of an object, from its "obj" to its "endobj".
QByteArray Body(const QByteArray& data, const Object& object) {
  const QByteArray span = data.mid(object.offset, object.end - object.offset);
  // The header has been checked, so the first "obj" is its keyword; when it is absent, start comes
  // out as 2 and is refused.
  const qsizetype start = span.indexOf("obj") + 3;
  const qsizetype end = span.lastIndexOf("endobj");
  // Answers an empty array when the span has no "obj" keyword or no "endobj" after it.
  if (start < 3 || end < start) return QByteArray();
  return span.mid(start, end - start).trimmed();
}

// The page objects in the order of the page tree's /Kids (the writer's tree is flat).
QString PageReferences(const QByteArray& data, const Parsed& parsed, const QByteArray& catalog,
                       std::vector<Reference>& pages) {
  const std::optional<Reference> root = ReferenceAfter(catalog, "/Pages");
  const Object* tree = root ? Find(parsed, *root) : nullptr;
  if (tree == nullptr) return QStringLiteral("no page tree");
  const QByteArray body = Body(data, *tree);
  const qsizetype kids = body.indexOf("/Kids");
  // A missing /Kids gives -1 here; it is caught by the check after the searches.
  const qsizetype open = body.indexOf('[', kids);
  const qsizetype close = body.indexOf(']', open);
  if (kids < 0 || open < 0 || close < 0) return QStringLiteral("page tree without /Kids");
  // Only the first bracketed array after /Kids is read; kids that are themselves page trees are
  // not followed.
  const QString list = QString::fromLatin1(body.mid(open + 1, close - open - 1));
  QRegularExpressionMatchIterator it =
      QRegularExpression(QStringLiteral("(\\d+)\\s+(\\d+)\\s+R")).globalMatch(list);
  while (it.hasNext()) {
    const QRegularExpressionMatch match = it.next();
    pages.push_back({match.captured(1).toInt(), match.captured(2).toInt()});
  }
  return QString();
}

// --- writing the outline --------------------------------------------------------------------

// A text string: PDFDocEncoding agrees with ASCII, anything else goes as UTF-16BE.
QByteArray TextString(const QString& text) {
  // Only printable ASCII (0x20 to 0x7e) goes as a literal string; a control character or anything
  // beyond ASCII sends the whole title to UTF-16BE.
  const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) {
    return c.unicode() >= 0x20 && c.unicode() < 0x7f;
  });
  if (ascii) {
    QByteArray out("(");
    for (const QChar c : text) {
      const char byte = static_cast<char>(c.unicode());
      // Parentheses and backslash would end or escape the literal, so each gets a backslash.
      if (byte == '(' || byte == ')' || byte == '\\') out += '\\';
      out += byte;
    }
    return out + ')';
  }
  QByteArray out("<FEFF");
  // Adding 0x10000 and dropping the leading "1" gives four zero-padded hex digits: 'é' (0xE9)
  // becomes 0x100E9, "100e9", then "00E9". Characters outside the BMP are already two UTF-16 units
  // in a QString.
  for (const QChar c : text) out += QByteArray::number(c.unicode() + 0x10000, 16).mid(1).toUpper();
  return out + '>';
}

// Every new object has generation 0.
QByteArray Ref(int number) { return QByteArray::number(number) + " 0 R"; }

// Numbers as PDF writes them, whatever the process's locale.
QByteArray Real(double value) { return QByteArray::number(value, 'f', 2); }

// Appends the outline's root and then one object per bookmark, in bookmark order, and answers the
// reference to the root; first must be the number the root will be written under.
QByteArray OutlineObjects(const std::vector<GuideBookmark>& bookmarks,
                          const std::vector<Reference>& pages, int first,
                          std::vector<QByteArray>& objects) {
  // The tree from the depths: each bookmark's parent (-1: the outline's root), children in
  // order, and how many bookmarks lie below each (every item open).
  const int count = static_cast<int>(bookmarks.size());
  std::vector<int> parent(count, -1);
  std::vector<std::vector<int>> children(count + 1);  // index count: the root
  std::vector<int> open;
  for (int i = 0; i < count; ++i) {
    while (!open.empty() && bookmarks[open.back()].depth >= bookmarks[i].depth) open.pop_back();
    parent[i] = open.empty() ? -1 : open.back();
    children[parent[i] < 0 ? count : parent[i]].push_back(i);
    open.push_back(i);
  }
  std::vector<int> below(count, 0);
  // A parent always comes before its children, so walking backwards completes each child's count
  // before it is added to its parent: depths 1, 2, 3 give below 2, 1, 0.
  for (int i = count - 1; i >= 0; --i) {
    if (parent[i] >= 0) below[parent[i]] += 1 + below[i];
  }
  // The root is object first, bookmark i object first + 1 + i.
  auto number = [first](int index) { return first + 1 + index; };
  QByteArray root = "<<\n/Type /Outlines\n";
  if (count > 0) {
    // A positive /Count of all bookmarks shows every item open.
    root += "/First " + Ref(number(children[count].front())) + "\n/Last " +
            Ref(number(children[count].back())) + "\n/Count " + QByteArray::number(count) + "\n";
  }
  objects.push_back(root + ">>");
  for (int i = 0; i < count; ++i) {
    const GuideBookmark& bookmark = bookmarks[i];
    const std::vector<int>& siblings = children[parent[i] < 0 ? count : parent[i]];
    // The bookmark's place among its siblings gives its /Prev and /Next.
    const auto at = std::find(siblings.begin(), siblings.end(), i) - siblings.begin();
    // The page index is not checked here; GuideWriteOutline checks every bookmark before calling.
    const Reference page = pages[bookmark.page];
    QByteArray item = "<<\n/Title " + TextString(bookmark.title) + "\n/Parent " +
                      Ref(parent[i] < 0 ? first : number(parent[i])) + "\n";
    if (at > 0) item += "/Prev " + Ref(number(siblings[at - 1])) + "\n";
    if (at + 1 < static_cast<qsizetype>(siblings.size())) {
      item += "/Next " + Ref(number(siblings[at + 1])) + "\n";
    }
    if (!children[i].empty()) {
      item += "/First " + Ref(number(children[i].front())) + "\n/Last " +
              Ref(number(children[i].back())) + "\n/Count " + QByteArray::number(below[i]) + "\n";
    }
    // /XYZ puts the heading's left and top at the window's corner; null keeps the reader's zoom.
    item += "/Dest [" + QByteArray::number(page.number) + ' ' +
            QByteArray::number(page.generation) + " R /XYZ " + Real(bookmark.left) + ' ' +
            Real(bookmark.top) + " null]\n>>";
    objects.push_back(item);
  }
  return Ref(first);
}

}  // namespace

// Levels 1, 2, 3, 2 open with a single top level, so the title keeps depth 1 and the rest get 1,
// 2, 1. Levels 1, 2, 1 hold the top level twice, so they are nested plainly: 1, 2, 1.
std::vector<int> GuideBookmarkDepths(const std::vector<int>& levels) {
  std::vector<int> depths(levels.size(), 1);
  if (levels.empty()) return depths;
  const int highest = *std::min_element(levels.begin(), levels.end());
  const bool titled =
      levels.front() == highest && std::count(levels.begin(), levels.end(), highest) == 1;
  std::vector<int> open;  // the levels of the headings the next one may lie under
  // When titled, the title keeps its depth of 1 from the start and is never pushed, so the
  // chapters after it also get depth 1.
  for (size_t i = titled ? 1 : 0; i < levels.size(); ++i) {
    while (!open.empty() && open.back() >= levels[i]) open.pop_back();
    open.push_back(levels[i]);
    depths[i] = static_cast<int>(open.size());
  }
  return depths;
}

void GuideBreakBeforeChapters(QTextDocument& document) {
  const std::vector<QTextBlock> headings = Headings(document);
  const std::vector<int> depths = DepthsOf(headings);
  // Starting at 1 leaves the first heading without a break.
  for (size_t i = 1; i < headings.size(); ++i) {
    if (depths[i] != 1) continue;
    const QTextBlock before = headings[i].previous();
    // Any heading block directly before the chapter keeps it on that heading's page.
    if (before.isValid() && HeadingLevel(before) > 0) continue;
    QTextBlockFormat format;
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // Merging sets only the break policy and keeps the heading's other block formatting.
    QTextCursor(headings[i]).mergeBlockFormat(format);
  }
}

std::vector<GuideBookmark> GuideBookmarks(const QTextDocument& document,
                                          const QPagedPaintDevice& device) {
  const std::vector<QTextBlock> headings = Headings(document);
  const std::vector<int> depths = DepthsOf(headings);
  // The page height after pagination: a heading's top divided by it gives the heading's page.
  const qreal pageHeight = document.pageSize().height();
  // Converts layout lengths to PDF points at the device's resolution; the same factor is used for
  // left and top.
  const double toPoints = 72.0 / device.logicalDpiY();
  // PDF measures upward from the foot, so top is the paper height less the heading's offset within
  // its page. A heading 100 units down its page at 1200 dpi is 6 pt down, so its top is the paper
  // height minus 6.
  const double paperHeight = device.pageLayout().fullRect(QPageLayout::Point).height();
  std::vector<GuideBookmark> bookmarks;
  for (size_t i = 0; i < headings.size(); ++i) {
    const QTextBlock& block = headings[i];
    QRectF where = document.documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    // The heading's first line, without the room the block keeps above it.
    if (layout != nullptr && layout->lineCount() > 0) {
      const QTextLine line = layout->lineAt(0);
      where = QRectF(where.left() + line.x(), where.top() + line.y(), line.width(), line.height());
    }
    // With pages 1000 units high, a top at 2500 lies on page 2 (0-based), 500 units down.
    const int page = static_cast<int>(std::floor(where.top() / pageHeight));
    bookmarks.push_back({block.text().trimmed(), depths[i], page, where.left() * toPoints,
                         paperHeight - (where.top() - page * pageHeight) * toPoints});
  }
  return bookmarks;
}

// The whole file is read and closed, then opened again truncated and written in one piece, so a
// failed write leaves it incomplete.
QString GuideWriteOutline(const QString& path, const std::vector<GuideBookmark>& bookmarks) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read it");
  const QByteArray data = file.readAll();
  file.close();
  Parsed parsed;
  if (QString fault = ParseFile(data, parsed); !fault.isEmpty()) return fault;
  const Object* catalog = Find(parsed, parsed.root);
  if (catalog == nullptr) return QStringLiteral("no catalog");
  QByteArray dictionary = Body(data, *catalog);
  // The outline's entry goes in just before the closing ">>".
  if (!dictionary.endsWith(">>")) return QStringLiteral("catalog is not a dictionary");
  // An existing outline is refused rather than replaced.
  if (dictionary.contains("/Outlines")) return QStringLiteral("catalog has an outline already");
  std::vector<Reference> pages;
  if (QString fault = PageReferences(data, parsed, dictionary, pages); !fault.isEmpty()) {
    return fault;
  }
  for (const GuideBookmark& bookmark : bookmarks) {
    // Each bookmark must point at a page the catalog lists; the message gives the page counted
    // from 1.
    if (bookmark.page < 0 || bookmark.page >= static_cast<int>(pages.size())) {
      return QStringLiteral("heading \"%1\" on page %2 of %3")
          .arg(bookmark.title)
          .arg(bookmark.page + 1)
          .arg(pages.size());
    }
  }

  std::vector<QByteArray> added;
  // The new objects take the numbers from the old /Size up.
  const QByteArray outlines = OutlineObjects(bookmarks, pages, parsed.size, added);
  dictionary.insert(dictionary.size() - 2, "/Outlines " + outlines + "\n");

  // The objects in their order, the catalog replaced, then the outline's objects and one table
  // over all of them.
  QByteArray out = data.left(parsed.objects.front().offset);
  std::map<int, std::pair<qsizetype, int>> offsets;  // number: offset, generation
  for (const Object& object : parsed.objects) {
    // Offsets are taken in the new file, because the rewritten catalog changes the length of
    // everything after it.
    offsets[object.number] = {out.size(), object.generation};
    if (&object == catalog) {
      out += QByteArray::number(object.number) + ' ' + QByteArray::number(object.generation) +
             " obj\n" + dictionary + "\nendobj\n";
    } else {
      // Other objects are copied byte for byte, along with whatever follows them up to the next
      // object.
      out += data.mid(object.offset, object.end - object.offset);
    }
  }
  int number = parsed.size;
  for (const QByteArray& object : added) {
    offsets[number] = {out.size(), 0};
    out += QByteArray::number(number++) + " 0 obj\n" + object + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  // One subsection from object 0 covers every number; numbers with no object, object 0 among them,
  // are written as free entries with generation 65535.
  out += "xref\n0 " + QByteArray::number(number) + "\n";
  for (int n = 0; n < number; ++n) {
    const auto found = offsets.find(n);
    if (found == offsets.end()) {
      out += "0000000000 65535 f \n";
    } else {
      // Each entry is 20 bytes: a 10-digit offset, a space, a 5-digit generation, a space, "n", a
      // space and a newline.
      out += QByteArray::number(found->second.first).rightJustified(10, '0') + ' ' +
             QByteArray::number(found->second.second).rightJustified(5, '0') + " n \n";
    }
  }
  // The new trailer carries only /Size, /Root, and /Info and /ID when the old one had them.
  out += "trailer\n<<\n/Size " + QByteArray::number(number) + "\n/Root " +
         QByteArray::number(parsed.root.number) + ' ' +
         QByteArray::number(parsed.root.generation) + " R\n";
  if (!parsed.info.isEmpty()) out += parsed.info + "\n";
  if (!parsed.id.isEmpty()) out += parsed.id + "\n";
  out += ">>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";

  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size() ||
      !file.flush()) {
    return QStringLiteral("cannot write it");
  }
  return QString();
}
