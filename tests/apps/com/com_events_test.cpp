// The event connection point: sinks registered in the global interface table, enumerated on
// another thread in slot order, slots reused, and nothing fired by a split.
#include <mutex>
#include <thread>

#include "apps/com/quorvex_object.h"
#include "tests/apps/com/com_client_fixture.h"

namespace com_events_test {

using comtest::Bstr;
using Events = comtest::ComClientTest;

// A sink that records the AfterFinish calls it gets, in a log shared by the sinks.
class Sink final : public IDispatch {
 public:
  // log and lock are borrowed from the test and shared by every sink; the sink keeps only pointers
  // to them.
  Sink(int id, bool hasEvents, std::vector<std::pair<int, int32_t>>* log, std::mutex* lock)
      : id_(id), hasEvents_(hasEvents), log_(log), lock_(lock) {}
  // The event interface is answered only when hasEvents is set, which makes the plain sink one
  // that Advise must refuse. Every match hands out the same IDispatch pointer and takes a
  // reference.
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch ||
        (hasEvents_ && iid == DIID__IVORNQuorvexEvents)) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  // Nothing is deleted, because the sinks live on the test's stack. refs_ starts at 1, so Count()
  // back at 1 means every reference the server took was returned.
  ULONG Release() override { return --refs_; }  // owned by the test
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t, LCID, void**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, const char16_t* const*, uint32_t, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID member, const IID&, LCID, uint16_t, DISPPARAMS* params, VARIANT*,
                 EXCEPINFO*, uint32_t*) override {
    // Only AfterFinish with exactly one argument is recorded; anything else leaves the log
    // untouched.
    if (member != kDispAfterFinish || params == nullptr || params->cArgs != 1) {
      return DISP_E_MEMBERNOTFOUND;
    }
    // The lock guards the log that all sinks append to.
    std::lock_guard<std::mutex> hold(*lock_);
    // lVal is read without checking vt; the test always passes VT_I4.
    log_->push_back({id_, params->rgvarg[0].lVal});
    return S_OK;
  }
  ULONG Count() const { return refs_.load(); }

 private:
  int id_;
  bool hasEvents_;
  std::vector<std::pair<int, int32_t>>* log_;
  std::mutex* lock_;
  std::atomic<ULONG> refs_{1};
};

// Besides fetching the event point, this checks that the container refuses a plain IDispatch
// point. The container is released, and the point is returned with its reference owned by the
// caller.
IConnectionPoint* EventPoint(IUnknown* object) {
  IConnectionPointContainer* container = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_IConnectionPointContainer,
                                   reinterpret_cast<void**>(&container)),
            S_OK);
  IConnectionPoint* point = nullptr;
  EXPECT_EQ(container->FindConnectionPoint(DIID__IVORNQuorvexEvents, &point), S_OK);
  IConnectionPoint* none = nullptr;
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &none), CONNECT_E_NOCONNECTION);
  container->Release();
  return point;
}

// The connections, enumerated on a thread of their own.
std::vector<CONNECTDATA> EnumerateOnAnotherThread(IConnectionPoint* point) {
  std::vector<CONNECTDATA> got;
  // Running on a new thread covers enumeration from a thread other than the one that called
  // Advise.
  std::thread other([&] {
    IEnumConnections* connections = nullptr;
    // Inside the lambda, ASSERT only ends the thread body. got then stays empty and the caller's
    // size check fails.
    ASSERT_EQ(point->EnumConnections(&connections), S_OK);
    CONNECTDATA item;
    uint32_t fetched = 0;
    while (connections->Next(1, &item, &fetched) == S_OK) got.push_back(item);
    connections->Release();
  });
  // The thread is joined before returning because got is captured by reference.
  other.join();
  return got;
}

TEST_F(Events, SinksAreKeptInSlotOrderAndNeverCalledByASplit) {
  std::vector<std::pair<int, int32_t>> log;
  std::mutex lock;
  Sink a(1, true, &log, &lock), b(2, true, &log, &lock), c(3, true, &log, &lock);
  Sink plain(4, false, &log, &lock);
  IConnectionPoint* point = EventPoint(object_);
  ASSERT_NE(point, nullptr);
  IID iid;
  ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, DIID__IVORNQuorvexEvents);

  // cp starts at 77 so that the test can see a refused Advise reset the cookie to 0.
  uint32_t ca = 0, cb = 0, cc = 0, cp = 77;
  ASSERT_EQ(point->Advise(&a, &ca), S_OK);
  ASSERT_EQ(point->Advise(&b, &cb), S_OK);
  ASSERT_EQ(point->Advise(&c, &cc), S_OK);
  // plain lacks the event interface, so Advise refuses it. Its Count staying at 1 shows no
  // reference was kept.
  EXPECT_EQ(point->Advise(&plain, &cp), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cp, 0u);
  EXPECT_EQ(plain.Count(), 1u);
  // Cookies are non-zero and distinct; Unadvise(0) is refused below.
  EXPECT_NE(ca, 0u);
  EXPECT_NE(ca, cb);
  EXPECT_NE(cb, cc);
  EXPECT_EQ(point->Advise(nullptr, &cp), E_POINTER);
  EXPECT_EQ(point->Advise(&a, nullptr), E_POINTER);

  // The three sinks are expected in the order they were advised, a to c.
  std::vector<CONNECTDATA> got = EnumerateOnAnotherThread(point);
  ASSERT_EQ(got.size(), 3u);
  const std::vector<uint32_t> cookies = {ca, cb, cc};
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].dwCookie, cookies[i]);
    IDispatch* events = nullptr;
    ASSERT_EQ(got[i].pUnk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&events)),
              S_OK);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    // Sink i receives 100 + i. For example, b at index 1 gets 101, so the log must read
    // {1,100},{2,101},{3,102}.
    arg.lVal = static_cast<int32_t>(100 + i);
    DISPPARAMS params{&arg, nullptr, 1, 0};
    EXPECT_EQ(events->Invoke(kDispAfterFinish, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                             nullptr, nullptr),
              S_OK);
    events->Release();
    // Both references are released: the one from QueryInterface and the one the enumeration put in
    // pUnk.
    got[i].pUnk->Release();
  }
  EXPECT_EQ(log, (std::vector<std::pair<int, int32_t>>{{1, 100}, {2, 101}, {3, 102}}));

  // The freed slot goes to the next subscriber, under a new cookie.
  EXPECT_EQ(point->Unadvise(cb), S_OK);
  // A repeated cookie, zero, and a cookie never issued all fail the same way.
  EXPECT_EQ(point->Unadvise(cb), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point->Unadvise(0), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point->Unadvise(123456), CONNECT_E_NOCONNECTION);
  uint32_t cb2 = 0;
  ASSERT_EQ(point->Advise(&b, &cb2), S_OK);
  // b takes the freed middle slot (got[1] below) but under a new cookie, so the old cookie no
  // longer reaches it.
  EXPECT_NE(cb2, cb);
  got = EnumerateOnAnotherThread(point);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].dwCookie, cb2);
  for (CONNECTDATA& item : got) item.pUnk->Release();

  // A split calls no sink.
  log.clear();
  // A missing input is enough here. The call still returns S_OK, and only the absence of sink
  // calls is checked.
  Bstr missing(temp_.File("missing.pdf"));
  Bstr folder(temp_.path());
  int32_t code = 0;
  ASSERT_EQ(object_->SplitByFileSize(missing.get(), folder.get(), 10, &code), S_OK);
  EXPECT_TRUE(log.empty());

  // A kept connection point keeps its object; releasing the object frees every sink.
  object_->Release();
  object_ = nullptr;
  ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(point->GetConnectionPointContainer(&container), S_OK);
  container->Release();
  // While point is alive, a's count above 1 shows the sinks are still held.
  EXPECT_GT(a.Count(), 1u);
  point->Release();
  // Releasing the last point reference frees the object and with it each sink's reference,
  // bringing all four back to 1.
  for (Sink* sink : {&a, &b, &c, &plain}) EXPECT_EQ(sink->Count(), 1u);
}

// This process's own copy of the object, where the table and the list can be made to fail.
TEST(EventsInProcess, WithoutATableOrRoomAdviseFails) {
  std::vector<std::pair<int, int32_t>> log;
  std::mutex lock;
  Sink a(1, true, &log, &lock), b(2, true, &log, &lock);
  // This is set before Create, so this object's connection point works without a table and each
  // call on it returns E_UNEXPECTED.
  ComGlobalInterfaceTableFailNext();
  CVORNQuorvex* object = CVORNQuorvex::Create();
  IConnectionPoint* point = EventPoint(static_cast<IVORNQuorvex*>(object));
  // The cookie is preset to 5 so that the failing Advise can be seen resetting it to 0.
  uint32_t cookie = 5;
  EXPECT_EQ(point->Advise(&a, &cookie), E_UNEXPECTED);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(point->Unadvise(1), E_UNEXPECTED);
  // connections starts as a non-null placeholder, so the check below proves that a failing
  // EnumConnections writes null.
  IEnumConnections* connections = reinterpret_cast<IEnumConnections*>(&cookie);
  EXPECT_EQ(point->EnumConnections(&connections), E_UNEXPECTED);
  EXPECT_EQ(connections, nullptr);
  point->Release();
  object->Release();

  object = CVORNQuorvex::Create();
  point = EventPoint(static_cast<IVORNQuorvex*>(object));
  ASSERT_EQ(point->Advise(&a, &cookie), S_OK);
  // The next growth of the connection list fails, so the second Advise finds no room.
  GitConnectionPoint::FailNextGrowth();
  uint32_t second = 9;
  EXPECT_EQ(point->Advise(&b, &second), CONNECT_E_ADVISELIMIT);
  EXPECT_EQ(second, 0u);
  // The refused Advise kept no reference to b.
  EXPECT_EQ(b.Count(), 1u);
  // The injected failure applies once, so the retry succeeds.
  ASSERT_EQ(point->Advise(&b, &second), S_OK);
  point->Release();
  object->Release();
  EXPECT_EQ(a.Count(), 1u);
  EXPECT_EQ(b.Count(), 1u);
  // Zero after every release means nothing from these objects still holds the module.
  EXPECT_EQ(ComModuleLockCount(), 0);
}

}  // namespace com_events_test
