// The widget of one window: built from its template, filled by re-reading the window record,
// and feeding what the user does back through the user actions of the layer.
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/ui/ui.h"

class QtWindowWidget : public QDialog {
 public:
  // child: a child dialog shown inside its host item's widget (parent), not a top-level window.
  QtWindowWidget(UIWindow window, QWidget* parent, bool child);

  UIWindow Window() const { return window_; }
  int32_t TemplateId() const { return templateId_; }
  QWidget* Item(int32_t itemId) const;
  // The area of a tab item that its child dialogs sit in (the item's widget itself).
  QWidget* HostArea(int32_t itemId) const { return Item(itemId); }

  // Reads the whole record again and shows it.
  void Refresh();
  // Reads and shows the given items only.
  void RefreshItems(const std::set<int32_t>& itemIds);
  // Places a top-level window where the record says, else centred over its owner's widget (or
  // the screen); either way inside the screen.
  void PlaceOver(QWidget* owner);

  // The loop of a modal dialog shown on the widgets' thread.
  QPointer<QEventLoop> modalLoop;
  // The window a modal dialog was shown over: it takes the keyboard back when the dialog goes.
  QPointer<QWidget> returnTo;

 protected:
  void reject() override;
  void accept() override {}
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  QWidget* MakeItemWidget(const UIItemTemplate& item);
  // Makes widgets for items added to the record and deletes those of items removed.
  void SyncItems();
  void RefreshItem(int32_t itemId, QWidget* widget);
  // Runs a user action, then shows the record again.
  template <typename Fn>
  void Act(Fn action);
  void SendCommand(uint32_t message, uintptr_t wParam);

  UIWindow window_;
  int32_t templateId_ = 0;
  bool child_;
  bool refreshing_ = false;
  int32_t appliedFocus_ = 0;
  // The record's position last applied, so that a refresh moves the window only when it changed.
  std::optional<QPoint> appliedPosition_;
  std::vector<std::pair<int32_t, QWidget*>> items_;
};

// Pixel geometry of dialog units, from the dialog font.
QRect QtDialogUnits(int32_t x, int32_t y, int32_t width, int32_t height);
// A registered picture; a sketch is drawn at size (its own when empty).
QPixmap QtPicture(UIModule module, int32_t pictureId, QSize size = QSize());
// Moves a top-level widget so that its frame lies inside the available area of its screen; one
// larger than that area is made smaller when it may be, else shows its top-left part.
void QtKeepOnScreen(QWidget* widget);
