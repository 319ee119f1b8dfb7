// The widget of a program's own top-level window: its menu bar, the text its procedure paints,
// and the keys, menu choices and close box fed back to the window's thread as messages.
#pragma once

#include <QMenuBar>
#include <QWidget>

#include "platform/ui/ui.h"

class QtTopLevelWidget : public QWidget {
 public:
  explicit QtTopLevelWidget(UIWindow window);

  UIWindow Window() const { return window_; }
  // Reads the title and the painted text again.
  void Refresh();
  QMenuBar* MenuBar() const { return menuBar_; }
  QString PaintedText() const { return painted_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  UIWindow window_;
  QMenuBar* menuBar_;
  QString painted_;
};
