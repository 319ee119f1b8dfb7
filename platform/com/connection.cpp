// The global interface table and the enumerators of the connection points.
#include "platform/com/connection.h"

#include <map>
#include <new>

namespace {

// One table per module copy, mapping cookies to registered objects. Each entry holds one reference
// on its object, taken at registration and dropped at revocation.
class GlobalInterfaceTable final : public IGlobalInterfaceTable {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // Only IUnknown and IGlobalInterfaceTable are answered, with no AddRef, since this object
    // keeps no count.
    if (!(iid == IID_IUnknown) && !(iid == IID_IGlobalInterfaceTable)) return E_NOINTERFACE;
    *object = static_cast<IGlobalInterfaceTable*>(this);
    return S_OK;
  }
  // The table lives as long as the process (or the module holding this copy).
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  HRESULT RegisterInterfaceInGlobal(IUnknown* object, const IID& iid, uint32_t* cookie) override {
    if (cookie == nullptr) return E_INVALIDARG;
    *cookie = 0;
    // cookie is zeroed before the object check, so a failed call never leaves a stale value
    // behind.
    if (object == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t next = nextCookie_;
    if (next == 0) return E_OUTOFMEMORY;  // every cookie given once: none is reused
    try {
      // The entry is inserted before AddRef, so a failed insert has nothing to undo.
      entries_.emplace(next, Entry{object, iid});
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    object->AddRef();
    // After the largest uint32_t, next + 1 wraps to 0, which the check above then turns into
    // E_OUTOFMEMORY for every later registration.
    nextCookie_ = next + 1;
    *cookie = next;
    return S_OK;
  }

  HRESULT RevokeInterfaceFromGlobal(uint32_t cookie) override {
    IUnknown* object = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      // An unknown or already revoked cookie gives E_INVALIDARG. The entry is erased under the
      // lock, so a second revoke of the same cookie fails.
      auto found = entries_.find(cookie);
      if (found == entries_.end()) return E_INVALIDARG;
      object = found->second.object;
      entries_.erase(found);
    }
    object->Release();  // outside the lock: a release may call back
    return S_OK;
  }

  HRESULT GetInterfaceFromGlobal(uint32_t cookie, const IID& iid, void** object) override {
    if (object == nullptr) return E_INVALIDARG;
    *object = nullptr;
    IUnknown* held = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto found = entries_.find(cookie);
      if (found == entries_.end()) return E_INVALIDARG;
      held = found->second.object;
      // The reference is taken under the lock so that a concurrent revoke cannot free the object
      // before QueryInterface runs. It is dropped afterwards.
      held->AddRef();
    }
    const HRESULT hr = held->QueryInterface(iid, object);
    held->Release();
    return hr;
  }

 private:
  struct Entry {
    IUnknown* object;
    IID iid;
  };
  std::mutex lock_;
  std::map<uint32_t, Entry> entries_;
  uint32_t nextCookie_ = 1;
};

// The test hook's flag, set by ComGlobalInterfaceTableFailNext and consumed by the next table
// request.
std::atomic<bool> gTableFailNext{false};

}  // namespace

void ComGlobalInterfaceTableFailNext() { gTableFailNext.store(true); }

HRESULT ComGetGlobalInterfaceTable(IGlobalInterfaceTable** table) {
  if (table == nullptr) return E_POINTER;
  *table = nullptr;
  // exchange clears the flag in the same step that reads it, so one set fails only the next
  // request.
  if (gTableFailNext.exchange(false)) return E_OUTOFMEMORY;
  // An object of the module, not of the heap: a server's copy goes when the server is unloaded.
  static GlobalInterfaceTable instance;
  *table = &instance;
  return S_OK;
}

// Owns items_ (allocated with new[]) and one reference on each record's pUnk. The destructor
// releases these along with the module lock that the constructor took.
class ConnectionEnumerator final : public IEnumConnections {
 public:
  ConnectionEnumerator() { ComModuleLock(); }

  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown) && !(iid == IID_IEnumConnections)) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IEnumConnections*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Next(uint32_t count, CONNECTDATA* items, uint32_t* fetched) override {
    // A single item may be requested with fetched null. Requesting more than one needs fetched, to
    // report how many came back.
    if (items == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t got = 0;
    // Each record handed out carries a new reference on pUnk. The call returns S_FALSE when fewer
    // than count remain: with 3 records and the cursor at 2, Next(2) yields 1.
    while (got < count && at_ < count_) {
      items[got] = items_[at_++];
      items[got].pUnk->AddRef();
      ++got;
    }
    if (fetched != nullptr) *fetched = got;
    return got == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(uint32_t count) override {
    std::lock_guard<std::mutex> hold(lock_);
    // The cursor moves at most to the end: with count_ 5 and at_ 3, Skip(4) moves to 5 and returns
    // S_FALSE.
    const uint32_t left = count_ - at_;
    at_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    std::lock_guard<std::mutex> hold(lock_);
    at_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumConnections** copy) override {
    if (copy == nullptr) return E_POINTER;
    *copy = nullptr;
    auto* twin = new (std::nothrow) ConnectionEnumerator();
    if (twin == nullptr) return E_OUTOFMEMORY;
    std::lock_guard<std::mutex> hold(lock_);
    // At least one element is allocated, so new[] never gets zero. The twin owns a fresh array
    // with its own reference on each pUnk, and starts at this enumerator's cursor.
    auto* items = new (std::nothrow) CONNECTDATA[count_ > 0 ? count_ : 1];
    if (items == nullptr) {
      twin->Release();
      return E_OUTOFMEMORY;
    }
    for (uint32_t i = 0; i < count_; ++i) {
      items[i] = items_[i];
      items[i].pUnk->AddRef();
    }
    twin->Init(items, count_);
    twin->at_ = at_;
    *copy = twin;
    return S_OK;
  }

  void Init(CONNECTDATA* items, uint32_t count) {
    items_ = items;
    count_ = count;
  }

 private:
  // The destructor is private, so deletion goes only through Release or the friend
  // ComDestroyConnectionEnumerator.
  ~ConnectionEnumerator() {
    for (uint32_t i = 0; i < count_; ++i) items_[i].pUnk->Release();
    delete[] items_;
    ComModuleUnlock();
  }
  friend void ComDestroyConnectionEnumerator(ConnectionEnumerator* enumerator);

  std::atomic<ULONG> refs_{0};
  std::mutex lock_;
  CONNECTDATA* items_ = nullptr;
  uint32_t count_ = 0;
  uint32_t at_ = 0;
};

ConnectionEnumerator* ComNewConnectionEnumerator() {
  return new (std::nothrow) ConnectionEnumerator();
}

void ComConnectionEnumeratorInit(ConnectionEnumerator* enumerator, CONNECTDATA* items,
                                 uint32_t count) {
  enumerator->Init(items, count);
}

IEnumConnections* ComConnectionEnumeratorInterface(ConnectionEnumerator* enumerator) {
  return enumerator;
}

// Deletes the enumerator directly, whatever refs_ holds.
void ComDestroyConnectionEnumerator(ConnectionEnumerator* enumerator) { delete enumerator; }

namespace {

// Holds its own copy of the point list, with one reference per point and the module lock, for its
// whole life.
class ConnectionPointEnumerator final : public IEnumConnectionPoints {
 public:
  explicit ConnectionPointEnumerator(std::vector<IConnectionPoint*> points)
      : points_(std::move(points)) {
    ComModuleLock();
    for (IConnectionPoint* p : points_) p->AddRef();
  }

  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown) && !(iid == IID_IEnumConnectionPoints)) return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IEnumConnectionPoints*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Next(uint32_t count, IConnectionPoint** items, uint32_t* fetched) override {
    if (items == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t got = 0;
    while (got < count && at_ < points_.size()) {
      items[got] = points_[at_++];
      items[got]->AddRef();
      ++got;
    }
    if (fetched != nullptr) *fetched = got;
    return got == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(uint32_t count) override {
    std::lock_guard<std::mutex> hold(lock_);
    // count is clamped to the points left after the cursor: with 2 points and the cursor at 1,
    // Skip(3) moves to 2 and returns S_FALSE.
    const size_t left = points_.size() - at_;
    at_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    std::lock_guard<std::mutex> hold(lock_);
    at_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumConnectionPoints** copy) override {
    if (copy == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    // The twin is built from the same points, taking its own references, and starts at this
    // cursor. *copy is written before the null check, so it is null on failure.
    auto* twin = new (std::nothrow) ConnectionPointEnumerator(points_);
    *copy = twin;
    if (twin == nullptr) return E_OUTOFMEMORY;
    twin->at_ = at_;
    // refs_ starts at 0, so this AddRef gives the caller the single reference.
    twin->AddRef();
    return S_OK;
  }

 private:
  ~ConnectionPointEnumerator() {
    for (IConnectionPoint* p : points_) p->Release();
    ComModuleUnlock();
  }
  std::atomic<ULONG> refs_{0};
  std::mutex lock_;
  std::vector<IConnectionPoint*> points_;
  size_t at_ = 0;
};

}  // namespace

IEnumConnectionPoints* ComNewConnectionPointEnumerator(IConnectionPoint* const* points,
                                                       uint32_t count) {
  try {
    // If the vector copy or the allocation throws, null is returned. The AddRef hands the caller
    // the single reference.
    auto* made = new ConnectionPointEnumerator(std::vector<IConnectionPoint*>(points, points + count));
    made->AddRef();
    return made;
  } catch (...) {
    return nullptr;
  }
}
