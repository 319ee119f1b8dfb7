/*
 * Implements the event connection point. Advise registers a sink's event interface in the global
 * interface table and keeps only the returned cookie, Unadvise revokes it, and EnumConnections
 * fetches each registered interface back for an enumerator. Cookies sit in single_ while there is
 * one slot and in a heap array after growth, with 0 marking a free slot. lock_ guards the cookie
 * list, while table_ is set once in the constructor. References go to the owner.
 */
#include "apps/com/git_connection_point.h"

#include <atomic>
#include <cstring>
#include <new>

#include "apps/com/quorvex_interface.h"

namespace {
// Shared by all instances; the growth it fails resets it, so only one growth fails.
std::atomic<bool> gFailNextGrowth{false};
}

void GitConnectionPoint::FailNextGrowth() { gFailNextGrowth.store(true); }

GitConnectionPoint::GitConnectionPoint(IUnknown* owner) : owner_(owner) {
  // Without a table, Advise, Unadvise and EnumConnections return E_UNEXPECTED.
  if (Failed(ComGetGlobalInterfaceTable(&table_))) table_ = nullptr;
}

GitConnectionPoint::~GitConnectionPoint() {
  uint32_t* slots = Slots();
  for (uint32_t i = 0; i < slotCount_; ++i) {
    // Cookies still held are revoked, and free slots (0) are skipped.
    if (slots[i] != 0 && table_ != nullptr) table_->RevokeInterfaceFromGlobal(slots[i]);
  }
  delete[] slots_;
  if (table_ != nullptr) table_->Release();
}

HRESULT GitConnectionPoint::QueryInterface(const IID& iid, void** object) {
  if (!(iid == IID_IConnectionPoint) && !(iid == IID_IUnknown)) {
    if (object != nullptr) *object = nullptr;
    return E_NOINTERFACE;
  }
  if (object == nullptr) return E_POINTER;
  AddRef();
  *object = static_cast<IConnectionPoint*>(this);
  return S_OK;
}

ULONG GitConnectionPoint::AddRef() { return owner_->AddRef(); }
ULONG GitConnectionPoint::Release() { return owner_->Release(); }

HRESULT GitConnectionPoint::GetConnectionInterface(IID* iid) {
  if (iid == nullptr) return E_POINTER;
  *iid = DIID__IVORNQuorvexEvents;
  return S_OK;
}

HRESULT GitConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (container == nullptr) return E_POINTER;
  return owner_->QueryInterface(IID_IConnectionPointContainer,
                                reinterpret_cast<void**>(container));
}

bool GitConnectionPoint::AddCookie(uint32_t cookie) {
  // The first cookie needs no allocation.
  if (slotCount_ == 0) {
    single_ = cookie;
    slotCount_ = 1;
    return true;
  }
  uint32_t* slots = Slots();
  for (uint32_t i = 0; i < slotCount_; ++i) {
    if (slots[i] == 0) {
      slots[i] = cookie;
      return true;
    }
  }
  // One slot jumps to 4, then doubles to 8, 16 and so on. The wrap test catches doubling 2^31 to
  // 0. From one slot, single_ is copied to bigger[0] and the new cookie goes to index 1.
  const uint32_t grown = slotCount_ == 1 ? 4 : slotCount_ * 2;
  if (gFailNextGrowth.exchange(false) || grown < slotCount_) return false;
  auto* bigger = new (std::nothrow) uint32_t[grown];
  if (bigger == nullptr) return false;
  std::memset(bigger, 0, sizeof(uint32_t) * grown);
  std::memcpy(bigger, slots, sizeof(uint32_t) * slotCount_);
  bigger[slotCount_] = cookie;
  delete[] slots_;
  slots_ = bigger;
  single_ = 0;
  slotCount_ = grown;
  return true;
}

bool GitConnectionPoint::RemoveCookie(uint32_t cookie) {
  // 0 marks a free slot, so it can never match a held cookie.
  if (cookie == 0) return false;
  uint32_t* slots = Slots();
  for (uint32_t i = 0; i < slotCount_; ++i) {
    if (slots[i] == cookie) {
      slots[i] = 0;
      // A single slot returns to 0 so the next AddCookie reuses single_ directly. A grown array
      // keeps its size with a hole.
      if (slotCount_ == 1) slotCount_ = 0;
      return true;
    }
  }
  return false;
}

HRESULT GitConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie) {
  if (sink == nullptr || cookie == nullptr) return E_POINTER;
  *cookie = 0;
  if (table_ == nullptr) return E_UNEXPECTED;
  IUnknown* events = nullptr;
  HRESULT hr = sink->QueryInterface(DIID__IVORNQuorvexEvents, reinterpret_cast<void**>(&events));
  // A sink lacking the event interface gets the connection-point error rather than E_NOINTERFACE.
  if (hr == E_NOINTERFACE) return CONNECT_E_CANNOTCONNECT;
  if (Failed(hr)) return hr;
  if (events == nullptr) return CONNECT_E_CANNOTCONNECT;
  {
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t made = 0;
    hr = table_->RegisterInterfaceInGlobal(events, DIID__IVORNQuorvexEvents, &made);
    if (Succeeded(hr)) {
      if (AddCookie(made)) {
        *cookie = made;
      } else {
        // The registration just made is undone, so no table entry outlives its cookie, and *cookie
        // stays 0.
        table_->RevokeInterfaceFromGlobal(made);
        hr = CONNECT_E_ADVISELIMIT;
      }
    }
  }
  events->Release();
  return hr;
}

HRESULT GitConnectionPoint::Unadvise(uint32_t cookie) {
  if (table_ == nullptr) return E_UNEXPECTED;
  bool removed = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    removed = RemoveCookie(cookie);
  }
  // Revocation runs outside the lock. An unknown cookie, or 0, gives CONNECT_E_NOCONNECTION.
  if (!removed) return CONNECT_E_NOCONNECTION;
  return table_->RevokeInterfaceFromGlobal(cookie);
}

HRESULT GitConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (connections == nullptr) return E_POINTER;
  *connections = nullptr;
  if (table_ == nullptr) return E_UNEXPECTED;
  ConnectionEnumerator* enumerator = ComNewConnectionEnumerator();
  if (enumerator == nullptr) return E_OUTOFMEMORY;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // At least one record is allocated. Only cookies that the table still resolves fill records,
    // so filled can be below slotCount_.
    auto* records = new (std::nothrow) CONNECTDATA[slotCount_ > 0 ? slotCount_ : 1];
    if (records == nullptr) {
      ComDestroyConnectionEnumerator(enumerator);
      return E_OUTOFMEMORY;
    }
    uint32_t filled = 0;
    uint32_t* slots = Slots();
    for (uint32_t i = 0; i < slotCount_; ++i) {
      if (slots[i] == 0) continue;
      IUnknown* sink = nullptr;
      if (Succeeded(table_->GetInterfaceFromGlobal(slots[i], DIID__IVORNQuorvexEvents,
                                                   reinterpret_cast<void**>(&sink)))) {
        records[filled].pUnk = sink;
        records[filled].dwCookie = slots[i];
        ++filled;
      }
    }
    ComConnectionEnumeratorInit(enumerator, records, filled);
  }
  const HRESULT hr = ComConnectionEnumeratorInterface(enumerator)->QueryInterface(
      IID_IEnumConnections, reinterpret_cast<void**>(connections));
  // If the enumerator cannot hand out IEnumConnections, it is destroyed here and *connections
  // stays null.
  if (Failed(hr)) ComDestroyConnectionEnumerator(enumerator);
  return hr;
}
