// The tracked allocator: every live block is recorded (up to 200) with where it came from.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "pdflib/errors/report.h"
#include "pdflib/memory/mm.h"
#include "pdflib/util/trace_log.h"
#include "pdflib/util/util.h"
#include "platform/sys/clock.h"

namespace {

constexpr int kTrackedEntries = 200;
constexpr size_t kPathBytes = 200;

struct MMBlockEntry {
  int32_t line;
  char sourcePath[kPathBytes];
  void* pointer;
  size_t size;
  uint32_t tick;
};

// The lock is made once for the life of the process: MMLeakInit only clears the table under it,
// so a thread that holds it is never left with a lock that was made anew.
std::mutex gTableLock;
MMBlockEntry gTable[kTrackedEntries];
// The entries' pointers side by side: every allocation and free searches them, and the
// entries themselves are a cache line or more each.
void* gPointers[kTrackedEntries];
int32_t gLiveCount = 0;
std::atomic<bool> gMMNotInitialized{true};

void Record(void* pointer, size_t size, int32_t line, const char* sourcePath) {
  ++gLiveCount;
  for (int i = 0; i < kTrackedEntries; ++i) {
    if (gPointers[i] != nullptr) continue;
    MMBlockEntry& entry = gTable[i];
    gPointers[i] = pointer;
    entry.pointer = pointer;
    entry.size = size;
    entry.line = line;
    entry.tick = PlatformTickCount();
    CopyStringN(entry.sourcePath, sourcePath != nullptr ? sourcePath : "", kPathBytes - 1);
    return;
  }
}

void* Allocate(size_t size, bool zero, int32_t line, const char* sourcePath) {
  if (gMMNotInitialized.load()) {
    ReportError(kErrMemNotInit, line, sourcePath);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(gTableLock);
  void* pointer = zero ? std::calloc(1, size == 0 ? 1 : size) : std::malloc(size == 0 ? 1 : size);
  if (pointer != nullptr) Record(pointer, size, line, sourcePath);
  return pointer;
}

}  // namespace

namespace {

// A page's interpretation takes about a megabyte (its parse contexts, their string scratch, its
// heap) and gives it all back when the page ends. The system allocator handed freed memory
// at the top of a thread's arena back to the system each time, so every page took it again,
// page fault by page fault, and cleared it again. Up to 1 MiB of freed memory now stays with
// the process; blocks from 1 MiB up still come from and go back to the system on their own.
void KeepPageSizedMemory() {
#ifdef __GLIBC__
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr int kKeptBytes = 1 << 20;
    mallopt(M_TRIM_THRESHOLD, kKeptBytes);
    mallopt(M_MMAP_THRESHOLD, kKeptBytes);
  });
#endif
}

}  // namespace

void MMLeakInit() {
  KeepPageSizedMemory();
  std::lock_guard<std::mutex> lock(gTableLock);
  std::memset(gTable, 0, sizeof gTable);
  std::memset(gPointers, 0, sizeof gPointers);
  gMMNotInitialized.store(false);
}

void* MMTrackedMalloc(size_t size, int32_t line, const char* sourcePath) {
  return Allocate(size, false, line, sourcePath);
}

void* MMTrackedCalloc(size_t count, size_t size, int32_t line, const char* sourcePath) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  return Allocate(count * size, true, line, sourcePath);
}

void MMTrackedFree(void* pointer) {
  if (pointer == nullptr) return;
  std::lock_guard<std::mutex> lock(gTableLock);
  for (int i = 0; i < kTrackedEntries; ++i) {
    if (gPointers[i] != pointer) continue;
    MMBlockEntry& entry = gTable[i];
    gPointers[i] = nullptr;
    entry.pointer = nullptr;
    entry.line = 0;
    entry.sourcePath[0] = '\0';
    entry.tick = 0;
  }
  --gLiveCount;
  std::free(pointer);
}

int32_t MMGetBlockCount() {
  std::lock_guard<std::mutex> lock(gTableLock);
  return gLiveCount;
}

void MMDumpBlocks() {
  LogPrintf("number of blocks = %ld\r\n", static_cast<long>(MMGetBlockCount()));
  for (const auto& entry : gTable) {
    if (entry.pointer == nullptr) continue;
    std::printf("size=%ld %s %ld time=%ld\r\n", static_cast<long>(entry.size), entry.sourcePath,
                static_cast<long>(entry.line), static_cast<long>(entry.tick));
  }
  LogWriteString("\r\n");
}

MMHandle MMNewSmall(size_t size, uint32_t flags, int32_t line, const char* sourcePath) {
  void* block = MMTrackedMalloc(size, line, sourcePath);
  if (block == nullptr) {
    ReportError(kErrNoMemSmall, line, sourcePath);
    return nullptr;
  }
  if (flags & 1) std::memset(block, 0, size);
  return block;
}

int MMIsBadSmall(MMHandle handle) { return handle == nullptr ? 1 : 0; }

void MMFreeSmall(MMHandle handle) {
  if (handle == nullptr) {
    REPORT_WARNING(kErrSmallPtrZero);
    return;
  }
  MMTrackedFree(handle);
}

void* MMGetSmallPointer(MMHandle handle) {
  if (handle == nullptr) REPORT_WARNING(kErrSmallPtrZero);
  return handle;
}
