// When the file layer's waits on pipes end: a thread's own cancel flag, or every wait at once.
#include <atomic>

#include "pdflib/file/pf.h"

namespace {

thread_local const std::atomic<int32_t>* tCancel = nullptr;
std::atomic<bool> gAllWaitsStopped{false};

}  // namespace

PFStopScope::PFStopScope(const std::atomic<int32_t>* cancel) : saved_(tCancel) {
  tCancel = cancel;
}

PFStopScope::~PFStopScope() { tCancel = saved_; }

void PFStopAllWaits(bool stop) { gAllWaitsStopped.store(stop); }

bool PFWaitIsStopped() {
  return gAllWaitsStopped.load() || (tCancel != nullptr && tCancel->load() != 0);
}
