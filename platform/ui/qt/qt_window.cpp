#include "platform/ui/qt/qt_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTextBrowser>
#include <QTimer>
#include <functional>

#include "platform/sys/thread.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_positions.h"
#include "platform/ui/ui_queue.h"

namespace {

// A drop-down list's template height is that of its open list; closed it is one line high.
QRect ClosedGeometry(QWidget* widget, QRect geometry) {
  if (qobject_cast<QComboBox*>(widget) != nullptr) {
    geometry.setHeight(std::min(geometry.height(), widget->sizeHint().height()));
  }
  return geometry;
}

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The tab item: a framed area with the tab row at its top; child dialogs sit inside it.
class TabArea : public QFrame {
 public:
  explicit TabArea(QWidget* parent) : QFrame(parent), bar(new QTabBar(this)) {
    setFrameShape(QFrame::StyledPanel);
    bar->setDrawBase(false);
    bar->move(0, 0);
  }
  void resizeEvent(QResizeEvent* event) override {
    QFrame::resizeEvent(event);
    bar->resize(width(), bar->sizeHint().height());
  }
  QTabBar* bar;
};

// Calls back when the watched widget is hidden.
class HideWatcher : public QObject {
 public:
  HideWatcher(QObject* parent, std::function<void()> hidden)
      : QObject(parent), hidden_(std::move(hidden)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) hidden_();
    return false;
  }

 private:
  std::function<void()> hidden_;
};

// Refilling or reselecting a drop-down list while its list is open, or inside the signal that
// reports the user's choice, makes Qt lose the entry being chosen: the list then shows nothing
// and reports no choice. Such a refresh waits until the list is closed and the choice reported.
bool ComboBusy(QComboBox* combo) {
  return combo->property("uiChoosing").toBool() || combo->view()->isVisible();
}

void ShowComboRecord(QComboBox* combo, UIWindow w, int32_t itemId) {
  combo->setProperty("uiStale", false);
  QStringList wanted;
  for (const auto& entry : UIGetListEntries(w, itemId)) wanted << FromUtf8(entry);
  QStringList shown;
  for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
  if (shown != wanted) {
    combo->clear();
    combo->addItems(wanted);
  }
  const int selection = UIGetListSelection(w, itemId);
  if (combo->currentIndex() != selection) combo->setCurrentIndex(selection);
}

// A sketch drawn at the size asked for (its own when none), scaled as a whole so that its text
// stays sharp.
QPixmap DrawSketch(const UIPictureSketch& sketch, QSize size) {
  if (sketch.width <= 0 || sketch.height <= 0) return {};
  if (size.isEmpty()) size = QSize(sketch.width, sketch.height);
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.scale(static_cast<double>(size.width()) / sketch.width,
                static_cast<double>(size.height()) / sketch.height);
  painter.setFont(QApplication::font());
  for (const UIPicturePart& part : sketch.parts) {
    const QColor colour((part.rgb >> 16) & 0xFF, (part.rgb >> 8) & 0xFF, part.rgb & 0xFF);
    const QRect box(part.x, part.y, part.width, part.height);
    switch (part.kind) {
      case UIPicturePart::Kind::kFill:
        painter.fillRect(box, colour);
        break;
      case UIPicturePart::Kind::kFrame:
        painter.setPen(QPen(colour, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        break;
      case UIPicturePart::Kind::kText:
        painter.setPen(colour);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         FromUtf8(part.text));
        break;
      case UIPicturePart::Kind::kImage:
        if (part.xpm != nullptr) painter.drawPixmap(part.x, part.y, QPixmap(part.xpm));
        break;
    }
  }
  return pixmap;
}

}  // namespace

QRect QtDialogUnits(int32_t x, int32_t y, int32_t width, int32_t height) {
  // The dialog base units: average character width and line height of the dialog font.
  static const QPair<int, int> base = [] {
    const QFontMetrics metrics(QApplication::font());
    const int average =
        (metrics.horizontalAdvance(
             QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    return QPair<int, int>(average, metrics.height());
  }();
  auto px = [](int32_t units, int base, int divisor) { return (units * base + divisor / 2) / divisor; };
  return QRect(px(x, base.first, 4), px(y, base.second, 8), px(width, base.first, 4),
               px(height, base.second, 8));
}

QPixmap QtPicture(UIModule module, int32_t pictureId, QSize size) {
  auto picture = UIFindPicture(module, pictureId);
  if (!picture) return {};
  if (picture->sketch) return DrawSketch(*picture->sketch, size);
  if (picture->xpm == nullptr) return {};
  return QPixmap(picture->xpm);
}

QtWindowWidget::QtWindowWidget(UIWindow window, QWidget* parent, bool child)
    : QDialog(parent, child ? Qt::Widget : Qt::Dialog), window_(window), child_(child) {
  // A dialog is a window of its own whatever flags it is made with; a child dialog is not.
  if (child) setWindowFlags(Qt::Widget);
  templateId_ = UIGetDialogTemplateId(window);
  setObjectName(QStringLiteral("window-%1").arg(templateId_));
  Build();
}

QWidget* QtWindowWidget::Item(int32_t itemId) const {
  for (const auto& [id, widget] : items_) {
    if (id == itemId) return widget;
  }
  return nullptr;
}

template <typename Fn>
void QtWindowWidget::Act(Fn action) {
  if (refreshing_) return;
  QPointer<QtWindowWidget> self(this);
  action();
  // The action may have ended or destroyed the window; the record tells.
  if (self) Refresh();
}

void QtWindowWidget::SendCommand(uint32_t message, uintptr_t wParam) {
  // A window served by another thread gets the message posted: the widgets' thread never waits.
  if (UIGetWindowThreadId(window_) == PlatformThreadCurrentId()) {
    UISendMessage(window_, message, wParam, 0);
  } else {
    UIPostMessage(window_, message, wParam, 0);
  }
}

void QtWindowWidget::Build() {
  const auto dialogTemplate = UIFindDialogTemplate(UIGetWindowModule(window_), templateId_);
  if (!dialogTemplate) return;
  const QRect size = QtDialogUnits(0, 0, dialogTemplate->width, dialogTemplate->height);
  setFixedSize(size.size());
  for (const auto& item : dialogTemplate->items) {
    QWidget* widget = MakeItemWidget(item);
    if (item.kind == UIItemKind::kGroupBox) widget->lower();
    const QString text = FromUtf8(item.text);
    if (text.size() > 0 || item.kind != UIItemKind::kPicture) {
      // The template's text until the record says otherwise.
      widget->setProperty("uiTemplateText", text);
    }
    items_.emplace_back(item.id, widget);
  }
}

QWidget* QtWindowWidget::MakeItemWidget(const UIItemTemplate& item) {
  const UIWindow w = window_;
  const int32_t id = item.id;
  QWidget* widget = nullptr;
  switch (item.kind) {
    case UIItemKind::kStatic: {
      auto* label = new QLabel(this);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap(item.height >= 16);
      widget = label;
      break;
    }
    case UIItemKind::kButton:
    case UIItemKind::kDefaultButton: {
      auto* button = new QPushButton(this);
      button->setAutoDefault(false);
      button->setDefault(item.kind == UIItemKind::kDefaultButton);
      connect(button, &QPushButton::clicked, this, [this, w, id] { Act([&] { UIUserClick(w, id); }); });
      widget = button;
      break;
    }
    case UIItemKind::kGroupBox:
      widget = new QGroupBox(this);
      break;
    case UIItemKind::kEdit: {
      auto* edit = new QLineEdit(this);
      edit->setReadOnly(item.readOnly);
      connect(edit, &QLineEdit::textEdited, this, [this, w, id](const QString& value) {
        Act([&] { UIUserType(w, id, value.toUtf8().toStdString()); });
      });
      widget = edit;
      break;
    }
    case UIItemKind::kCheckBox: {
      auto* box = new QCheckBox(this);
      connect(box, &QCheckBox::clicked, this, [this, w, id] { Act([&] { UIUserClick(w, id); }); });
      widget = box;
      break;
    }
    case UIItemKind::kRadioButton: {
      auto* radio = new QRadioButton(this);
      radio->setAutoExclusive(false);  // the record says which one is checked
      connect(radio, &QRadioButton::clicked, this, [this, w, id] { Act([&] { UIUserClick(w, id); }); });
      widget = radio;
      break;
    }
    case UIItemKind::kListBox: {
      auto* list = new QListWidget(this);
      connect(list, &QListWidget::currentRowChanged, this, [this, w, id](int row) {
        Act([&] { UIUserSelect(w, id, row); });
      });
      widget = list;
      break;
    }
    case UIItemKind::kComboBox: {
      auto* combo = new QComboBox(this);
      // A refresh that had to wait for the user's choice runs once Qt has reported it.
      auto showWaiting = [this, id, combo] {
        QTimer::singleShot(0, combo, [this, id, combo] {
          if (combo->property("uiStale").toBool()) RefreshItems({id});
        });
      };
      connect(combo, &QComboBox::activated, this, [this, w, id, combo, showWaiting](int row) {
        QPointer<QComboBox> guard(combo);
        combo->setProperty("uiChoosing", true);
        Act([&] { UIUserSelect(w, id, row); });
        if (!guard) return;  // the procedure destroyed the window
        combo->setProperty("uiChoosing", false);
        showWaiting();
      });
      // Closed without a choice (Escape, a click elsewhere), the list shows what waited too.
      combo->view()->window()->installEventFilter(new HideWatcher(combo, showWaiting));
      widget = combo;
      break;
    }
    case UIItemKind::kProgressBar:
      widget = new QProgressBar(this);
      break;
    case UIItemKind::kTab: {
      auto* area = new TabArea(this);
      connect(area->bar, &QTabBar::currentChanged, this, [this, w, id](int index) {
        Act([&] { UIUserPickTab(w, id, index); });
      });
      widget = area;
      break;
    }
    case UIItemKind::kPicture: {
      auto* picture = new QLabel(this);
      picture->setScaledContents(true);
      widget = picture;
      break;
    }
    case UIItemKind::kTextView: {
      auto* view = new QPlainTextEdit(this);
      view->setReadOnly(true);
      widget = view;
      break;
    }
    case UIItemKind::kRichText: {
      auto* view = new QTextBrowser(this);
      // Links in the text are shown, not followed: the text is a document to read.
      view->setOpenLinks(false);
      widget = view;
      break;
    }
  }
  if (id != -1) widget->installEventFilter(this);
  widget->setObjectName(QStringLiteral("item-%1").arg(id));
  widget->setProperty("uiItemId", id);
  widget->setProperty("uiItemKind", static_cast<int>(item.kind));
  widget->setProperty("uiItemIndex", static_cast<int>(items_.size()));
  widget->setGeometry(ClosedGeometry(widget, QtDialogUnits(item.x, item.y, item.width,
                                                           item.height)));
  return widget;
}

void QtWindowWidget::SyncItems() {
  // Items made or destroyed at run time: the record holds the items that exist.
  const auto live = UIListItems(window_);
  std::map<int32_t, UIItemKind> wanted;
  for (const auto& [id, kind] : live) {
    if (id != -1) wanted[id] = kind;
  }
  for (auto it = items_.begin(); it != items_.end();) {
    const int32_t id = it->first;
    auto found = wanted.find(id);
    const bool keep = id == -1 || (found != wanted.end() &&
                                   it->second->property("uiItemKind").toInt() ==
                                       static_cast<int>(found->second));
    if (keep) {
      ++it;
      continue;
    }
    if (appliedFocus_ == id) appliedFocus_ = 0;
    delete it->second;
    it = items_.erase(it);
  }
  for (const auto& [id, kind] : live) {
    if (id == -1 || Item(id) != nullptr) continue;
    UIItemTemplate item;
    item.id = id;
    item.kind = kind;
    item.readOnly = UIIsItemReadOnly(window_, id);
    if (auto rect = UIGetItemRect(window_, id)) {
      item.x = static_cast<int16_t>(rect->x);
      item.y = static_cast<int16_t>(rect->y);
      item.width = static_cast<int16_t>(rect->width);
      item.height = static_cast<int16_t>(rect->height);
    }
    QWidget* widget = MakeItemWidget(item);
    // An item made in a template item's place takes that item's place in the template order;
    // others come after every template item.
    widget->setProperty("uiItemIndex", 10000 + static_cast<int>(items_.size()));
    if (const auto dialogTemplate = UIFindDialogTemplate(UIGetWindowModule(window_), templateId_)) {
      for (size_t i = 0; i < dialogTemplate->items.size(); ++i) {
        if (dialogTemplate->items[i].id == id) widget->setProperty("uiItemIndex", static_cast<int>(i));
      }
    }
    items_.emplace_back(id, widget);
    widget->show();
  }
}

void QtWindowWidget::RefreshItem(int32_t itemId, QWidget* widget) {
  const UIWindow w = window_;
  const QSignalBlocker blocker(widget);
  const QString text = FromUtf8(UIItemText(w, itemId));
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (const int32_t picture = UIGetItemPicture(w, itemId); picture != 0) {
      if (label->property("uiPicture").toInt() != picture) {
        // Drawn at the item's size: a sketch's text would blur if its pixels were scaled.
        label->setPixmap(QtPicture(UIGetWindowModule(w), picture, label->size()));
        label->setProperty("uiPicture", picture);
      }
    } else if (label->text() != text) {
      label->setText(text);
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    if (button->text() != text) button->setText(text);
    if (button->isCheckable() || qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
      button->setChecked(UIIsItemChecked(w, itemId) != 0);
    }
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // Setting the limit sets the text again and drops the selection: only when it changes.
    const int32_t limit = UIGetItemTextLimit(w, itemId);
    if (edit->maxLength() != (limit > 0 ? limit : 32767)) edit->setMaxLength(limit > 0 ? limit : 32767);
    if (edit->text() != text) edit->setText(text);
  } else if (auto* view = qobject_cast<QPlainTextEdit*>(widget)) {
    if (view->toPlainText() != text) view->setPlainText(text);
  } else if (auto* rich = qobject_cast<QTextBrowser*>(widget)) {
    // The shown document is not the source text: the source set last is kept beside it.
    if (rich->property("uiHtml").toString() != text) {
      rich->setProperty("uiHtml", text);
      rich->setHtml(text);
    }
  } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
    const auto entries = UIGetListEntries(w, itemId);
    QStringList wanted;
    for (const auto& entry : entries) wanted << FromUtf8(entry);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
    if (shown != wanted) {
      list->clear();
      list->addItems(wanted);
    }
    list->setCurrentRow(UIGetListSelection(w, itemId));
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    if (ComboBusy(combo)) {
      combo->setProperty("uiStale", true);
    } else {
      ShowComboRecord(combo, w, itemId);
    }
  } else if (auto* area = dynamic_cast<TabArea*>(widget)) {
    const QSignalBlocker barBlocker(area->bar);
    const auto entries = UIGetListEntries(w, itemId);
    while (area->bar->count() > static_cast<int>(entries.size())) area->bar->removeTab(area->bar->count() - 1);
    for (size_t i = 0; i < entries.size(); ++i) {
      const int index = static_cast<int>(i);
      if (index < area->bar->count()) {
        area->bar->setTabText(index, FromUtf8(entries[i]));
      } else {
        area->bar->addTab(FromUtf8(entries[i]));
      }
    }
    area->bar->setCurrentIndex(UIGetListSelection(w, itemId));
    area->bar->resize(area->width(), area->bar->sizeHint().height());
    area->bar->raise();
  }
  // Only what changed is set again: every set may relayout and repaint.
  const bool visible = UIIsItemVisible(w, itemId) != 0;
  if (widget->isVisibleTo(this) != visible) widget->setVisible(visible);
  const bool enabled = UIIsItemEnabled(w, itemId) != 0;
  if (widget->isEnabled() != enabled) widget->setEnabled(enabled);
  const bool bold = UIIsItemBold(w, itemId) != 0;
  const bool underline = UIIsItemUnderlined(w, itemId) != 0;
  if (widget->font().bold() != bold || widget->font().underline() != underline) {
    QFont font = QApplication::font();
    font.setBold(bold);
    font.setUnderline(underline);
    widget->setFont(font);
  }
  const uint32_t colour = UIGetItemColour(w, itemId);
  const QColor wanted = colour == kUIColourDefault
                            ? QApplication::palette().color(QPalette::WindowText)
                            : QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  if (widget->palette().color(QPalette::WindowText) != wanted) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, wanted);
    widget->setPalette(palette);
  }
  const QString tip = FromUtf8(UIGetItemToolTip(w, itemId));
  if (widget->toolTip() != tip) widget->setToolTip(tip);
  const bool hand = UIGetItemCursor(w, itemId) == UICursor::kHand;
  // A link takes the focus, so that Space can follow it.
  if (hand && qobject_cast<QLabel*>(widget) != nullptr) widget->setFocusPolicy(Qt::StrongFocus);
  if (hand && widget->cursor().shape() != Qt::PointingHandCursor) {
    widget->setCursor(Qt::PointingHandCursor);
  } else if (!hand && widget->testAttribute(Qt::WA_SetCursor)) {
    widget->unsetCursor();
  }
  if (auto rect = UIGetItemRect(w, itemId)) {
    const QRect geometry =
        ClosedGeometry(widget, QtDialogUnits(rect->x, rect->y, rect->width, rect->height));
    if (widget->geometry() != geometry) widget->setGeometry(geometry);
  }
}

void QtWindowWidget::RefreshItems(const std::set<int32_t>& itemIds) {
  if (UIGetDialogTemplateId(window_) == 0) return;
  refreshing_ = true;
  SyncItems();
  for (const auto& [id, widget] : items_) {
    if (id != -1 && itemIds.count(id) != 0) RefreshItem(id, widget);
  }
  refreshing_ = false;
}

void QtWindowWidget::Refresh() {
  if (UIGetDialogTemplateId(window_) == 0) return;  // the record is gone
  refreshing_ = true;
  SyncItems();
  setWindowTitle(FromUtf8(UIGetWindowCaption(window_)));
  if (const int32_t icon = UIGetWindowIcon(window_); icon != 0) {
    setWindowIcon(QIcon(QtPicture(UIGetWindowModule(window_), icon)));
  }
  // Items without an id of their own (-1) keep their template text.
  for (const auto& [id, widget] : items_) {
    if (id == -1) {
      const QString text = widget->property("uiTemplateText").toString();
      if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(text);
      if (auto* group = qobject_cast<QGroupBox*>(widget)) group->setTitle(text);
      continue;
    }
    RefreshItem(id, widget);
  }
  setEnabled(UIIsWindowEnabled(window_) != 0);
  if (child_) {
    const UIRect rect = UIGetWindowRect(window_);
    setGeometry(QtDialogUnits(rect.x, rect.y, rect.width, rect.height));
    setVisible(UIIsWindowVisible(window_) != 0);
  } else {
    // A position set through the layer (the watcher windows' cascade) moves the window, inside
    // the screen.
    int32_t x = 0, y = 0;
    if (UIGetWindowPosition(window_, &x, &y) != 0 && appliedPosition_ != QPoint(x, y)) {
      appliedPosition_ = QPoint(x, y);
      move(x, y);
      QtKeepOnScreen(this);
    }
  }
  // Child dialogs on this window's tab items follow its state.
  for (QtWindowWidget* child : findChildren<QtWindowWidget*>()) child->Refresh();
  const int32_t focus = UIGetFocusItem(window_);
  if (focus != appliedFocus_) {
    appliedFocus_ = focus;
    if (QWidget* item = Item(focus)) item->setFocus(Qt::OtherFocusReason);
  }
  refreshing_ = false;
}

void QtWindowWidget::PlaceOver(QWidget* owner) {
  int32_t x = 0, y = 0;
  if (UIGetWindowPosition(window_, &x, &y) != 0) {
    appliedPosition_ = QPoint(x, y);
    move(x, y);
  } else {
    // An owner inside another window (a page of a tab item) is centred on where it shows.
    const QRect area =
        owner == nullptr ? (screen() != nullptr ? screen()->availableGeometry() : QRect())
        : owner->isWindow() ? owner->frameGeometry()
                            : QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    if (!area.isEmpty()) move(area.center() - QPoint(width() / 2, height() / 2));
  }
  QtKeepOnScreen(this);
}

void QtKeepOnScreen(QWidget* widget) {
  // The screen under the window's centre; a window placed off every screen goes to the one it
  // was made on.
  const QRect frame = widget->frameGeometry();
  QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) screen = widget->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  if (area.isEmpty()) return;
  // The frame (title bar and borders) around the client area, as far as it is known yet.
  const QMargins margins(widget->geometry().left() - frame.left(),
                         widget->geometry().top() - frame.top(),
                         frame.right() - widget->geometry().right(),
                         frame.bottom() - widget->geometry().bottom());
  const QSize room(area.width() - margins.left() - margins.right(),
                   area.height() - margins.top() - margins.bottom());
  if (widget->width() > room.width() || widget->height() > room.height()) {
    widget->resize(widget->size().boundedTo(room).expandedTo(widget->minimumSize()));
  }
  const QRect wanted = widget->frameGeometry();
  int left = std::min(wanted.left(), area.right() + 1 - wanted.width());
  int top = std::min(wanted.top(), area.bottom() + 1 - wanted.height());
  left = std::max(left, area.left());
  top = std::max(top, area.top());
  if (left != wanted.left() || top != wanted.top()) widget->move(left, top);
}

void QtWindowWidget::reject() {
  // Escape: the dialog's Cancel command, as its procedure decides.
  Act([&] { SendCommand(kUIMsgCommand, kUIIdCancel); });
}

void QtWindowWidget::keyPressEvent(QKeyEvent* event) {
  // A child dialog (a tab's page) leaves Enter and Escape to the dialog it sits in, as a page
  // does on Windows: with the focus on the page they reach that dialog's default button and its
  // Cancel, instead of ending a page that cannot end.
  if (child_) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

void QtWindowWidget::closeEvent(QCloseEvent* event) {
  event->ignore();
  Act([&] { SendCommand(kUIMsgClose, 0); });
}

void QtWindowWidget::contextMenuEvent(QContextMenuEvent* event) {
  const auto entries = UIGetWindowMenuEntries(window_);
  if (entries.empty()) return;
  QMenu menu(this);
  for (const auto& [command, text] : entries) {
    const int32_t id = command;
    menu.addAction(FromUtf8(text), this, [this, id] {
      Act([&] { SendCommand(kUIMsgCommand, static_cast<uintptr_t>(id)); });
    });
  }
  menu.exec(event->globalPos());
}

bool QtWindowWidget::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  const int32_t id = widget != nullptr ? widget->property("uiItemId").toInt() : 0;
  if (id == 0 || id == -1) return QDialog::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::FocusIn:
      // The record follows the focus, so items hear of taking and losing it.
      Act([&] { UIUserFocus(window_, id); });
      break;
    case QEvent::MouseButtonRelease:
      // A static that shows a hand cursor is a link: a click on it is the item's click.
      if (UIGetItemCursor(window_, id) == UICursor::kHand &&
          qobject_cast<QLabel*>(widget) != nullptr) {
        Act([&] { UIUserClick(window_, id); });
        return true;
      }
      break;
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
          UIGetItemCursor(window_, id) == UICursor::kHand &&
          qobject_cast<QLabel*>(widget) != nullptr) {
        Act([&] { UIUserClick(window_, id); });
        return true;
      }
      break;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}
