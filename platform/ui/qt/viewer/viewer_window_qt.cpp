// The viewer's window over Qt 6 Widgets: menus and toolbar from the host's model, documents in
// tabs, the page drawn by QPdfDocument with the host's display list over it, the page and zoom in
// the status bar, mouse, keys and the drag loop.
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QFontMetrics>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMap>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPdfDocument>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QLabel>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/ui/qt/viewer/page_shot.h"
#include "platform/ui/qt/viewer/page_tiles.h"
#include "platform/ui/ui_headless.h"
#ifdef QUORVEX_VIEWER_HAVE_UI_QT
#include "platform/ui/qt/qt_widgets.h"
#include "platform/ui/ui_backend.h"
#endif
#include "platform/viewer/viewer_window.h"

namespace {

// The end a signal asks for, kept until the window's application exists to take it; a scripted
// run's long steps (a page shot) ask for it as they go.
std::atomic<bool> gEndAsked{false};

QString Text(const std::string& s) { return QString::fromUtf8(s.c_str()); }

// The overlays' text: 18 pixels, bold, Arial.
QFont OverlayFont() {
  QFont font("Arial");
  font.setPixelSize(18);
  font.setBold(true);
  return font;
}

QString ItemText(const VwWinDrawItem& item) {
  return QString::fromUtf16(item.text.data(), static_cast<qsizetype>(item.text.size()));
}

class PageView : public QWidget {
 public:
  explicit PageView(VwWinModel& model) : model_(model) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
  }

  // The drag loop: follows the mouse until its button is released. A hand that never leaves
  // the start by the toolkit's drag distance (the first click of a double click) drags nothing.
  bool Drag(int32_t* x, int32_t* y) {
    dragging_ = true;
    dragStart_ = dragEnd_ = QPoint(*x, *y);
    dragStarted_ = false;
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
    dragging_ = false;
    if (!dragStarted_) dragEnd_ = dragStart_;
    *x = dragEnd_.x();
    *y = dragEnd_.y();
    return true;
  }

  // The whole view (page, what is drawn over it, the grey) into a PNG file, a band of rows at a
  // time: only a band's image and the drawing of a part of it are in memory, whatever the zoom.
  // A signal's end stops it between two bands.
  PageShotEnd Shot(const QString& path, QString* why) {
    const PageShotBands bands = PageShotBandsFor(width(), PageTiles::kTile);
    PageTiles::Limits limits;
    limits.partBytes = bands.partBytes;
    shot_.emplace(limits);
    const PageShotEnd end = WritePageShot(
        path, size(), bands.rows,
        [this](QImage& band, QRect rows) { render(&band, QPoint(0, 0), QRegion(rows)); },
        [] { return gEndAsked.load(); }, why);
    shot_.reset();
    return end;
  }

  void Refresh() {
    items_ = model_.draw ? model_.draw() : std::vector<VwWinDrawItem>{};
    Fit();
    update();
  }

  // The view spans the page, what is drawn over it and the whole visible area, also when the
  // area changes without anything drawn anew (the window's first layout).
  void Fit() {
    if (!items_.empty() && items_[0].kind == VwWinDrawItem::kPage) {
      // The view spans the page, what is drawn over it (an overlay's text runs on past the
      // page's right edge) and at least the visible area, as the viewer's page view does.
      QSize extent(std::max(1, items_[0].right), std::max(1, items_[0].bottom));
      for (size_t i = 1; i < items_.size(); ++i) {
        const VwWinDrawItem& item = items_[i];
        int right = std::max(item.left, item.right);
        if (item.kind == VwWinDrawItem::kText) {
          right = std::max(right, item.left + QFontMetrics(OverlayFont()).horizontalAdvance(
                                                  ItemText(item)) + 1);
        }
        extent = extent.expandedTo(QSize(right + 1, std::max(item.top, item.bottom) + 1));
      }
      if (parentWidget() != nullptr) extent = extent.expandedTo(parentWidget()->size());
      setFixedSize(extent);
    }
  }

 protected:
  // Only the part asked for is drawn (a scroll step asks for the strip it uncovers): the view
  // spans the whole page, which at a high zoom is far larger than the window.
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    const QRect area = event->rect();
    const auto docs = model_.documents();
    const int active = model_.activeDocument();
    if (active < 0 || active >= static_cast<int>(docs.size()) || items_.empty()) {
      painter.fillRect(area, Qt::gray);
      return;
    }
    const QString path = Text(docs[static_cast<size_t>(active)]);
    QPdfDocument* pdf = Pdf(path);
    const VwWinDrawItem& page = items_[0];
    const QSize size(page.right - page.left, page.bottom - page.top);
    // Grey around the page only: the page is drawn over the whole of its part of the area.
    for (const QRect& grey : QRegion(area).subtracted(QRect(QPoint(0, 0), size))) {
      painter.fillRect(grey, Qt::gray);
    }
    if (pdf != nullptr && pdf->status() == QPdfDocument::Status::Ready) {
      // A shot's band is drawn once: its tiles would never be shown again.
      if (shot_) {
        shot_->DrawOnce(painter, *pdf, path, model_.page(), size, area);
      } else {
        tiles_.Draw(painter, *pdf, path, model_.page(), size, area);
      }
    } else {
      painter.fillRect(QRect(QPoint(0, 0), size) & area, Qt::white);
    }
    for (size_t i = 1; i < items_.size(); ++i) {
      const VwWinDrawItem& item = items_[i];
      const QColor color(QRgb(item.rgb));
      switch (item.kind) {
        case VwWinDrawItem::kRect:
        case VwWinDrawItem::kHandles: {
          painter.setPen(QPen(color, 1));
          painter.setBrush(Qt::NoBrush);
          const QRect r(QPoint(item.left, item.top), QPoint(item.right, item.bottom));
          painter.drawRect(r);
          if (item.kind == VwWinDrawItem::kHandles) {
            const int cx = (item.left + item.right) / 2, cy = (item.top + item.bottom) / 2;
            for (QPoint p : {QPoint(item.left, item.top), QPoint(item.right, item.top),
                             QPoint(item.right, item.bottom), QPoint(item.left, item.bottom),
                             QPoint(cx, item.top), QPoint(item.right, cy), QPoint(cx, item.bottom),
                             QPoint(item.left, cy)}) {
              painter.fillRect(QRect(p - QPoint(2, 2), QSize(5, 5)), color);
            }
          }
          break;
        }
        case VwWinDrawItem::kText: {
          const QFont font = OverlayFont();
          painter.setFont(font);
          painter.setPen(color);
          const QFontMetrics metrics(font);
          painter.drawText(QPoint(item.left, item.bottom - metrics.descent()), ItemText(item));
          break;
        }
        case VwWinDrawItem::kLine:
          painter.setPen(QPen(color, 1));
          painter.drawLine(item.left, item.top, item.right, item.bottom);
          break;
        default:
          break;
      }
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    if (!OnPage(p)) return;  // the grey around the page is no part of it
    model_.click(p.x(), p.y(), 1);
    Refresh();
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    if (!OnPage(p)) return;
    model_.click(p.x(), p.y(), 2);
    Refresh();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    if (dragging_) {
      DragTo(p);
      return;
    }
    if (!OnPage(p)) {
      setCursor(Qt::ArrowCursor);
      return;
    }
    switch (model_.mouseMove(p.x(), p.y())) {
      case 1204: setCursor(Qt::SizeHorCursor); break;
      case 1205: setCursor(Qt::SizeVerCursor); break;
      case 35: setCursor(Qt::SizeFDiagCursor); break;
      case 0: setCursor(Qt::SizeAllCursor); break;
      case 1206: setCursor(Qt::ClosedHandCursor); break;
      default: setCursor(Qt::ArrowCursor); break;
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (dragging_) {
      DragTo(event->position().toPoint());
      if (loop_ != nullptr) loop_->quit();
    }
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Delete) {
      model_.key(127);
    } else {
      QWidget::keyPressEvent(event);
      return;
    }
    Refresh();
  }

 private:
  bool OnPage(QPoint p) const {
    if (items_.empty() || items_[0].kind != VwWinDrawItem::kPage) return false;
    return QRect(QPoint(items_[0].left, items_[0].top),
                 QPoint(items_[0].right - 1, items_[0].bottom - 1)).contains(p);
  }

  QPdfDocument* Pdf(const QString& path) {
    auto& slot = pdfs_[path];
    if (!slot) {
      slot = std::make_shared<QPdfDocument>();
      slot->load(path);
    }
    return slot.get();
  }

  VwWinModel& model_;
  // The mouse of a drag is at p: once it has left the start by the drag distance, it drags.
  void DragTo(const QPoint& p) {
    dragEnd_ = p;
    if ((p - dragStart_).manhattanLength() >= QApplication::startDragDistance()) dragStarted_ = true;
  }

  std::vector<VwWinDrawItem> items_;
  QMap<QString, std::shared_ptr<QPdfDocument>> pdfs_;
  PageTiles tiles_;
  std::optional<PageTiles> shot_;  // while a page shot is drawn: its parts
  bool dragging_ = false;
  bool dragStarted_ = false;
  QPoint dragStart_, dragEnd_;
  QEventLoop* loop_ = nullptr;
};

class Window : public QMainWindow {
 public:
  Window(VwWinModel& model, const std::string& statusLog) : model_(model), statusLog_(statusLog) {
    setWindowTitle("quorvexviewer");
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    tabs_ = new QTabBar;
    view_ = new PageView(model);
    scroll_ = new QScrollArea;
    scroll_->setWidget(view_);
    // Beside and below the page the view is grey from the first paint on.
    QPalette grey = scroll_->viewport()->palette();
    grey.setColor(scroll_->viewport()->backgroundRole(), Qt::gray);
    scroll_->viewport()->setPalette(grey);
    layout->addWidget(tabs_);
    layout->addWidget(scroll_);
    setCentralWidget(central);
    BuildMenus();
    BuildToolbar();
    Tabs();
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
      if (index >= 0 && !updatingTabs_) {
        model_.activate(index);
        view_->Refresh();
      }
    });
    // Paging belongs to the window: whichever child has the focus (the tab row, the scroll
    // area, a tool button), these keys turn the page.
    qApp->installEventFilter(this);
    pageLabel_ = new QLabel;
    pageLabel_->setObjectName(QStringLiteral("page-number"));
    statusBar()->addWidget(pageLabel_);
    zoomLabel_ = new QLabel;
    zoomLabel_->setObjectName(QStringLiteral("zoom"));
    statusBar()->addPermanentWidget(zoomLabel_);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { Poll(); });
    timer->start(200);
    view_->Refresh();
    ShowStatus();
    resize(900, 1000);
    FitScreen();
  }

  // The window and its frame inside the available area of its screen.
  void FitScreen() {
    QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (shown == nullptr) return;
    const QRect area = shown->availableGeometry();
    const QRect frame = frameGeometry();
    const QSize border(frame.width() - width(), frame.height() - height());
    const QSize room = area.size() - border;
    if (width() > room.width() || height() > room.height()) resize(size().boundedTo(room));
    const QRect now = frameGeometry();
    const int left = std::max(area.left(), std::min(now.left(), area.right() + 1 - now.width()));
    const int top = std::max(area.top(), std::min(now.top(), area.bottom() + 1 - now.height()));
    if (left != now.left() || top != now.top()) move(left, top);
  }

  PageView* view() { return view_; }

  // The page a paging key asks for, or -1 for another key.
  int PagingTarget(int key) const {
    switch (key) {
      case Qt::Key_PageUp: return model_.page() - 1;
      case Qt::Key_PageDown: return model_.page() + 1;
      case Qt::Key_Home: return 0;
      case Qt::Key_End: return model_.pageCount() - 1;
      default: return -1;
    }
  }

  // What a zoom key asks for: 1 in, -1 out, 0 back to the start zoom; nothing for another key.
  // Ctrl with + or = zooms in (keyboards differ in which of the two needs Shift), Ctrl with -
  // zooms out, Ctrl with 0 goes back; Shift and the keypad make no difference.
  static std::optional<int> ZoomKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods =
        key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (mods != Qt::ControlModifier) return std::nullopt;
    switch (key.key()) {
      case Qt::Key_Plus:
      case Qt::Key_Equal: return 1;
      case Qt::Key_Minus:
      case Qt::Key_Underscore: return -1;
      case Qt::Key_0:
      case Qt::Key_ParenRight: return 0;
      default: return std::nullopt;
    }
  }

  // The zoom changes and the status bar says so at once; the page is drawn anew once the keys
  // already typed are taken, so a burst of zoom keys draws only the view they end at.
  void Zoom(int direction) {
    const int before = model_.zoom();
    if (direction == 0) {
      model_.startZoom();
    } else {
      model_.stepZoom(direction);
    }
    ShowStatus();
    if (model_.zoom() != before) RefreshSoon();  // a key at a limit changes nothing
  }

  bool RefreshAsked() const { return refreshAsked_; }

  void RefreshSoon() {
    if (refreshAsked_) return;
    refreshAsked_ = true;
    QMetaObject::invokeMethod(this, [this] { Settle(); }, Qt::QueuedConnection);
  }

  // The view laid out for the zoom the keys have set, when a zoom key asked for it: a key taken
  // before the view was drawn anew (keys typed faster than the window takes them) then scrolls
  // in the layout of the zoom it follows, as it would had the window kept up.
  void Settle() {
    if (!refreshAsked_) return;
    refreshAsked_ = false;
    view_->Refresh();
    // The scroll area shows or hides its scroll bars for the new ranges through a queued call,
    // and the visible area it leaves changes the view's extent again: taken now, in turn.
    for (int round = 0; round < 3; ++round) {
      QCoreApplication::sendPostedEvents(scroll_, QEvent::MetaCall);
    }
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // The visible area is laid out after the window was first drawn: the view follows it.
    if (event->type() == QEvent::Resize && watched == scroll_->viewport()) {
      view_->Fit();
      return false;
    }
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // The buttons' states follow a timer, and a modal run (a dialog, an alert) disables them: a
    // click that comes just after the run ended must find them as they are now, or it is lost.
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QToolButton*>(widget) != nullptr &&
        widget->window() == this) {
      ButtonStates();
      return false;
    }
    // What a key, the wheel or a click does to the view follows the zooms taken before it.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::Wheel ||
         event->type() == QEvent::MouseButtonPress) &&
        widget->window() == this) {
      Settle();
    }
    if (event->type() != QEvent::KeyPress) return false;
    // Keys of this window's own children only: an open menu or a dialog keeps its keys.
    if (widget->window() != this) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The zoom keys, like the paging keys, whichever child has the focus.
    if (const std::optional<int> zoom = ZoomKey(*key)) {
      Zoom(*zoom);
      return true;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const int k = key->key();
    if (k != Qt::Key_PageUp && k != Qt::Key_PageDown && k != Qt::Key_Home && k != Qt::Key_End) {
      return false;
    }
    const int page = PagingTarget(k);
    if (page >= 0 && page < model_.pageCount() && page != model_.page()) {
      model_.goToPage(page);
      view_->Refresh();
    }
    ShowStatus();
    return true;
  }

  // The status bar's text: the page number and the zoom.
  QString StatusText() const {
    return pageLabel_->text() + QStringLiteral(" | ") + zoomLabel_->text();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QMainWindow::resizeEvent(event);
    view_->Refresh();  // the page view fills the visible area
  }

  // Quit and the close box end the program: the plug-ins' floating dialogs go with the window,
  // and no window left over keeps a program running that has no main window.
  void closeEvent(QCloseEvent* event) override {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    if (model_.closing) model_.closing();
    QCoreApplication::quit();
  }

 public:

  // A child by the name a scripted run gives it: "tabs", "scroll", "page" or "toolbar".
  QWidget* NamedChild(const std::string& name) {
    if (name == "tabs") return tabs_;
    if (name == "page") return view_;
    if (name == "scroll") return findChild<QScrollArea*>();
    if (name == "toolbar") {
      auto* bar = findChild<QToolBar*>();
      return bar != nullptr ? bar->findChild<QToolButton*>() : nullptr;
    }
    return nullptr;
  }

  // The menus (a menu's items indented under it, with the keys shown beside them after a tab)
  // and the toolbar's buttons with their tool tips and fly-outs, as shown.
  void Dump() {
    std::function<void(QMenu*, int)> menu = [&](QMenu* m, int depth) {
      emit m->aboutToShow();
      for (QAction* action : m->actions()) {
        QStringList keys;
        for (const QKeySequence& key : action->shortcuts()) {
          keys << key.toString(QKeySequence::PortableText);
        }
        std::printf("%*s%s%s%s\n", depth * 2, "", action->text().toUtf8().constData(),
                    action->menu() != nullptr || action->isEnabled() ? "" : " (disabled)",
                    keys.isEmpty() ? "" : ("\t" + keys.join(", ")).toUtf8().constData());
        if (action->menu() != nullptr) menu(action->menu(), depth + 1);
      }
    };
    for (QAction* top : menuBar()->actions()) {
      std::printf("%s\n", top->text().toUtf8().constData());
      if (top->menu() != nullptr) menu(top->menu(), 1);
    }
    for (QToolBar* bar : findChildren<QToolBar*>()) {
      std::printf("toolbar %s\n", bar->windowTitle().toUtf8().constData());
      for (QAction* action : bar->actions()) {
        std::printf("  button \"%s\"\n", action->toolTip().toUtf8().constData());
        if (auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
          if (tool->menu() != nullptr) {
            for (QAction* inner : tool->menu()->actions()) {
              std::printf("    fly-out \"%s\"\n", inner->text().toUtf8().constData());
            }
          }
        }
      }
    }
    std::fflush(stdout);
  }
  void ButtonStates() {
    for (auto& [name, action] : buttons_) {
      action->setEnabled(model_.buttonEnabled(name));
      action->setChecked(model_.buttonMarked(name));
    }
  }
  void Poll() {
    ButtonStates();
    if (model_.invalid()) view_->Refresh();
    if (static_cast<int>(model_.documents().size()) != tabs_->count()) Tabs();
    ShowStatus();
  }

  // "Page n of N" and the zoom ("125%") of the active document; nothing without one.
  void ShowStatus() {
    if (pageLabel_ == nullptr || zoomLabel_ == nullptr) return;  // not made yet
    const bool shown = model_.activeDocument() >= 0;
    const int count = shown ? model_.pageCount() : 0;
    const QString page =
        count > 0 ? QStringLiteral("Page %1 of %2").arg(model_.page() + 1).arg(count) : QString();
    if (pageLabel_->text() != page) pageLabel_->setText(page);
    const QString zoom = shown ? QStringLiteral("%1%").arg(model_.zoom()) : QString();
    if (zoomLabel_->text() != zoom) zoomLabel_->setText(zoom);
    LogStatus();
  }

 private:
  void Tabs() {
    updatingTabs_ = true;
    while (tabs_->count() > 0) tabs_->removeTab(0);
    for (const std::string& path : model_.documents()) {
      tabs_->addTab(Text(path.substr(path.rfind('/') + 1)));
    }
    tabs_->setCurrentIndex(model_.activeDocument());
    updatingTabs_ = false;
    view_->Refresh();
    ShowStatus();
  }

  void Fill(QMenu* menu, const std::vector<VwWinMenuItem>& items) {
    for (const VwWinMenuItem& item : items) {
      if (item.isMenu) {
        Fill(menu->addMenu(Text(item.title)), item.children);
        continue;
      }
      QAction* action = menu->addAction(Text(item.title));
      const std::string name = item.name;
      ShowZoomKeys(action, name);
      connect(action, &QAction::triggered, this, [this, name] { Run(name); });
      connect(menu, &QMenu::aboutToShow, action, [this, action, name] {
        action->setEnabled(Host(name) || model_.menuEnabled(name));
      });
    }
  }
  // The menu shows the zoom keys beside its items. The window's key filter takes the keys
  // wherever the focus is in the window; here they only work while the menu itself is open.
  static void ShowZoomKeys(QAction* action, const std::string& name) {
    QList<QKeySequence> keys;
    if (name == "ZoomIn") {
      keys = {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)};
    } else if (name == "ZoomOut") {
      keys = {QKeySequence(Qt::CTRL | Qt::Key_Minus)};
    }
    if (keys.isEmpty()) return;
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
  }
  static bool Host(const std::string& name) {
    return name == "Open" || name == "Close" || name == "Quit" || name == "ZoomIn" ||
           name == "ZoomOut";
  }
  void Run(const std::string& name) {
    if (name == "Open") {
      const QString path = QFileDialog::getOpenFileName(this, "Open", QString(), "PDF (*.pdf *.PDF)");
      if (!path.isEmpty()) model_.open(path.toStdString());
      Tabs();
    } else if (name == "Close") {
      model_.closeActive();
      Tabs();
    } else if (name == "Quit") {
      close();
    } else if (name == "ZoomIn") {
      model_.stepZoom(1);
    } else if (name == "ZoomOut") {
      model_.stepZoom(-1);
    } else {
      model_.runMenu(name);
      Tabs();
    }
    ShowStatus();
    view_->Refresh();
  }

  void BuildMenus() {
    for (const VwWinMenuItem& top : model_.menus()) Fill(menuBar()->addMenu(Text(top.title)), top.children);
  }

  QAction* Button(QToolBar* bar, const VwWinButton& button) {
    QAction* action = bar->addAction(QIcon(QPixmap(button.image)), Text(button.tip));
    action->setToolTip(Text(button.tip));
    action->setCheckable(true);
    const std::string name = button.name;
    connect(action, &QAction::triggered, this, [this, name] {
      model_.runButton(name);
      Tabs();
      view_->Refresh();
      Poll();
    });
    buttons_.emplace_back(name, action);
    return action;
  }

  void BuildToolbar() {
    const auto buttons = model_.buttons();
    if (buttons.empty()) return;
    QToolBar* bar = addToolBar("VORN PDF Quorvex Assistant");
    for (const VwWinButton& button : buttons) {
      QAction* action = Button(bar, button);
      if (button.flyout.empty()) continue;
      auto* menu = new QMenu(this);
      for (const VwWinButton& inner : button.flyout) {
        QAction* innerAction = menu->addAction(QIcon(QPixmap(inner.image)), Text(inner.tip));
        const std::string name = inner.name;
        connect(innerAction, &QAction::triggered, this, [this, name] {
          model_.runButton(name);
          view_->Refresh();
        });
        connect(menu, &QMenu::aboutToShow, innerAction, [this, innerAction, name] {
          innerAction->setEnabled(model_.buttonEnabled(name));
        });
      }
      if (auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
        tool->setMenu(menu);
        tool->setPopupMode(QToolButton::MenuButtonPopup);
      }
    }
  }

  // Each new text of the status bar as a line of the status log, when there is one (the window
  // tests wait on it).
  void LogStatus() {
    const QString text = StatusText();
    if (statusLog_.empty() || text == logged_) return;
    logged_ = text;
    if (FILE* out = std::fopen(statusLog_.c_str(), "a")) {
      std::fprintf(out, "%s\n", text.toUtf8().constData());
      std::fclose(out);
    }
  }

  VwWinModel& model_;
  const std::string statusLog_;
  QString logged_;
  bool refreshAsked_ = false;
  QTabBar* tabs_;
  QScrollArea* scroll_;
  PageView* view_;
  QLabel* pageLabel_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  std::vector<std::pair<std::string, QAction*>> buttons_;
  bool updatingTabs_ = false;
};

std::mutex gAppLock;
QApplication* gApp = nullptr;  // under gAppLock

// The window's application for the life of its run, where VwEndWindow can reach it.
class RunningApp {
 public:
  explicit RunningApp(QApplication* app) {
    std::lock_guard<std::mutex> lock(gAppLock);
    gApp = app;
  }
  ~RunningApp() {
    std::lock_guard<std::mutex> lock(gAppLock);
    gApp = nullptr;
  }
  RunningApp(const RunningApp&) = delete;
  RunningApp& operator=(const RunningApp&) = delete;
};

bool HaveDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

namespace {

// QPdfDocument's size of each page (points, as displayed) at the zoom.
int CheckSizes(VwWinModel& model) {
  const auto docs = model.documents();
  const int active = model.activeDocument();
  if (active < 0) return 0;
  QPdfDocument pdf;
  pdf.load(Text(docs[static_cast<size_t>(active)]));
  if (pdf.status() != QPdfDocument::Status::Ready) return 0;
  int failures = 0;
  const int start = model.page();
  for (int page = 0; page < pdf.pageCount() && page < model.pageCount(); ++page) {
    model.goToPage(page);
    const QSizeF points = pdf.pagePointSize(page);
    // QPdfDocument's size is already turned by the page's rotation.
    const QSizeF size = points * (model.zoom() / 100.0);
    int w = 0, h = 0;
    model.pageSize(page, &w, &h);
    if (std::abs(w - size.width()) > 1 || std::abs(h - size.height()) > 1) {
      std::fprintf(stderr, "page %d: the viewer shows %dx%d, QPdfDocument %.1fx%.1f\n", page + 1,
                   w, h, size.width(), size.height());
      ++failures;
    }
  }
  model.goToPage(start);
  return failures == 0 ? 0 : 2;
}

}  // namespace

int VwRunWindow(int argc, char** argv, VwWinModel& model, const VwWinShots& shots) {
  if (!HaveDisplay()) {
    std::fprintf(stderr, "quorvexviewer: no display available\n");
    return 1;
  }
  QApplication app(argc, argv);
  RunningApp running(&app);
  if (gEndAsked.load()) return 0;  // a signal came before the window was made
  Window window(model, shots.statusLog);
  model.setDragLoop([&window](int32_t* x, int32_t* y) { return window.view()->Drag(x, y); });
  model.setAlerts([&window](int32_t icon, const std::string& message, const std::string& b1,
                            const std::string& b2) {
    QMessageBox box(&window);
    box.setIcon(icon == 0 ? QMessageBox::Critical
                          : icon == 1 ? QMessageBox::Warning
                                      : icon == 3 ? QMessageBox::Question : QMessageBox::Information);
    // The viewer's alerts break their lines at CR.
    box.setText(Text(message).replace('\r', '\n'));
    QPushButton* first = box.addButton(Text(b1.empty() ? "OK" : b1), QMessageBox::AcceptRole);
    if (!b2.empty()) box.addButton(Text(b2), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == first ? 1 : 2;
  });
  model.setInvalidate([&window] { window.view()->update(); });
  if (model.setFocus) {
    model.setFocus([&window](void* target) {
      if (target == nullptr) {
        window.activateWindow();
        window.view()->setFocus();
        return;
      }
#ifdef QUORVEX_VIEWER_HAVE_UI_QT
      if (QWidget* widget = UIQtWindowWidget(static_cast<UIWindow>(target))) {
        widget->activateWindow();
      }
#endif
    });
  }
#ifdef QUORVEX_VIEWER_HAVE_UI_QT
  // The user-interface layer's dialogs, choosers and message boxes (the plug-in's, its library's
  // reports, the about box) are the graphical back end's windows.
  UISetBackend(UIMakeQtBackend());
  struct BackendReset {
    ~BackendReset() { UISetBackend(nullptr); }
  } backendReset;
#endif
  // Without the layer's graphical back end the window answers the layer's file choosers and
  // message boxes itself, so a plug-in's choosers and its library's reports reach the person.
  UIHeadlessScript script;
  script.chooseFile = [&window](const UIFileDialog& request) -> std::optional<std::string> {
    QStringList filters;
    for (const auto& [description, pattern] : request.filters) filters << Text(description);
    QFileDialog dialog(&window, Text(request.title));
    dialog.setNameFilters(filters);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(Text(request.defaultExtension));
    // Filters match without regard to case ("x.CRD" is listed under "*.crd").
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!request.initialName.empty()) dialog.selectFile(Text(request.initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
  };
  script.messageBox = [&window](UIWindow, const std::string& text, const std::string& caption,
                                uint32_t) {
    QMessageBox::information(&window, Text(caption), Text(text));
    return 1;
  };
  UIScopedHeadlessScript scoped(std::move(script));
  window.show();
  app.processEvents();
  window.FitScreen();
  if (!shots.window.empty() || !shots.page.empty() || shots.checkSizes || shots.dumpMenus ||
      !shots.keys.empty()) {
    window.Poll();
    window.view()->Refresh();
    app.processEvents();
    // Keys sent to the named child, each followed by the status bar's text; or all queued at
    // once, the text after the last.
    const auto settled = [&app, &window] {
      do {
        app.processEvents();
      } while (window.RefreshAsked());
      app.processEvents();
    };
    for (size_t i = 0; i < shots.keys.size() && !gEndAsked.load(); ++i) {
      const auto& [child, keyName] = shots.keys[i];
      QWidget* target = window.NamedChild(child);
      const QKeySequence sequence = QKeySequence::fromString(Text(keyName));
      if (target == nullptr || sequence.isEmpty()) {
        std::printf("%s %s: no such child or key\n", child.c_str(), keyName.c_str());
        continue;
      }
      const QKeyCombination combination = sequence[0];
      if (shots.keysAtOnce) {
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, combination.key(),
                                                          combination.keyboardModifiers()));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, combination.key(),
                                                          combination.keyboardModifiers()));
        if (i + 1 < shots.keys.size()) continue;
      } else {
        target->setFocus(Qt::OtherFocusReason);
        QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
        QApplication::sendEvent(target, &release);
      }
      // As a shown window does, whose loop runs on: the view drawn anew after the key and the
      // layout that follows it settled before the next key.
      settled();
      std::printf("%s %s: %s\n", child.c_str(), keyName.c_str(),
                  window.StatusText().toUtf8().constData());
    }
    std::fflush(stdout);
    bool saved = true;
    if (!shots.window.empty() && !gEndAsked.load()) {
      saved = window.grab().save(Text(shots.window), "PNG") && saved;
    }
    if (!shots.page.empty()) {
      QString why = QStringLiteral("stopped");
      if (gEndAsked.load() || window.view()->Shot(Text(shots.page), &why) != PageShotEnd::kWritten) {
        std::fprintf(stderr, "quorvexviewer: %s: the page view was not written: %s\n",
                     shots.page.c_str(), why.toUtf8().constData());
        saved = false;
      }
    }
    // Stopped by a signal: what was asked for is not all there.
    if (gEndAsked.load()) saved = false;
    if (shots.dumpMenus) window.Dump();
    const int sizes = shots.checkSizes ? CheckSizes(model) : 0;
    model.setDragLoop(nullptr);
    model.setAlerts(nullptr);
    model.setInvalidate(nullptr);
    if (model.setFocus) model.setFocus(nullptr);
    return !saved ? 1 : sizes;
  }
  if (model.started) QTimer::singleShot(0, &window, [&model] { model.started(); });
  const int status = app.exec();
  model.setDragLoop(nullptr);
  model.setAlerts(nullptr);
  model.setInvalidate(nullptr);
  if (model.setFocus) model.setFocus(nullptr);
  return status;
}

void VwEndWindow() {
  gEndAsked.store(true);
  std::lock_guard<std::mutex> lock(gAppLock);
  // Leaving the application's loop leaves every loop nested in it too (an alert's, the drag's),
  // and a loop started afterwards returns at once: nothing waits for an answer. The window
  // closes as after Quit, past any question its close would ask.
  if (gApp != nullptr) {
    QMetaObject::invokeMethod(gApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  }
}
