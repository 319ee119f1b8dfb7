// The connection point of the event interface: it keeps no sink pointers, only the cookies of
// the sinks registered in the global interface table, so a sink can be fetched on any thread.
#pragma once

#include <mutex>

#include "platform/com/connection.h"

class GitConnectionPoint final : public IConnectionPoint {
 public:
  // owner answers GetConnectionPointContainer and carries this point's references.
  explicit GitConnectionPoint(IUnknown* owner);
  ~GitConnectionPoint();
  GitConnectionPoint(const GitConnectionPoint&) = delete;
  GitConnectionPoint& operator=(const GitConnectionPoint&) = delete;

  HRESULT QueryInterface(const IID& iid, void** object) override;
  // Forwarded to the owner, so a kept connection point keeps its object (and itself) alive.
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
  HRESULT Unadvise(uint32_t cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;

  // Test hook: the next growth of the cookie list fails as when memory runs out.
  static void FailNextGrowth();

 private:
  // The first free slot takes cookie; false when the list cannot grow.
  bool AddCookie(uint32_t cookie);
  bool RemoveCookie(uint32_t cookie);
  uint32_t* Slots() { return slotCount_ == 1 ? &single_ : slots_; }

  IUnknown* owner_;
  // One subscriber: its cookie in single_ (slotCount_ 1); more: an array of 4, doubled when full.
  uint32_t* slots_ = nullptr;
  uint32_t single_ = 0;
  uint32_t slotCount_ = 0;
  IGlobalInterfaceTable* table_ = nullptr;
  std::mutex lock_;
};
