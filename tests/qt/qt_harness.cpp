#include "tests/qt/qt_harness.h"

#include <QDir>
#include <QFontMetrics>
#include <QPixmap>
#include <map>
#include <vector>

#ifndef QUORVEX_SCREENSHOT_DIR
#define QUORVEX_SCREENSHOT_DIR "screenshots"
#endif

namespace qttest {

namespace {

QString WithoutMnemonic(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return text;
}

bool IsContainer(QWidget* widget) {
  const int kind = widget->property("uiItemKind").toInt();
  return kind == static_cast<int>(UIItemKind::kGroupBox) ||
         kind == static_cast<int>(UIItemKind::kTab);
}

void CheckItem(UIWindow window, QWidget* top, QWidget* widget, const UIItemTemplate& item) {
  SCOPED_TRACE("item " + std::to_string(item.id) + " \"" + item.text + "\"");
  const QString expected = item.id == -1 ? QString::fromUtf8(item.text.c_str())
                                         : QString::fromUtf8(UIItemText(window, item.id).c_str());
  const QString shown = ShownText(widget);
  if (!qobject_cast<QLabel*>(widget) || !qobject_cast<QLabel*>(widget)->pixmap().isNull() ||
      !shown.isEmpty() || !expected.isEmpty()) {
    if (item.kind != UIItemKind::kPicture && item.kind != UIItemKind::kTextView &&
        item.kind != UIItemKind::kListBox && item.kind != UIItemKind::kTab) {
      EXPECT_EQ(shown.toStdString(), expected.toStdString());
    }
  }
  const QRect inside = QRect(QPoint(0, 0), top->size());
  const QRect geometry(widget->mapTo(top, QPoint(0, 0)), widget->size());
  EXPECT_TRUE(inside.contains(geometry))
      << geometry.x() << "," << geometry.y() << " " << geometry.width() << "x"
      << geometry.height() << " in " << inside.width() << "x" << inside.height();
  const QFontMetrics metrics(widget->font());
  const QString text = WithoutMnemonic(shown);
  if (text.isEmpty()) return;  // nothing to clip
  if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && label->pixmap().isNull()) {
    if (label->wordWrap()) {
      EXPECT_LE(label->heightForWidth(label->width()), label->height()) << text.toStdString();
    } else {
      EXPECT_LE(metrics.horizontalAdvance(text), label->width()) << text.toStdString();
      EXPECT_LE(metrics.height(), label->height()) << text.toStdString();
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    // Room for the text beside a check mark, or inside a push button's frame.
    const int padding = qobject_cast<QPushButton*>(widget) != nullptr ? 6 : 20;
    EXPECT_LE(metrics.horizontalAdvance(text) + padding, button->width()) << text.toStdString();
    EXPECT_LE(metrics.height(), button->height()) << text.toStdString();
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    EXPECT_LE(metrics.horizontalAdvance(text) + 16, group->width()) << text.toStdString();
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    EXPECT_LE(metrics.height(), edit->height());
  }
}

}  // namespace

void CheckLayout(UIWindow window, QWidget* top, const std::string& name) {
  const auto dialogTemplate = UIFindDialogTemplate(UIGetWindowModule(window),
                                                   UIGetDialogTemplateId(window));
  ASSERT_TRUE(dialogTemplate.has_value());
  QWidget* windowWidget = UIQtWindowWidget(window);
  ASSERT_NE(windowWidget, nullptr);
  // Items in template order, found by their place in it.
  std::map<int, QWidget*> byIndex;
  for (QWidget* child : windowWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QVariant index = child->property("uiItemIndex");
    if (index.isValid()) byIndex[index.toInt()] = child;
  }
  std::vector<QWidget*> shown;
  int index = 0;
  for (const auto& item : dialogTemplate->items) {
    QWidget* widget = byIndex.count(index) != 0 ? byIndex[index] : nullptr;
    ++index;
    ASSERT_NE(widget, nullptr) << "item " << item.id << " of " << name;
    if (!widget->isVisibleTo(top)) continue;
    CheckItem(window, top, widget, item);
    if (!IsContainer(widget)) shown.push_back(widget);
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const QRect a(shown[i]->mapTo(top, QPoint(0, 0)), shown[i]->size());
      const QRect b(shown[j]->mapTo(top, QPoint(0, 0)), shown[j]->size());
      EXPECT_FALSE(a.intersects(b)) << name << ": " << shown[i]->objectName().toStdString()
                                    << " overlaps " << shown[j]->objectName().toStdString();
    }
  }
  QDir().mkpath(QStringLiteral(QUORVEX_SCREENSHOT_DIR));
  const QString path = QStringLiteral(QUORVEX_SCREENSHOT_DIR "/%1.png").arg(QString::fromStdString(name));
  EXPECT_TRUE(top->grab().save(path)) << path.toStdString();
}

}  // namespace qttest
