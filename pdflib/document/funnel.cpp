// The funnel: a block array of {source number, destination number} pairs in the order they were
// added, searched through a hash index that gives the same answer as a scan from the first pair.
#include "pdflib/document/funnel.h"

#include <new>
#include <unordered_map>

#include "pdflib/document/doc_record.h"
#include "pdflib/errors/report.h"
#include "pdflib/memory/mm.h"

namespace {

// The pair array starts with room for 500 pairs and grows 500 at a time.
constexpr int32_t kFunnelInitialPairs = 500;
constexpr int32_t kFunnelGrowPairs = 500;

struct FunnelPair {
  uint32_t sourceNumber;
  uint32_t destinationNumber;
};

}  // namespace

// The record is built with placement new in tracked memory, so it must be ended with its
// destructor and then MMTrackedFree, as NewFunnel's failure path and DDFreeFunnel do. The array
// keeps every pair, duplicates included.
struct DDFunnelRec {
  MMBlockArray pairs = nullptr;
  // First pair recorded for each source number; a scan from the front finds the same pair.
  std::unordered_map<uint32_t, uint32_t> firstPair;
};

namespace {

ErrorNumber NewFunnel(DDFunnel* funnelOut) {
  *funnelOut = nullptr;
  void* memory = MMTrackedMalloc(sizeof(DDFunnelRec), SRC_LINE_FILE);
  if (memory == nullptr) return REPORT_ERROR(kErrNoMem), kErrNoMem;
  // Placement new is needed because the unordered_map must be constructed; raw tracked memory
  // alone would leave it unusable.
  DDFunnel funnel = new (memory) DDFunnelRec();
  ErrorNumber err = MMCreateBlockArray(kFunnelInitialPairs, kFunnelGrowPairs, sizeof(FunnelPair),
                                       1, &funnel->pairs, SRC_LINE_FILE);
  if (err != 0) {
    funnel->~DDFunnelRec();
    MMTrackedFree(memory);
    return err;
  }
  *funnelOut = funnel;
  return 0;
}

}  // namespace

ErrorNumber DDFreeFunnel(DDFunnel funnel) {
  if (funnel == nullptr) return 0;
  ErrorNumber err = funnel->pairs != nullptr ? MMFreeBlockArray(funnel->pairs) : 0;
  funnel->~DDFunnelRec();
  MMTrackedFree(funnel);
  return err;
}

ErrorNumber DobDocConnectFunnel(DobDoc source, DobDoc destination) {
  if (DobDocIsInvalid(source) || DobDocIsInvalid(destination)) {
    return REPORT_ERROR(kErrDocNull), kErrDocNull;
  }
  // A source has at most one funnel. DobDocDisconnectFunnel must run before the source can be
  // connected again, even to the same destination.
  if (source->funnel != nullptr) return REPORT_ERROR(kErrFunnelConnected), kErrFunnelConnected;
  DDFunnel funnel = nullptr;
  ErrorNumber err = NewFunnel(&funnel);
  if (err != 0) return err;
  source->funnel = funnel;
  source->funnelTarget = destination;
  return 0;
}

ErrorNumber DobDocDisconnectFunnel(DobDoc source, DobDoc destination) {
  if (DobDocIsInvalid(source) || DobDocIsInvalid(destination)) {
    return REPORT_ERROR(kErrDocNull), kErrDocNull;
  }
  // Disconnecting a source that has no funnel is allowed: DDFreeFunnel treats null as a no-op and
  // returns 0. The destination is only checked, never used.
  ErrorNumber err = DDFreeFunnel(source->funnel);
  source->funnel = nullptr;
  source->funnelTarget = nullptr;
  return err;
}

ErrorNumber DobDocFindInFunnel(DobDoc source, DobDoc /*destination*/, uint32_t sourceNumber,
                               uint32_t* destinationNumberOut) {
  if (DobDocIsInvalid(source)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  if (destinationNumberOut == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  *destinationNumberOut = 0;
  if (source->funnel == nullptr) {
    return REPORT_ERROR(kErrFunnelNotConnected), kErrFunnelNotConnected;
  }
  // The array starts with pairs (0, 0), so number 0 never has a copy.
  if (sourceNumber == 0) return 0;
  // A number never added leaves the 0 set above, which callers read as not copied.
  auto found = source->funnel->firstPair.find(sourceNumber);
  if (found != source->funnel->firstPair.end()) *destinationNumberOut = found->second;
  return 0;
}

ErrorNumber DobDocAddToFunnel(DobDoc source, DobDoc /*destination*/, uint32_t sourceNumber,
                              uint32_t destinationNumber) {
  if (DobDocIsInvalid(source)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  if (source->funnel == nullptr) {
    return REPORT_ERROR(kErrFunnelNotConnected), kErrFunnelNotConnected;
  }
  void* element = nullptr;
  ErrorNumber err = MMBlockArrayAppend(source->funnel->pairs, &element);
  if (err != 0) return err;
  auto* pair = static_cast<FunnelPair*>(element);
  pair->sourceNumber = sourceNumber;
  pair->destinationNumber = destinationNumber;
  // emplace leaves an existing value in place, so a second pair for the same source number is kept
  // in the array but never returned, just as a scan from the front would find the first. Only
  // std::bad_alloc is turned into kErrNoMem.
  try {
    source->funnel->firstPair.emplace(sourceNumber, destinationNumber);
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
  return 0;
}
