#include "platform/ui/qt/qt_toplevel.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "platform/ui/ui_queue.h"
#include "platform/ui/ui_toplevel.h"

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The character a key press types, as the window's accelerators name it; 0 for none.
char KeyCharacter(const QKeyEvent* event) {
  const QString text = event->text();
  if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F) {
    return static_cast<char>(text[0].unicode());
  }
  // With Alt held some platforms give no text: the key itself says which character it is.
  const int key = event->key();
  if (key >= 0x20 && key < 0x7F) {
    const char c = static_cast<char>(key);
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    return (c >= 'A' && c <= 'Z' && !shift) ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return 0;
}

}  // namespace

QtTopLevelWidget::QtTopLevelWidget(UIWindow window)
    : QWidget(nullptr, Qt::Window), window_(window), menuBar_(new QMenuBar(this)) {
  setObjectName(QStringLiteral("toplevel-%1").arg(FromUtf8(UIGetWindowClassName(window))));
  setAttribute(Qt::WA_QuitOnClose, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(menuBar_);
  layout->addStretch();
  const UIWindow w = window;
  for (const auto& popup : UIGetWindowMenu(window)) {
    QMenu* menu = menuBar_->addMenu(FromUtf8(popup.caption));
    for (const auto& item : popup.items) {
      if (item.id == 0 && item.caption.empty()) {
        menu->addSeparator();
        continue;
      }
      const int32_t id = item.id;
      QAction* action = menu->addAction(FromUtf8(item.caption));
      action->setObjectName(QStringLiteral("command-%1").arg(id));
      // Posted: the window's thread runs the command, the widgets' thread never waits for it.
      connect(action, &QAction::triggered, this, [w, id] { UIChooseMenuItem(w, id); });
    }
  }
  resize(640, 240);
}

void QtTopLevelWidget::Refresh() {
  if (UIGetWindowClassName(window_).empty()) return;  // the record is gone
  setWindowTitle(FromUtf8(UIGetWindowCaption(window_)));
  const QString painted = FromUtf8(UIGetPaintedText(window_));
  if (painted != painted_) {
    painted_ = painted;
    update();
  }
}

void QtTopLevelWidget::closeEvent(QCloseEvent* event) {
  // The window's procedure decides what closing means; its destruction takes this widget.
  event->ignore();
  UIPostMessage(window_, kUIMsgClose, 0, 0);
}

void QtTopLevelWidget::keyPressEvent(QKeyEvent* event) {
  const char c = KeyCharacter(event);
  if (c == 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  UIPressKey(window_, c, (event->modifiers() & Qt::AltModifier) != 0);
}

void QtTopLevelWidget::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (painted_.isEmpty()) return;
  // Centred on the top line of the area below the menu bar.
  QPainter painter(this);
  const int top = menuBar_->isVisible() ? menuBar_->geometry().bottom() + 1 : 0;
  const QRect line(0, top, width(), fontMetrics().height());
  painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop, painted_);
}
