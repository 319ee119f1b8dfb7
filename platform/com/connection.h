// Connection points, their enumerators and the global interface table of the component layer.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/com/com.h"

class IConnectionPointContainer;
class IEnumConnections;
class IEnumConnectionPoints;

struct CONNECTDATA {
  IUnknown* pUnk;
  uint32_t dwCookie;
};

class IConnectionPoint : public IUnknown {
 public:
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(uint32_t cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

 protected:
  ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
 public:
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

class IEnumConnections : public IUnknown {
 public:
  virtual HRESULT Next(uint32_t count, CONNECTDATA* items, uint32_t* fetched) = 0;
  virtual HRESULT Skip(uint32_t count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** copy) = 0;

 protected:
  ~IEnumConnections() = default;
};

class IEnumConnectionPoints : public IUnknown {
 public:
  virtual HRESULT Next(uint32_t count, IConnectionPoint** items, uint32_t* fetched) = 0;
  virtual HRESULT Skip(uint32_t count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;

 protected:
  ~IEnumConnectionPoints() = default;
};

class IGlobalInterfaceTable : public IUnknown {
 public:
  virtual HRESULT RegisterInterfaceInGlobal(IUnknown* object, const IID& iid,
                                            uint32_t* cookie) = 0;
  virtual HRESULT RevokeInterfaceFromGlobal(uint32_t cookie) = 0;
  virtual HRESULT GetInterfaceFromGlobal(uint32_t cookie, const IID& iid, void** object) = 0;

 protected:
  ~IGlobalInterfaceTable() = default;
};

// The process's table (this copy of the layer's): cookies are never 0 and never reused. The
// caller gets a reference. Test hook: ComGlobalInterfaceTableFailNext makes the next request
// fail with E_OUTOFMEMORY.
HRESULT ComGetGlobalInterfaceTable(IGlobalInterfaceTable** table);
void ComGlobalInterfaceTableFailNext();

// A connection enumerator over records it owns (each pUnk holds a reference, released with the
// enumerator). Counts in the module lock while it lives. Returns null when out of memory.
class ConnectionEnumerator;
ConnectionEnumerator* ComNewConnectionEnumerator();
// Takes ownership of the array (new[]) and its references; count records.
void ComConnectionEnumeratorInit(ConnectionEnumerator* enumerator, CONNECTDATA* items,
                                 uint32_t count);
IEnumConnections* ComConnectionEnumeratorInterface(ConnectionEnumerator* enumerator);
void ComDestroyConnectionEnumerator(ConnectionEnumerator* enumerator);

// An enumerator over connection points, each holding a reference. Null when out of memory.
IEnumConnectionPoints* ComNewConnectionPointEnumerator(IConnectionPoint* const* points,
                                                       uint32_t count);
