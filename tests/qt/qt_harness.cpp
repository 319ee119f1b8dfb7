/*
 * Checks dialogs that the Qt back end builds from templates. CheckLayout pairs each template item
 * with its widget through the "uiItemIndex" property. It then checks each item's text, its bounds
 * and any clipping (TextOverflow), keeps items inside their group boxes' frames, and rejects
 * overlaps before saving a PNG of the window. CheckDialogs and OnAboutAndLicence register
 * ShownHooks handlers that call CheckLayout once a window shows and then close it, so the blocking
 * call that opened it can return. CheckOnScreen runs first inside CheckLayout.
 */
#include "tests/qt/qt_harness.h"

#include <QDir>
#include <QComboBox>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextBrowser>
#include <algorithm>
#include <cstdlib>
#include <QPixmap>
#include <map>
#include <vector>

#include "apps/common/about_box.h"

#ifndef QUORVEX_SCREENSHOT_DIR
// A relative path, so the PNGs land under the working directory when the build gives no folder.
#define QUORVEX_SCREENSHOT_DIR "screenshots"
#endif

namespace qttest {

namespace {

// Group boxes and tabs hold other items, so CheckLayout leaves them out of the overlap pairs. The
// kind is read from the widget's "uiItemKind" property.
bool IsContainer(QWidget* widget) {
  const int kind = widget->property("uiItemKind").toInt();
  return kind == static_cast<int>(UIItemKind::kGroupBox) ||
         kind == static_cast<int>(UIItemKind::kTab);
}

// What the style needs for a push button's text, without the least width some styles give
// every button whatever its text.
QSize PushButtonTextNeed(QPushButton* button) {
  // The option carries the button's state and its default flag, so the style's metrics match the
  // button as drawn.
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.features = button->isDefault() ? QStyleOptionButton::DefaultButton
                                        : QStyleOptionButton::None;
  const QFontMetrics metrics(button->font());
  // TextShowMnemonic measures "&OK" without the ampersand. Text 40x15 with margin 6 and frame 2
  // gives a need of 50x19.
  const QSize text = metrics.size(Qt::TextShowMnemonic, button->text());
  const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
  const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
  return text + QSize(margin + 2 * frame, 2 * frame);
}

}  // namespace

std::string TextOverflow(QWidget* widget) {
  // Builds the failure text: object name, quoted text, then "needs WxH, has WxH".
  auto describe = [widget](const QString& text, QSize need) {
    return widget->objectName().toStdString() + " \"" + text.toStdString() + "\" needs " +
           std::to_string(need.width()) + "x" + std::to_string(need.height()) + ", has " +
           std::to_string(widget->width()) + "x" + std::to_string(widget->height());
  };
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    // An empty label or a picture label has no text that could be cut.
    if (label->text().isEmpty() || !label->pixmap().isNull()) return {};
    if (label->wordWrap()) {
      // Wrapped text always fits across, so only the height it needs at the label's present width
      // can fall short.
      const int need = label->heightForWidth(label->width());
      if (need > label->height()) return describe(label->text(), {label->width(), need});
      return {};
    }
    // A one-line label fails if either the width or the height of its size hint is larger.
    const QSize need = label->sizeHint();
    if (need.width() > label->width() || need.height() > label->height()) {
      return describe(label->text(), need);
    }
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    if (button->text().isEmpty()) return {};
    const QSize need = PushButtonTextNeed(button);
    if (need.width() > button->width() || need.height() > button->height()) {
      return describe(button->text(), need);
    }
  } else if (auto* box = qobject_cast<QAbstractButton*>(widget)) {
    // Check boxes and radio buttons: the mark, the gap and the text across; a line of text
    // high (the mark itself may stand out of a short item without hiding any text).
    if (box->text().isEmpty()) return {};
    // The width takes mark, gap and text from the size hint. The height is one font line, not the
    // taller hint.
    const QSize need(box->sizeHint().width(), box->fontMetrics().height());
    if (need.width() > box->width() || need.height() > box->height()) {
      return describe(box->text(), need);
    }
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    if (group->title().isEmpty()) return {};
    const QSize need = group->minimumSizeHint();
    // Only the width is judged, because the title sits on the frame and the height belongs to the
    // contents.
    if (need.width() > group->width()) return describe(group->title(), need);
  } else if (qobject_cast<QLineEdit*>(widget) != nullptr ||
             qobject_cast<QComboBox*>(widget) != nullptr) {
    // One line of text inside the frame; the text itself scrolls.
    const int frame = widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
    // A width of 0 never fails. The height is one font line plus the frame on both sides, so a
    // 13-pixel font and a frame of 2 need 17.
    const QSize need(0, widget->fontMetrics().height() + 2 * frame);
    if (need.height() > widget->height()) return describe({}, need);
  }
  // Other widget kinds are not judged.
  return {};
}

namespace {

void CheckItem(UIWindow window, QWidget* top, QWidget* widget, const UIItemTemplate& item) {
  // Every failure inside this call carries the item's id and template text.
  SCOPED_TRACE("item " + std::to_string(item.id) + " \"" + item.text + "\"");
  // An item with id -1 is compared with its template text. Any other item is compared with the
  // text read back through UIItemText.
  const QString expected = item.id == -1 ? QString::fromUtf8(item.text.c_str())
                                         : QString::fromUtf8(UIItemText(window, item.id).c_str());
  const QString shown = ShownText(widget);
  if (!qobject_cast<QLabel*>(widget) || !qobject_cast<QLabel*>(widget)->pixmap().isNull() ||
      !shown.isEmpty() || !expected.isEmpty()) {
    // These kinds are left out of the text comparison, because ShownText does not give their
    // template text.
    if (item.kind != UIItemKind::kPicture && item.kind != UIItemKind::kTextView &&
        item.kind != UIItemKind::kRichText &&
        item.kind != UIItemKind::kListBox && item.kind != UIItemKind::kTab) {
      EXPECT_EQ(shown.toStdString(), expected.toStdString());
    }
  }
  const QRect inside = QRect(QPoint(0, 0), top->size());
  // The widget's rectangle in top's coordinates must lie wholly inside top.
  const QRect geometry(widget->mapTo(top, QPoint(0, 0)), widget->size());
  EXPECT_TRUE(inside.contains(geometry))
      << geometry.x() << "," << geometry.y() << " " << geometry.width() << "x"
      << geometry.height() << " in " << inside.width() << "x" << inside.height();
  if (const std::string overflow = TextOverflow(widget); !overflow.empty()) {
    ADD_FAILURE() << overflow;
  }
}

}  // namespace

intptr_t EndOnOkOrCancel(UIWindow window, uint32_t message, uintptr_t wParam, intptr_t) {
  // Only the low 16 bits, the item id, are compared, so a notification from another item never
  // ends the dialog.
  const intptr_t id = static_cast<intptr_t>(wParam & 0xFFFF);
  if (message == kUIMsgCommand && (id == kUIIdOk || id == kUIIdCancel)) UIEndDialog(window, id);
  // Returns 1 for the init message and 0 for every other message.
  return message == kUIMsgInitDialog ? 1 : 0;
}

void CheckDialogs(UIModule module, UIWindow owner,
                  const std::vector<std::pair<int32_t, std::string>>& dialogs) {
  // One hook object serves every dialog. On replaces the handler of a repeated template id.
  ShownHooks hooks;
  for (const auto& [templateId, name] : dialogs) {
    bool checked = false;
    hooks.On(templateId, [&checked, name = name](UIWindow w, QWidget* top) {
      CheckLayout(w, top, name);
      checked = true;
      // The hook cancels the dialog. The result check below then shows that the hook ran and ended
      // it.
      UIEndDialog(w, kUIIdCancel);
    });
    // Returns only once the dialog has ended.
    EXPECT_EQ(UIDialogBoxParam(module, templateId, owner, EndOnOkOrCancel, 0), kUIIdCancel)
        << name;
    EXPECT_TRUE(checked) << name;
  }
}

void OnAboutAndLicence(ShownHooks& hooks, const std::string& prefix,
                       std::vector<std::string>& shown) {
  hooks.On(kLicenseTemplate, [prefix, &shown](UIWindow w, QWidget* top) {
    CheckLayout(w, top, prefix + "-license");
    auto* text = ItemWidget<QTextBrowser>(w, kLicenseItemText);
    ASSERT_NE(text, nullptr);
    const QString plain = text->toPlainText();
    EXPECT_FALSE(plain.isEmpty());
    // A '<' in the plain text means the markup was shown as text instead of being formatted.
    EXPECT_FALSE(plain.contains(QLatin1Char('<'))) << "tags shown raw";
    shown.push_back("license");
    Click(w, kUIIdOk);
  });
  hooks.On(kAboutTemplate, [prefix, &shown](UIWindow w, QWidget* top) {
    CheckLayout(w, top, prefix + "-about");
    // "about" is recorded before the page button is clicked, so shown lists "about" before
    // "license".
    shown.push_back("about");
    for (UIWindow page : UIGetChildWindows(w)) {
      // The About page is found among the child windows by its template id, and its button opens
      // the licence.
      if (UIGetDialogTemplateId(page) == kAboutPageTemplate) Click(page, kAboutItemPageButton);
    }
    Click(w, kUIIdOk);
  });
}

void CheckOnScreen(QWidget* top, const std::string& name) {
  // A child widget has no frame of its own on the screen.
  if (!top->isWindow()) return;
  QScreen* screen = top->screen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  // The frame geometry includes the window manager's decoration, so the title bar must fit as
  // well.
  const QRect frame = top->frameGeometry();
  EXPECT_TRUE(area.contains(frame))
      << name << ": frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
      << frame.height() << " outside the screen's " << area.x() << "," << area.y() << " "
      << area.width() << "x" << area.height();
  // On a real display the whole screen is kept too, to show the window where it stands.
  const char* folder = std::getenv("QUORVEX_SCREEN_SHOTS");
  // Screen shots are taken only on the X11 platform and only when the variable is set and not
  // empty.
  if (folder != nullptr && *folder != '\0' && QGuiApplication::platformName() == "xcb") {
    QDir().mkpath(QString::fromUtf8(folder));
    // The screen shows the window once the display server has mapped and painted it.
    if (!QTest::qWaitForWindowExposed(top, 3000)) ADD_FAILURE() << name << ": never shown";
    QTest::qWait(100);
    const QString path = QString::fromUtf8(folder) + "/" + QString::fromStdString(name) + ".png";
    // grabWindow(0) grabs the whole screen, not just this window.
    EXPECT_TRUE(screen->grabWindow(0).save(path)) << path.toStdString();
  }
}

void CheckLayout(UIWindow window, QWidget* top, const std::string& name) {
  CheckOnScreen(top, name);
  // Without the template there is nothing to check, so the ASSERT ends the check here.
  const auto dialogTemplate = UIFindDialogTemplate(UIGetWindowModule(window),
                                                   UIGetDialogTemplateId(window));
  ASSERT_TRUE(dialogTemplate.has_value());
  QWidget* windowWidget = UIQtWindowWidget(window);
  ASSERT_NE(windowWidget, nullptr);
  // Items in template order, found by their place in it.
  std::map<int, QWidget*> byIndex;
  // Only direct children of the window widget carry an index. A repeated index keeps the last
  // child found.
  for (QWidget* child : windowWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QVariant index = child->property("uiItemIndex");
    if (index.isValid()) byIndex[index.toInt()] = child;
  }
  std::vector<QWidget*> shown;
  int index = 0;
  for (const auto& item : dialogTemplate->items) {
    // count() comes before operator[] so that a missing index does not insert an entry. The index
    // advances for every item, hidden ones included, to stay in step with the template.
    QWidget* widget = byIndex.count(index) != 0 ? byIndex[index] : nullptr;
    ++index;
    ASSERT_NE(widget, nullptr) << "item " << item.id << " of " << name;
    // Hidden items get no checks and take no part in the overlap or frame tests.
    if (!widget->isVisibleTo(top)) continue;
    CheckItem(window, top, widget, item);
    if (!IsContainer(widget)) shown.push_back(widget);
  }
  // An item that stands in a group box stands below its title and inside its frame.
  for (QWidget* child : windowWidget->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
    auto* group = static_cast<QGroupBox*>(child);
    if (!group->isVisibleTo(top)) continue;
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    // The style is asked for the frame and label rectangles in the group's own coordinates.
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // Inside the frame's lines; with a title, the top line runs just below the title.
    const QStyle* style = group->style();
    const QRect label =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    QRect inner =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, group)
            .adjusted(1, 1, -1, -1);
    // With a frame top of 7 and a label bottom of 12, the inner top becomes max(8, 14) = 14.
    if (!group->title().isEmpty()) inner.setTop(std::max(inner.top(), label.bottom() + 2));
    // Moved into the window widget's coordinates, the same ones the direct children's geometry()
    // uses.
    inner.translate(group->pos());
    for (QWidget* item : shown) {
      // Only items that touch the group's rectangle are judged against its frame.
      if (!item->geometry().intersects(group->geometry())) continue;
      EXPECT_TRUE(inner.contains(item->geometry()))
          << name << ": " << item->objectName().toStdString() << " at " << item->y()
          << " on the frame of group \"" << group->title().toStdString() << "\" (inside "
          << inner.y() << " to " << inner.bottom() << ")";
    }
  }
  // Each pair is compared once. QRect::intersects needs a shared area, so items that only meet at
  // an edge pass.
  for (size_t i = 0; i < shown.size(); ++i) {
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const QRect a(shown[i]->mapTo(top, QPoint(0, 0)), shown[i]->size());
      const QRect b(shown[j]->mapTo(top, QPoint(0, 0)), shown[j]->size());
      EXPECT_FALSE(a.intersects(b)) << name << ": " << shown[i]->objectName().toStdString()
                                    << " overlaps " << shown[j]->objectName().toStdString();
    }
  }
  // grab() paints the widget itself, so this PNG is made on any platform. Each run overwrites the
  // file of the same name.
  QDir().mkpath(QStringLiteral(QUORVEX_SCREENSHOT_DIR));
  const QString path = QStringLiteral(QUORVEX_SCREENSHOT_DIR "/%1.png").arg(QString::fromStdString(name));
  EXPECT_TRUE(top->grab().save(path)) << path.toStdString();
}

}  // namespace qttest
