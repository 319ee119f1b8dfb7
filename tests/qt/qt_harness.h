// Driving the windowed program's real widgets: hooks per template called once a window is
// shown, widgets found by item id, layout checks and screenshots.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/qt/qt_widgets.h"

namespace qttest {

// Calls the handler of a window's template once it is shown; handlers run from the event loop
// of whatever waits (a modal dialog's loop included).
class ShownHooks {
 public:
  ShownHooks() {
    UIQtSetShownHook([this](UIWindow window, int32_t templateId, QWidget* widget) {
      auto found = handlers_.find(templateId);
      if (found != handlers_.end()) found->second(window, widget);
    });
  }
  ~ShownHooks() { UIQtSetShownHook({}); }
  void On(int32_t templateId, std::function<void(UIWindow, QWidget*)> handler) {
    handlers_[templateId] = std::move(handler);
  }

 private:
  std::map<int32_t, std::function<void(UIWindow, QWidget*)>> handlers_;
};

// Serves the event loop until done gives true or the time is up.
inline bool ServeUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  QElapsedTimer elapsed;
  elapsed.start();
  while (!done()) {
    if (elapsed.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(10);
  }
  return true;
}

template <typename T = QWidget>
T* ItemWidget(UIWindow window, int32_t itemId) {
  QWidget* widget = UIQtItemWidget(window, itemId);
  EXPECT_NE(widget, nullptr) << "item " << itemId;
  return qobject_cast<T*>(widget);
}

inline void Click(UIWindow window, int32_t itemId) {
  auto* widget = ItemWidget<QWidget>(window, itemId);
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, widget->height() / 2));
}

inline void Type(UIWindow window, int32_t itemId, const QString& text) {
  auto* edit = ItemWidget<QLineEdit>(window, itemId);
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

inline QString ShownText(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  return {};
}

// Every template item present with the record's text, inside the window, its text not clipped,
// and no two items overlapping (group boxes and tab areas aside); a top-level window inside its
// screen (CheckOnScreen); a PNG of the window is kept in the build tree under screenshots/.
void CheckLayout(UIWindow window, QWidget* top, const std::string& name);

// A top-level widget's frame inside the available area of its screen; with a display and
// QUORVEX_SCREEN_SHOTS set, the whole screen is kept there as <name>.png.
void CheckOnScreen(QWidget* top, const std::string& name);

// Focus and edit notifications are commands too: only the dialog's own OK and Cancel end it.
intptr_t EndOnOkOrCancel(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Runs each template of the module modally over owner with EndOnOkOrCancel, checks its layout
// (CheckLayout) under the name given once it shows, and cancels it.
void CheckDialogs(UIModule module, UIWindow owner,
                  const std::vector<std::pair<int32_t, std::string>>& dialogs);

// Hooks that check the about box ("<prefix>-about") and, opened from its About page, the
// licence ("<prefix>-license", shown as formatted text, not as its tags), then close both;
// shown gets "about" and "license" as they show.
void OnAboutAndLicence(ShownHooks& hooks, const std::string& prefix,
                       std::vector<std::string>& shown);

// Empty when the widget's text fits its rectangle by Qt's size hints; else what it needs.
std::string TextOverflow(QWidget* widget);

}  // namespace qttest
