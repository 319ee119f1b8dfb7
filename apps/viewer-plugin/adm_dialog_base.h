// The base of the plug-in's dialogs: owns one dialog of the viewer's dialog manager and turns its
// procedures into virtual operations; an item object for the OK button.
//
// Lifetime: a modal dialog's object belongs to the code that ran it. A floating dialog's object
// is freed once, either by CloseAndFree (its owner closes it) or by the dialog manager's destroy
// procedure; asked for inside one of the dialog's notifications, the free waits until that
// notification has run.
#pragma once

#include <cstdint>
#include <memory>

#include "apps/viewer-plugin/adm_wrappers.h"

class AdmDialogBase;

// An item's procedures with the object as its user data.
class AdmItemObject {
 public:
  AdmItemObject(AdmItemRef item, AdmDialogBase* owner);
  virtual ~AdmItemObject();
  AdmItemObject(const AdmItemObject&) = delete;
  AdmItemObject& operator=(const AdmItemObject&) = delete;
  AdmItemRef Item() const { return item_; }
  virtual void Notify(AdmNotifierRef notifier) { item_.DefaultNotify(notifier); }

 protected:
  AdmItemRef item_;
  AdmDialogBase* owner_;

 private:
  static void NotifyProc(AdmItem item, AdmNotifier notifier);
  static void DestroyProc(AdmItem item);
};

// The OK button: the dialog's OK runs first; when it answers false the dialog stays open.
class AdmUserItemObject : public AdmItemObject {
 public:
  using AdmItemObject::AdmItemObject;
  void Notify(AdmNotifierRef notifier) override;
};

class AdmDialogBase {
 public:
  AdmDialogBase();
  virtual ~AdmDialogBase();
  AdmDialogBase(const AdmDialogBase&) = delete;
  AdmDialogBase& operator=(const AdmDialogBase&) = delete;

  // False when the viewer has no dialog manager or a suite is missing: make no dialog then.
  bool Ready() const { return suites_.Ok(); }
  // A modal run (kind kAdmModal) answers the dialog's result (-1 when it could not be shown); a
  // floating dialog (kAdmFloating) answers 1 when made, 0 otherwise.
  int32_t Create(void* pluginRef, const char* name, int32_t resourceId, int32_t kind,
                 int32_t options);
  AdmDialogRef Dialog() const { return dialog_; }
  AdmHostContext* Context() const { return context_.get(); }
  // 2 for a floating window, 3 for any other (the modal one among them).
  int32_t WindowKind() const { return kind_; }

  // Closes a floating dialog and frees the object, exactly once.
  void CloseAndFree();

  virtual void Notify(AdmNotifierRef notifier);
  virtual void Close();
  virtual void Show(bool show);
  virtual void Hide() { Show(false); }
  virtual bool OK();
  virtual bool Validate() { return false; }
  virtual void Apply() {}
  virtual AdmRect StoredPlacement() { return {}; }
  virtual void StorePlacement(const AdmRect&) {}
  // The "ADM Host Suite" call, then OK.
  bool HostOK();

  // Window kind and viewer window flags of a dialog style.
  static int32_t WindowKindFromStyle(int32_t style);
  static uint32_t WindowFlagsFromStyle(int32_t style);

  // Objects made and freed in this module (tests check that every one is freed once).
  static int32_t Constructed();
  static int32_t Destructed();

 protected:
  virtual int32_t InitDialog() = 0;
  virtual void DestroyProcedure() = 0;

 private:
  friend class AdmItemObject;
  int32_t Initialise(AdmDialog dialog);
  void Enter() { ++depth_; }
  // After a procedure of the dialog: frees the object when that was asked for inside.
  void Leave();

  static AdmErr InitProc(AdmDialog dialog);
  static void NotifyProc(AdmDialog dialog, AdmNotifier notifier);
  static void DrawProc(AdmDialog dialog, void* drawer);
  static AdmBool TrackProc(AdmDialog dialog, void* tracker);
  static void DestroyProc(AdmDialog dialog);

  AdmSuiteHolder suites_;
  std::unique_ptr<AdmHostContext> context_;
  AdmDialogRef dialog_;
  bool modal_ = false;
  int32_t kind_ = 3;
  std::unique_ptr<AdmUserItemObject> okItem_;
  // The window that had the focus when the object was made; it gets it back for kind 3.
  void* focusBefore_ = nullptr;
  int depth_ = 0;
  bool closed_ = false;
  bool freePending_ = false;
  bool freed_ = false;
};
