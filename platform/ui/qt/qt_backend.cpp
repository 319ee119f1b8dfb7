// The graphical back end. Widgets live on one thread (the application object's); every other
// thread only hands it work through queued calls. Item changes from any thread are coalesced:
// the windows marked changed are re-read once the widgets' thread gets to it. A thread that
// needs a dialog, a message box or a chooser shown waits serving its own queue, never inside
// a Qt call; the widgets' thread serves its queue from Qt's event loop.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/sys/thread.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_toplevel.h"
#include "platform/ui/qt/qt_widgets.h"
#include "platform/ui/qt/qt_window.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_modal.h"
#include "platform/ui/ui_queue.h"

namespace {

// One shown window. The token outlives the record: work queued for a window that has gone
// finds its token dead and does nothing.
struct WindowToken {
  UIWindow window = nullptr;
  bool alive = true;
  QPointer<QWidget> widget;  // a QtWindowWidget, or a QtTopLevelWidget
};

std::mutex gLock;
std::map<UIWindow, std::shared_ptr<WindowToken>> gTokens;
// Windows marked changed, with the items changed (0: the window itself, read it all again).
std::map<UIWindow, std::set<int32_t>> gDirty;
// Changes are shown at most this often: a person reads no faster, and a worker that sets texts
// for every page must not keep the widgets' thread busy repainting.
constexpr int kRefreshDelayMs = 30;
bool gRefreshQueued = false;
std::atomic<bool> gServeQueued{false};
uint32_t gWidgetThread = 0;
std::function<void(UIWindow, int32_t, QWidget*)> gShownHook;

bool OnWidgetThread() { return PlatformThreadCurrentId() == gWidgetThread; }

void OnWidgets(std::function<void()> work) {
  QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

std::shared_ptr<WindowToken> NewToken(UIWindow window) {
  auto token = std::make_shared<WindowToken>();
  token->window = window;
  std::lock_guard<std::mutex> lock(gLock);
  gTokens[window] = token;
  return token;
}

std::shared_ptr<WindowToken> TokenOf(UIWindow window) {
  std::lock_guard<std::mutex> lock(gLock);
  auto found = gTokens.find(window);
  return found != gTokens.end() ? found->second : nullptr;
}

bool Alive(const std::shared_ptr<WindowToken>& token) {
  std::lock_guard<std::mutex> lock(gLock);
  return token->alive;
}

// Gives the window its new widget, unless the window went while the widget was being made (its
// thread does not wait for the widgets' thread): then the widget is deleted, never shown, since
// nothing would ever delete it, and a widget left shown refuses the application's quit.
bool Adopt(const std::shared_ptr<WindowToken>& token, QWidget* widget) {
  {
    std::lock_guard<std::mutex> lock(gLock);
    if (token->alive) {
      token->widget = widget;
      return true;
    }
  }
  delete widget;
  return false;
}

// Marks the window gone and hands back its widget (to delete on the widgets' thread).
QPointer<QWidget> Retire(UIWindow window) {
  std::lock_guard<std::mutex> lock(gLock);
  auto found = gTokens.find(window);
  if (found == gTokens.end()) return nullptr;
  found->second->alive = false;
  QPointer<QWidget> widget = found->second->widget;
  gTokens.erase(found);
  gDirty.erase(window);
  return widget;
}

QWidget* WidgetOf(UIWindow window) {
  auto token = TokenOf(window);
  if (!token) return nullptr;
  std::lock_guard<std::mutex> lock(gLock);
  return token->widget.data();
}

void DeleteWidget(QPointer<QWidget> widget) {
  if (OnWidgetThread()) {
    delete widget.data();
  } else {
    OnWidgets([widget] { delete widget.data(); });
  }
}

void TellShown(UIWindow window, QWidget* widget) {
  if (!gShownHook) return;
  QPointer<QWidget> guard(widget);
  auto* dialog = dynamic_cast<QtWindowWidget*>(widget);
  const int32_t templateId = dialog != nullptr ? dialog->TemplateId() : 0;
  QTimer::singleShot(0, qApp, [guard, window, templateId] {
    if (guard && gShownHook) gShownHook(window, templateId, guard.data());
  });
}

// A modal window blocks its owner; one without an owner blocks every other window of the
// program, unless there is none: then it is the program's own main window (a dialog-based
// program's), which blocks nothing. Set before the window shows.
void MakeModal(QWidget* widget, QWidget* ownerWidget) {
  if (ownerWidget != nullptr) {
    widget->setWindowModality(Qt::WindowModal);
    return;
  }
  for (QWidget* other : QApplication::topLevelWidgets()) {
    if (other != widget && other->isVisible()) {
      widget->setWindowModality(Qt::ApplicationModal);
      return;
    }
  }
}

// Message boxes and choosers on the screen (widgets' thread only), so that the program's end
// can close them.
std::vector<QPointer<QDialog>> gShownBoxes;

void TrackBox(QDialog* box) {
  std::erase_if(gShownBoxes, [](const QPointer<QDialog>& shown) { return shown.isNull(); });
  gShownBoxes.emplace_back(box);
}

void CloseShownBoxes() {
  const auto boxes = gShownBoxes;
  for (const QPointer<QDialog>& box : boxes) {
    if (box) box->reject();
  }
}

// The window a modal one is shown over: its owner's window, else the window active now.
QPointer<QWidget> ReturnWindow(QWidget* ownerWidget) {
  if (ownerWidget != nullptr) return ownerWidget->window();
  return QApplication::activeWindow();
}

// A modal window has just closed (widgets' thread). Without a window manager that hands the
// focus on, the program is left without an active window and keys go nowhere until a click:
// the window it was shown over takes the keyboard again.
void GiveBackKeyboard(const QPointer<QWidget>& returnTo) {
  if (!returnTo || !returnTo->isVisible() || QApplication::activeWindow() != nullptr) return;
  returnTo->activateWindow();
}

// Runs a dialog modally on the widgets' thread; the window it was shown over then takes the
// keyboard back.
int ExecGivingBack(QDialog* dialog, QWidget* ownerWidget) {
  const QPointer<QWidget> returnTo = ReturnWindow(ownerWidget);
  const int result = dialog->exec();
  GiveBackKeyboard(returnTo);
  return result;
}

// Deletes a modal dialog's widget and gives the keyboard back, on the widgets' thread.
void CloseModal(QPointer<QWidget> widget) {
  if (!OnWidgetThread()) {
    OnWidgets([widget] { CloseModal(widget); });
    return;
  }
  auto* dialog = dynamic_cast<QtWindowWidget*>(widget.data());
  const QPointer<QWidget> returnTo = dialog != nullptr ? dialog->returnTo : nullptr;
  delete widget.data();
  GiveBackKeyboard(returnTo);
}

// Builds and shows the widget of a top-level window (on the widgets' thread).
QtWindowWidget* ShowTopLevel(const std::shared_ptr<WindowToken>& token, bool modal,
                             bool tell) {
  UIWindow window = token->window;
  QWidget* ownerWidget = WidgetOf(UIGetWindowOwner(window));
  // A modal dialog sits in its owner and blocks it; every other window only sits over its owner
  // and outlives it.
  auto* widget = new QtWindowWidget(window, modal ? ownerWidget : nullptr, false);
  if (modal) {
    MakeModal(widget, ownerWidget);
    widget->returnTo = ReturnWindow(ownerWidget);
  }
  if (!Adopt(token, widget)) return nullptr;
  widget->Refresh();
  widget->PlaceOver(ownerWidget);
  widget->show();
  widget->raise();
  widget->activateWindow();
  if (tell) TellShown(window, widget);
  return widget;
}

// A program's own top-level window (on the widgets' thread).
void ShowMainWindow(const std::shared_ptr<WindowToken>& token) {
  auto* widget = new QtTopLevelWidget(token->window);
  if (!Adopt(token, widget)) return;
  widget->Refresh();
  QtKeepOnScreen(widget);
  widget->show();
  widget->raise();
  widget->activateWindow();
  TellShown(token->window, widget);
}

void ShowChild(const std::shared_ptr<WindowToken>& token) {
  UIWindow window = token->window;
  auto* parent = dynamic_cast<QtWindowWidget*>(WidgetOf(UIGetWindowOwner(window)));
  QWidget* host = parent != nullptr ? parent->HostArea(UIGetHostItem(window)) : nullptr;
  if (host == nullptr) return;
  auto* widget = new QtWindowWidget(window, host, true);
  if (!Adopt(token, widget)) return;
  widget->Refresh();
}

void RefreshDirty() {
  std::vector<std::pair<std::shared_ptr<WindowToken>, std::set<int32_t>>> changes;
  {
    std::lock_guard<std::mutex> lock(gLock);
    gRefreshQueued = false;
    for (auto& [window, items] : gDirty) {
      auto found = gTokens.find(window);
      if (found != gTokens.end()) changes.emplace_back(found->second, std::move(items));
    }
    gDirty.clear();
  }
  for (const auto& [token, items] : changes) {
    QPointer<QWidget> shown;
    {
      std::lock_guard<std::mutex> lock(gLock);
      if (!token->alive) continue;
      shown = token->widget;
    }
    if (!shown) continue;
    if (auto* topLevel = dynamic_cast<QtTopLevelWidget*>(shown.data())) {
      topLevel->Refresh();
      continue;
    }
    auto* widget = dynamic_cast<QtWindowWidget*>(shown.data());
    if (widget == nullptr) continue;
    if (items.count(0) != 0) {
      widget->Refresh();
    } else {
      widget->RefreshItems(items);
    }
  }
}

void ServeWidgetThreadQueue() {
  gServeQueued = false;
  UIMessage message;
  while (UIPeekMessage(&message)) UIDispatchMessage(message);
}

// Runs work on the widgets' thread and waits for its result, serving the calling thread's
// queue meanwhile; on the widgets' thread it runs at once.
template <typename T>
T OnWidgetsAndWait(std::function<void(std::function<void(T)> done)> start, T fallback) {
  struct State {
    std::mutex lock;
    bool finished = false;
    T value;
  };
  auto state = std::make_shared<State>();
  state->value = fallback;
  auto done = [state](T value) {
    std::lock_guard<std::mutex> lock(state->lock);
    state->value = std::move(value);
    state->finished = true;
  };
  OnWidgets([start, done] { start(done); });
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(state->lock);
      if (state->finished) return state->value;
    }
    UIWaitMessage(20);
    UIMessage message;
    while (UIPeekMessage(&message)) UIDispatchMessage(message);
  }
}

int ButtonResult(QMessageBox::StandardButton button, uint32_t flags) {
  switch (button) {
    case QMessageBox::Ok: return kUIIdOk;
    case QMessageBox::Cancel: return kUIIdCancel;
    case QMessageBox::Yes: return kUIIdYes;
    case QMessageBox::No: return kUIIdNo;
    default: return (flags & 0xF) == kUIMbOk ? kUIIdOk : kUIIdCancel;
  }
}

QMessageBox* MakeMessageBox(UIWindow owner, const std::string& text, const std::string& caption,
                            uint32_t flags) {
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  switch (flags & 0xF) {
    case kUIMbOkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case kUIMbYesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case kUIMbYesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    default: break;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (flags & 0xF0) {
    case kUIMbIconHand: icon = QMessageBox::Critical; break;
    case kUIMbIconQuestion: icon = QMessageBox::Question; break;
    case kUIMbIconExclamation: icon = QMessageBox::Warning; break;
    case kUIMbIconInformation: icon = QMessageBox::Information; break;
    default: break;
  }
  auto* box = new QMessageBox(icon, QString::fromUtf8(caption.c_str()),
                              QString::fromUtf8(text.c_str()), buttons, WidgetOf(owner));
  box->setObjectName(QStringLiteral("message-box"));
  return box;
}

// Patterns match without regard to letter case: "*.pdf" lists "x.PDF" too.
QString CaseFreePattern(const std::string& pattern) {
  QString out;
  for (QChar c : QString::fromUtf8(pattern.c_str())) {
    if (c.isLetter()) {
      out += QStringLiteral("[%1%2]").arg(c.toLower()).arg(c.toUpper());
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> RunChooser(const UIFileDialog& request) {
  QFileDialog dialog(WidgetOf(request.owner), QString::fromUtf8(request.title.c_str()));
  dialog.setObjectName(QStringLiteral("file-chooser"));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile
                                  : (request.mustExist ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile));
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  QStringList filters;
  for (const auto& [description, pattern] : request.filters) {
    filters << QString::fromUtf8(description.c_str()) + QStringLiteral(" (") +
                   CaseFreePattern(pattern) + QStringLiteral(")");
  }
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = request.filterIndex >= 0 && request.filterIndex < filters.size()
                          ? request.filterIndex
                          : 0;
    dialog.selectNameFilter(filters[index]);
  }
  if (!request.defaultExtension.empty()) {
    dialog.setDefaultSuffix(QString::fromUtf8(request.defaultExtension.c_str()));
  }
  // Always set: left alone, Qt opens where any chooser of the process last was.
  if (!request.startFolder.empty()) {
    dialog.setDirectory(QString::fromUtf8(request.startFolder.c_str()));
  }
  if (!request.initialName.empty()) dialog.selectFile(QString::fromUtf8(request.initialName.c_str()));
  if (UIModalRunsEnded() != 0) return std::nullopt;
  TrackBox(&dialog);
  const int result = ExecGivingBack(&dialog, WidgetOf(request.owner));
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toUtf8().toStdString();
}

std::optional<std::string> RunFolderChooser(const UIFolderDialog& request) {
  QFileDialog dialog(WidgetOf(request.owner), QString::fromUtf8(request.title.c_str()));
  dialog.setObjectName(QStringLiteral("folder-chooser"));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (!request.startFolder.empty()) {
    dialog.setDirectory(QString::fromUtf8(request.startFolder.c_str()));
  }
  if (UIModalRunsEnded() != 0) return std::nullopt;
  TrackBox(&dialog);
  const int result = ExecGivingBack(&dialog, WidgetOf(request.owner));
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toUtf8().toStdString();
}

class QtBackend : public UIBackend {
 public:
  intptr_t RunModalDialog(UIWindow window, intptr_t param) override {
    auto token = NewToken(window);
    if (!OnWidgetThread()) {
      // Shown as modal as any other; this thread waits serving its own queue.
      OnWidgets([token] {
        if (Alive(token)) ShowTopLevel(token, true, true);
      });
      UIInitDialogWindow(window, param);
      MarkDirty(window);
      while (!UIIsDialogEnded(window)) {
        UIWaitMessage(20);
        UIMessage message;
        while (UIPeekMessage(&message)) UIDispatchMessage(message);
      }
      CloseModal(Retire(window));
      return UIDialogResult(window);
    }
    QtWindowWidget* widget = ShowTopLevel(token, true, false);
    QPointer<QtWindowWidget> guard(widget);
    UIInitDialogWindow(window, param);
    if (guard) {
      guard->Refresh();
      TellShown(window, guard.data());
    }
    if (!UIIsDialogEnded(window)) {
      QEventLoop loop;
      if (guard) guard->modalLoop = &loop;
      // The end of the dialog quits the loop; the timer only guards against a lost wake-up.
      QTimer check;
      QObject::connect(&check, &QTimer::timeout, &loop, [&loop, window] {
        if (UIIsDialogEnded(window)) loop.quit();
      });
      check.start(50);
      loop.exec();
    }
    CloseModal(Retire(window));
    return UIDialogResult(window);
  }

  bool CreateModelessDialog(UIWindow window, intptr_t param) override {
    auto token = NewToken(window);
    if (!OnWidgetThread()) {
      OnWidgets([token] {
        if (Alive(token)) ShowTopLevel(token, false, true);
      });
      UIInitDialogWindow(window, param);
      MarkDirty(window);
      return true;
    }
    QPointer<QtWindowWidget> widget = ShowTopLevel(token, false, false);
    UIInitDialogWindow(window, param);
    if (widget) {
      widget->Refresh();
      TellShown(window, widget.data());
    }
    return true;
  }

  bool CreateTopLevelWindow(UIWindow window) override {
    auto token = NewToken(window);
    if (OnWidgetThread()) {
      ShowMainWindow(token);
    } else {
      OnWidgets([token] {
        if (Alive(token)) ShowMainWindow(token);
      });
    }
    return true;
  }

  void ChildDialogCreated(UIWindow window) override {
    auto token = NewToken(window);
    if (OnWidgetThread()) {
      ShowChild(token);
    } else {
      OnWidgets([token] {
        if (Alive(token)) ShowChild(token);
      });
    }
  }

  void WindowDestroying(UIWindow window) override { DeleteWidget(Retire(window)); }

  void MessagesWaiting(uint32_t threadId) override {
    if (threadId != gWidgetThread || gServeQueued.exchange(true)) return;
    OnWidgets(ServeWidgetThreadQueue);
  }

  void ItemChanged(UIWindow window, int32_t itemId) override { MarkDirty(window, itemId); }
  // The widget set follows the record when the window is read again.
  void ItemAdded(UIWindow window, int32_t) override { MarkDirty(window); }
  void ItemRemoved(UIWindow window, int32_t) override { MarkDirty(window); }

  void DialogEnded(UIWindow window) override {
    OnWidgets([window] {
      auto token = TokenOf(window);
      if (!token) return;
      QPointer<QWidget> shown;
      {
        std::lock_guard<std::mutex> lock(gLock);
        shown = token->widget;
      }
      auto* widget = dynamic_cast<QtWindowWidget*>(shown.data());
      if (widget != nullptr && widget->modalLoop) widget->modalLoop->quit();
    });
  }

  int ShowMessageBox(UIWindow owner, const std::string& text, const std::string& caption,
                     uint32_t flags) override {
    if (OnWidgetThread()) {
      if (UIModalRunsEnded() != 0) return 0;
      std::unique_ptr<QMessageBox> box(MakeMessageBox(owner, text, caption, flags));
      TrackBox(box.get());
      ExecGivingBack(box.get(), WidgetOf(owner));
      return ButtonResult(static_cast<QMessageBox::StandardButton>(box->result()), flags);
    }
    return OnWidgetsAndWait<int>(
        [owner, text, caption, flags](std::function<void(int)> done) {
          if (UIModalRunsEnded() != 0) {
            done(0);
            return;
          }
          QMessageBox* box = MakeMessageBox(owner, text, caption, flags);
          MakeModal(box, box->parentWidget());
          box->setAttribute(Qt::WA_DeleteOnClose);
          TrackBox(box);
          const QPointer<QWidget> returnTo = ReturnWindow(box->parentWidget());
          QObject::connect(box, &QMessageBox::finished, box, [done, flags, returnTo](int result) {
            GiveBackKeyboard(returnTo);
            done(ButtonResult(static_cast<QMessageBox::StandardButton>(result), flags));
          });
          box->show();
        },
        0);
  }

  std::optional<std::string> ChooseFile(const UIFileDialog& request) override {
    if (OnWidgetThread()) return RunChooser(request);
    return OnWidgetsAndWait<std::optional<std::string>>(
        [request](std::function<void(std::optional<std::string>)> done) { done(RunChooser(request)); },
        std::nullopt);
  }

  std::optional<std::string> ChooseFolder(const UIFolderDialog& request) override {
    if (OnWidgetThread()) return RunFolderChooser(request);
    return OnWidgetsAndWait<std::optional<std::string>>(
        [request](std::function<void(std::optional<std::string>)> done) {
          done(RunFolderChooser(request));
        },
        std::nullopt);
  }

  void EndModalRuns() override { OnWidgets(CloseShownBoxes); }

  void Beep(uint32_t, uint32_t) override {
    if (OnWidgetThread()) QApplication::beep();
  }

  void WaitServing(const std::function<bool()>& done, uint32_t timeoutMs) override {
    if (!OnWidgetThread()) {
      UIBackend::WaitServing(done, timeoutMs);
      return;
    }
    QEventLoop loop;
    QTimer check;
    QElapsedTimer elapsed;
    elapsed.start();
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
      if (done() || (timeoutMs != kPlatformWaitForever && elapsed.elapsed() >= timeoutMs)) {
        loop.quit();
      }
    });
    if (done()) return;
    check.start(20);
    loop.exec();
  }

 private:
  static void MarkDirty(UIWindow window, int32_t itemId = 0) {
    bool queue = false;
    {
      std::lock_guard<std::mutex> lock(gLock);
      gDirty[window].insert(itemId);
      if (!gRefreshQueued) {
        gRefreshQueued = true;
        queue = true;
      }
    }
    if (queue) OnWidgets([] { QTimer::singleShot(kRefreshDelayMs, qApp, RefreshDirty); });
  }
};

}  // namespace

std::shared_ptr<UIBackend> UIMakeQtBackend() {
  gWidgetThread = PlatformThreadCurrentId();
  UIQueueTouch();
  return std::make_shared<QtBackend>();
}

QWidget* UIQtWindowWidget(UIWindow window) { return WidgetOf(window); }

QWidget* UIQtItemWidget(UIWindow window, int32_t itemId) {
  auto* widget = dynamic_cast<QtWindowWidget*>(WidgetOf(window));
  return widget != nullptr ? widget->Item(itemId) : nullptr;
}

QRect UIQtDialogUnitsToPixels(int32_t x, int32_t y, int32_t width, int32_t height) {
  return QtDialogUnits(x, y, width, height);
}

void UIQtSetShownHook(std::function<void(UIWindow, int32_t, QWidget*)> hook) {
  gShownHook = std::move(hook);
}

bool UIQtRefreshPending() {
  std::lock_guard<std::mutex> lock(gLock);
  return gRefreshQueued;
}

int UIQtRunBeside(const char* programName, const std::function<int()>& body) {
  // Qt reads only the program's name: the program's own switches are not Qt's to take.
  int argc = 1;
  char name[256] = {};
  std::snprintf(name, sizeof name, "%s", programName);
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  UISetBackend(UIMakeQtBackend());
  int result = 0;
  std::thread program([&] {
    result = body();
    // exit, not quit: quit asks every window to close, and one that refuses (its procedure
    // decides) would keep a program whose work is done waiting for ever.
    QMetaObject::invokeMethod(qApp, [] { QApplication::exit(0); }, Qt::QueuedConnection);
  });
  QApplication::exec();
  program.join();
  // Work the program's thread queued last (its window's widget going) is done before the end.
  QCoreApplication::sendPostedEvents();
  UISetBackend(nullptr);
  return result;
}

int UIQtRun(int argc, char** argv, const std::function<int()>& body) {
  QApplication application(argc, argv);
  UISetBackend(UIMakeQtBackend());
  int result = 0;
  QTimer::singleShot(0, &application, [&] {
    result = body();
    QApplication::exit(0);
  });
  QApplication::exec();
  UISetBackend(nullptr);
  return result;
}
