/*
 * Connects the dialog manager's C procedures to C++ objects. Each dialog or item records its
 * object as user data, and the static procedures look that object up and call its virtual
 * operations. Each procedure that reaches a dialog object is bracketed by Enter and Leave, which
 * keep a depth count, so a free asked for during a notification only happens when the outermost
 * call returns. Close runs DestroyProcedure at most once, and CloseAndFree, DestroyProc and Leave
 * together delete the object at most once. Destruction unhooks the procedures before the dialog is
 * destroyed, so the dialog manager cannot call into a freed object.
 */
#include "apps/viewer-plugin/adm_dialog_base.h"

namespace {

// Counted in the constructor and destructor of AdmDialogBase; equal counts mean every object made
// was freed.
int32_t gConstructed = 0;
int32_t gDestructed = 0;

}  // namespace

// ---- Item objects --------------------------------------------------------------------------

AdmItemObject::AdmItemObject(AdmItemRef item, AdmDialogBase* owner) : item_(item), owner_(owner) {
  // The object becomes the item's user data, which is how the static procedures below find it
  // again.
  gAdm.item->SetUserData(item_.ref, this);
  gAdm.item->SetNotifyProc(item_.ref, NotifyProc);
  gAdm.item->SetDestroyProc(item_.ref, DestroyProc);
}

AdmItemObject::~AdmItemObject() {
  // An empty item_ means DestroyProc already ran. A null item suite means the last suite holder
  // has released the suites, so no call can be made.
  if (!item_ || gAdm.item == nullptr) return;
  // The item may outlive the object: it must not call back into it.
  gAdm.item->SetNotifyProc(item_.ref, nullptr);
  gAdm.item->SetDestroyProc(item_.ref, nullptr);
  gAdm.item->SetUserData(item_.ref, nullptr);
}

void AdmItemObject::NotifyProc(AdmItem item, AdmNotifier notifier) {
  // With no object attached, the item gets the default handling.
  auto* object = static_cast<AdmItemObject*>(gAdm.item->GetUserData(item));
  if (object == nullptr) {
    gAdm.item->DefaultNotify(item, notifier);
    return;
  }
  // The owner is copied before Notify because Close, run inside Notify, resets okItem_ and can
  // delete this very item object; after Notify only the copied owner is used. The owner's depth
  // count makes a free asked for inside wait for Leave.
  AdmDialogBase* owner = object->owner_;
  owner->Enter();
  object->Notify(AdmNotifierRef{{notifier}});
  owner->Leave();
}

void AdmItemObject::DestroyProc(AdmItem item) {
  // The dialog manager destroys the item first: forget it.
  if (auto* object = static_cast<AdmItemObject*>(gAdm.item->GetUserData(item))) {
    // Clearing item_ keeps the destructor from unhooking an item that no longer exists.
    object->item_ = AdmItemRef{};
  }
}

void AdmUserItemObject::Notify(AdmNotifierRef notifier) {
  // A user change on the OK button runs HostOK first. When that answers false the default handling
  // is skipped, so the button's own action never happens and the dialog stays open. The base
  // Validate answers false, so a dialog class must override it for OK to go through.
  if (notifier.IsType(kAdmUserChanged) && !owner_->HostOK()) return;
  item_.DefaultNotify(notifier);
}

// ---- Dialog base ---------------------------------------------------------------------------

AdmDialogBase::AdmDialogBase() : focusBefore_(AdmFocusWindow()) {
  ++gConstructed;
  // suites_ is declared before context_, so the suites, and with them the gAdm.winHost that the
  // context reads, are already acquired here. Without them no context is made.
  if (suites_.Ok()) context_ = std::make_unique<AdmHostContext>();
}

// okItem_ goes first, while the item suite is still held; suites_, the first member, is destroyed
// last.
AdmDialogBase::~AdmDialogBase() {
  ++gDestructed;
  okItem_.reset();
  // dialog_ is cleared after a modal run and by DestroyProc, so this branch unhooks only a dialog
  // the object still refers to.
  if (dialog_ && gAdm.dialog != nullptr) {
    // The procedures go first, so that destroying the dialog calls nothing of this object.
    AdmDialog dialog = dialog_.ref;
    dialog_ = AdmDialogRef{};
    gAdm.dialog->SetNotifyProc(dialog, nullptr);
    gAdm.dialog->SetDrawProc(dialog, nullptr);
    gAdm.dialog->SetTrackProc(dialog, nullptr);
    gAdm.dialog->SetDestroyProc(dialog, nullptr);
    // A modal dialog is not destroyed here, because its run has already ended.
    if (!modal_) gAdm.dialog->Destroy(dialog);
  }
  // The context goes before the suites are released (member order).
  context_.reset();
  // kind_ starts at 3, so an object whose dialog was never initialised also hands the focus back;
  // AdmSetFocusWindow ignores a null window.
  if (kind_ == 3) AdmSetFocusWindow(focusBefore_);
}

int32_t AdmDialogBase::Constructed() { return gConstructed; }
int32_t AdmDialogBase::Destructed() { return gDestructed; }

// The dialog manager calls InitProc while making the dialog, and InitProc looks the object up by
// the dialog's user data. For the modal kind the call returns only after the run.
int32_t AdmDialogBase::Create(void* pluginRef, const char* name, int32_t resourceId, int32_t kind,
                              int32_t options) {
  // Without suites the answer is -1 for a modal run and 0 for anything else, each kind's own
  // failure value.
  if (!Ready()) return kind == kAdmModal ? -1 : 0;
  if (kind == kAdmModal) {
    modal_ = true;
    const int32_t result =
        gAdm.dialog->Modal(pluginRef, name, resourceId, kind, InitProc, this, options);
    dialog_ = AdmDialogRef{};  // the run is over and its dialog gone
    return result;
  }
  AdmDialog made = gAdm.dialog->Create(pluginRef, name, resourceId, kind, InitProc, this, options);
  // A failed make answers 0 and leaves no reference.
  if (made == nullptr) {
    dialog_ = AdmDialogRef{};
    return 0;
  }
  // Initialise may already have stored this dialog from InitProc; it is stored again here from
  // Create's result.
  dialog_ = AdmDialogRef{{made}};
  return 1;
}

AdmErr AdmDialogBase::InitProc(AdmDialog dialog) {
  auto* object = static_cast<AdmDialogBase*>(gAdm.dialog->GetUserData(dialog));
  // kAdmBadParameter when the dialog carries no object.
  if (object == nullptr) return kAdmBadParameter;
  // The bracket makes a CloseAndFree inside InitDialog wait until Initialise has returned.
  object->Enter();
  const int32_t err = object->Initialise(dialog);
  object->Leave();
  return err;
}

int32_t AdmDialogBase::Initialise(AdmDialog dialog) {
  dialog_ = AdmDialogRef{{dialog}};
  // The procedures are installed before InitDialog, so notifications during the subclass's set-up
  // already reach the object.
  gAdm.dialog->SetNotifyProc(dialog, NotifyProc);
  gAdm.dialog->SetDrawProc(dialog, DrawProc);
  gAdm.dialog->SetTrackProc(dialog, TrackProc);
  gAdm.dialog->SetDestroyProc(dialog, DestroyProc);
  // kind_ decides in the destructor whether the focus is given back.
  kind_ = WindowKindFromStyle(dialog_.Style());
  // Item 1 is taken as the OK button; a dialog without one gets no OK object.
  if (AdmItemRef ok = dialog_.Item(1)) okItem_ = std::make_unique<AdmUserItemObject>(ok, this);
  const AdmRect placement = StoredPlacement();
  // An all-zero placement means none was stored, and the resource's position stays. Example: {100,
  // 50, 400, 300} sets the whole bounds; {100, 50, 0, 0} has width -100, so the dialog only moves
  // to 100, 50.
  if (!placement.Empty()) {
    if (placement.Width() > 0 && placement.Height() > 0) {
      dialog_.SetBounds(placement);
    } else {
      dialog_.Move(placement.left, placement.top);
    }
  }
  const int32_t err = InitDialog();
  // Whatever the pointer showed over the page (the rectangle tool's cross, say) does not stay
  // over the dialog.
  AdmSetViewerCursor0();
  return err;
}

void AdmDialogBase::Leave() {
  // Only the outermost Leave frees. With nested procedures the depth drops from 2 to 1 and
  // returns; at 0 the delete happens if a free was asked for and none was done yet.
  if (--depth_ > 0 || !freePending_ || freed_) return;
  freed_ = true;
  delete this;
}

void AdmDialogBase::NotifyProc(AdmDialog dialog, AdmNotifier notifier) {
  // Same look-up and bracketing as the item procedure; with no object the dialog gets the default
  // handling.
  auto* object = static_cast<AdmDialogBase*>(gAdm.dialog->GetUserData(dialog));
  if (object == nullptr) {
    gAdm.dialog->DefaultNotify(dialog, notifier);
    return;
  }
  object->Enter();
  object->Notify(AdmNotifierRef{{notifier}});
  object->Leave();
}

void AdmDialogBase::DrawProc(AdmDialog dialog, void* drawer) {
  // Drawing and tracking use the default handling and never look the object up.
  gAdm.dialog->DefaultDraw(dialog, drawer);
}

AdmBool AdmDialogBase::TrackProc(AdmDialog dialog, void* tracker) {
  return gAdm.dialog->DefaultTrack(dialog, tracker);
}

void AdmDialogBase::DestroyProc(AdmDialog dialog) {
  auto* object = static_cast<AdmDialogBase*>(gAdm.dialog->GetUserData(dialog));
  if (object == nullptr) return;
  // The dialog manager is destroying the dialog: the object must not destroy it again.
  object->dialog_ = AdmDialogRef{};
  object->Enter();
  // Close runs the subclass's DestroyProcedure unless it already ran.
  object->Close();
  // Only a floating dialog's object is freed here, by the Leave that follows; a modal one stays
  // with the code that ran it.
  if (!object->modal_) object->freePending_ = true;
  object->Leave();
}

void AdmDialogBase::Notify(AdmNotifierRef notifier) {
  // The default handling runs first. A move or resize is then passed to StorePlacement, which the
  // next Initialise reads back through StoredPlacement.
  if (dialog_) gAdm.dialog->DefaultNotify(dialog_.ref, notifier.ref);
  if (notifier.IsType(kAdmWindowMoved) || notifier.IsType(kAdmBoundsChanged)) {
    if (dialog_) StorePlacement(dialog_.Bounds());
  }
}

void AdmDialogBase::Close() {
  // closed_ makes DestroyProcedure run once, whether Close comes from CloseAndFree, DestroyProc or
  // both.
  if (closed_) return;
  closed_ = true;
  DestroyProcedure();
  okItem_.reset();
}

void AdmDialogBase::CloseAndFree() {
  // freed_ stops a second free, for example a CloseAndFree after the destroy procedure has already
  // freed the object.
  if (freed_) return;
  Close();
  if (depth_ > 0) {
    freePending_ = true;  // inside a notification: freed once it has run
    return;
  }
  // The delete runs the destructor, which unhooks the procedures and then destroys a floating
  // dialog that still exists.
  freed_ = true;
  delete this;
}

void AdmDialogBase::Show(bool show) {
  // With no dialog there is nothing to show or hide.
  if (!dialog_) return;
  if (show) {
    dialog_.Show();
  } else {
    dialog_.Hide();
  }
}

bool AdmDialogBase::OK() {
  // Apply runs only after Validate agrees.
  if (!Validate()) return false;
  Apply();
  return true;
}

bool AdmDialogBase::HostOK() {
  // The host suite's answer is not checked: OK runs whether or not the suite was found.
  AdmHostSuiteCall();
  return OK();
}

int32_t AdmDialogBase::WindowKindFromStyle(int32_t style) {
  // Styles 2 to 5 and 7 give 2 (floating); any other style, 0 for example, gives 3.
  return (style >= 2 && style <= 5) || style == 7 ? 2 : 3;
}

uint32_t AdmDialogBase::WindowFlagsFromStyle(int32_t style) {
  // Styles grouped in one case share a flag value, and any style not listed gets the default.
  switch (style) {
    case 0:
    case 10:
      return 0x8A000000u;
    case 2:
    case 3:
      return 0x5A000000u;
    case 4:
    case 5:
      return 0xDA000000u;
    case 7:
      return 0x1A000000u;
    default:
      return 0x08000000u;
  }
}
