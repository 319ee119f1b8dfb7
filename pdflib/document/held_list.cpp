// The held-fragment list: adding, finding, reading and cleaning up entries, and unique
// temporary names.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "pdflib/document/held.h"
#include "pdflib/document/held_internal.h"
#include "pdflib/errors/report.h"
#include "pdflib/memory/mm.h"
#include "pdflib/memory/mm_grow.h"
#include "pdflib/document/written_objects.h"
#include "pdflib/util/util.h"
#include "platform/sys/clock.h"
#include "platform/text/utf8.h"

namespace {

constexpr size_t kMaxNarrowChars = kDDHeldPathBytes - 1;
constexpr size_t kMaxWideUnits = kDDHeldPathBytes / 2 - 1;
// Longest file name the system takes, in bytes.
constexpr size_t kTempNameMaxBytes = 255;

// Units of text before its terminator, at most limit + 1 (more than limit: does not fit).
template <typename Char>
size_t BoundedLength(const Char* text, size_t limit) {
  size_t n = 0;
  while (n <= limit && text[n] != 0) ++n;
  return n;
}

// Bytes of the text with its terminator; 0 when it does not fit a held path.
size_t HeldBytes(const void* path, uint32_t wide) {
  if (path == nullptr) return 0;
  if (wide) {
    const size_t units = BoundedLength(static_cast<const char16_t*>(path), kMaxWideUnits);
    return units > kMaxWideUnits ? 0 : 2 * (units + 1);
  }
  const size_t chars = BoundedLength(static_cast<const char*>(path), kMaxNarrowChars);
  return chars > kMaxNarrowChars ? 0 : chars + 1;
}

void* TrackedCopy(const void* path, size_t bytes) {
  void* copy = MMTrackedMalloc(bytes, SRC_LINE_FILE);
  if (copy != nullptr) std::memcpy(copy, path, bytes);
  return copy;
}

std::u16string Widened(const void* path, uint32_t wide) {
  if (wide) return std::u16string(static_cast<const char16_t*>(path));
  return PlatformUtf8ToUtf16(static_cast<const char*>(path));
}

// Letters of ASCII and Latin-1 compared without their case, as file names are on the system
// whose naming rules the split follows.
char16_t FoldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

uint32_t HashNoCase(std::u16string_view text) {
  uint32_t hash = 2166136261u;
  for (char16_t c : text) {
    hash = (hash ^ FoldCase(c)) * 16777619u;
  }
  return hash;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// Deletes the temporary file. Its folder stays: it belongs to the job, which may hold the
// fragments of further runs there (a watched folder), and goes when the job ends.
void RemoveTempFile(const DDHeldFragment& entry) {
  ::unlink(PFSystemPath(entry.tempPath, static_cast<int>(entry.wide)).c_str());
}

}  // namespace

int32_t HeldInUse(const DDHeldFragmentList* list) {
  return list->count < list->capacity ? list->count : list->capacity;
}

ErrorNumber DobDocHeldListInit(DDHeldFragmentList* list) {
  if (list == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  list->count = 0;
  list->entries = nullptr;
  list->capacity = 0;
  list->reportOverflow = 1;
  list->nextTempSerial = 0;
  list->startTick = PlatformTickCount();
  list->navigations = nullptr;
  return 0;
}

ErrorNumber DobDocHeldListFree(DDHeldFragmentList* list) {
  if (list == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  for (int32_t i = 0; i < HeldInUse(list); ++i) {
    DDHeldFragment& entry = list->entries[i];
    if (entry.finalPath != nullptr) MMTrackedFree(entry.finalPath);
    if (entry.tempPath != nullptr) {
      if (entry.keepTemp == 0) RemoveTempFile(entry);
      MMTrackedFree(entry.tempPath);
    }
  }
  MMFreeTable(&list->entries, &list->capacity);
  delete list->navigations;
  list->navigations = nullptr;
  return 0;
}

const DobHeldNavigation* HeldNavigation(const DDHeldFragmentList* list,
                                        const DDHeldFragment& entry) {
  if (list->navigations == nullptr || entry.navigation < 0 ||
      static_cast<size_t>(entry.navigation) >= list->navigations->records.size()) {
    return nullptr;
  }
  return &list->navigations->records[static_cast<size_t>(entry.navigation)];
}

void HeldKeepNavigation(DDHeldFragmentList* list, DDHeldFragment* entry,
                        DobHeldNavigation navigation) {
  if (navigation.written == nullptr && !navigation.linksNoted) return;
  try {
    if (list->navigations == nullptr) list->navigations = new DDHeldNavigations;
    auto& records = list->navigations->records;
    records.push_back(std::move(navigation));
    entry->navigation = static_cast<int32_t>(records.size()) - 1;
  } catch (const std::bad_alloc&) {
    entry->navigation = -1;
  }
}

DobHeldNavigation DobDocHeldNavigation(DobDoc fragment) {
  DobHeldNavigation navigation;
  try {
    navigation.written = DobDocGetWrittenObjects(fragment, &navigation.writtenFirst);
    navigation.linksNoted = DobDocNotedLinkAnnots(fragment, &navigation.linkAnnots);
  } catch (const std::bad_alloc&) {
    return DobHeldNavigation{};
  }
  return navigation;
}

int DobDocHeldListAdd(DDHeldFragmentList* list, const void* finalPath, const void* tempPath,
                      uint32_t wide) {
  if (list == nullptr) return 0;
  if (list->count < 0 || list->count >= kDDHeldFragmentEntries) {
    if (list->reportOverflow == 1) {
      ReportErrorDetailedAnsi(kErrTooManyHeld, nullptr, SRC_LINE_FILE, "", "", nullptr, nullptr,
                              nullptr, nullptr);
      list->reportOverflow = 0;
    }
    return 0;
  }
  const size_t finalBytes = HeldBytes(finalPath, wide);
  const size_t tempBytes = HeldBytes(tempPath, wide);
  // A path the processing could not read back whole is not held.
  if (finalBytes == 0 || tempBytes == 0) return 0;
  if (DobDocHeldListFind(list, finalPath, wide)) return 0;
  // Room for one more entry; without it the fragment is not held, like one whose copies cannot
  // be made. (A count beyond the room, left by the clean-up, takes no more entries.)
  if (list->count > list->capacity ||
      !MMGrowTable(&list->entries, &list->capacity, list->count, kDDHeldFragmentEntries)) {
    return 0;
  }
  void* finalCopy = TrackedCopy(finalPath, finalBytes);
  void* tempCopy = TrackedCopy(tempPath, tempBytes);
  if (finalCopy == nullptr || tempCopy == nullptr) {
    if (finalCopy != nullptr) MMTrackedFree(finalCopy);
    if (tempCopy != nullptr) MMTrackedFree(tempCopy);
    return 0;
  }
  DDHeldFragment& entry = list->entries[list->count];
  entry.finalPath = finalCopy;
  entry.tempPath = tempCopy;
  entry.wide = wide ? 1 : 0;
  entry.keepTemp = 0;
  entry.nameHash = HashNoCase(Widened(finalPath, wide));
  struct stat info {};
  entry.bytes = ::stat(PFSystemPath(tempPath, static_cast<int>(wide)).c_str(), &info) == 0
                    ? static_cast<int64_t>(info.st_size)
                    : 0;
  entry.navigation = -1;
  list->count += 1;
  return 1;
}

int DobDocHeldListGet(const DDHeldFragmentList* list, int32_t index, void* finalPathOut,
                      void* tempPathOut, int32_t bufferBytes, uint32_t* wideOut) {
  if (list == nullptr || finalPathOut == nullptr || tempPathOut == nullptr) return 0;
  if (index < 0 || index >= HeldInUse(list)) return 0;
  const DDHeldFragment& entry = list->entries[index];
  if (entry.finalPath == nullptr || entry.tempPath == nullptr) return 0;
  const size_t finalBytes = HeldBytes(entry.finalPath, entry.wide);
  const size_t tempBytes = HeldBytes(entry.tempPath, entry.wide);
  if (bufferBytes <= 0 || finalBytes > static_cast<size_t>(bufferBytes) ||
      tempBytes > static_cast<size_t>(bufferBytes)) {
    return 0;
  }
  std::memcpy(finalPathOut, entry.finalPath, finalBytes);
  std::memcpy(tempPathOut, entry.tempPath, tempBytes);
  if (wideOut != nullptr) *wideOut = entry.wide;
  return 1;
}

int DobDocHeldListFind(const DDHeldFragmentList* list, const void* path, uint32_t wide) {
  if (list == nullptr || path == nullptr) return 0;
  const std::u16string wanted = Widened(path, wide);
  const uint32_t hash = HashNoCase(wanted);
  for (int32_t i = 0; i < HeldInUse(list); ++i) {
    const DDHeldFragment& entry = list->entries[i];
    if (entry.finalPath == nullptr || entry.nameHash != hash) continue;
    if (EqualNoCase(Widened(entry.finalPath, entry.wide), wanted)) return 1;
  }
  return 0;
}

int DobDocHeldIsTempName(const char* name) {
  // "<serial>-<base name>", as made below.
  if (name == nullptr || name[0] < '0' || name[0] > '9') return 0;
  size_t i = 0;
  while (name[i] >= '0' && name[i] <= '9') ++i;
  return name[i] == '-' ? 1 : 0;
}

PFPath DobDocHeldListMakeTempPath(DDHeldFragmentList* list, const char* folder,
                                  const void* finalPath, uint32_t wide) {
  if (list == nullptr || finalPath == nullptr) {
    REPORT_WARNING(kErrNullParameter);
    return nullptr;
  }
  // A final path that could not be held gets no temporary file either.
  if (HeldBytes(finalPath, wide) == 0) return nullptr;
  std::string prefix = folder != nullptr && folder[0] != '\0' ? folder : "";
  if (prefix.empty()) {
    const char* system = ::getenv("TMPDIR");
    prefix = system != nullptr && system[0] != '\0' ? system : "/tmp";
  }
  if (prefix.back() != '/' && prefix.back() != '\\') prefix.push_back('/');
  // The serial keeps fragments with one base name in different folders apart.
  const std::string serial = std::to_string(list->nextTempSerial++) + "-";
  prefix += serial;
  // A final name at the system's limit would pass it with the serial: the temporary name is
  // only ours, so it is cut (at a character boundary) instead.
  const size_t room = kTempNameMaxBytes - serial.size();
  if (wide) {
    std::u16string base = GetBaseNameWide(static_cast<const char16_t*>(finalPath));
    while (!base.empty() && PlatformUtf16ToUtf8(base).size() > room) {
      const char16_t last = base.back();
      base.pop_back();
      if (last >= 0xDC00 && last <= 0xDFFF && !base.empty() && base.back() >= 0xD800 &&
          base.back() <= 0xDBFF) {
        base.pop_back();
      }
    }
    std::u16string text = PlatformUtf8ToUtf16(prefix) + base;
    if (text.size() > kMaxWideUnits) return nullptr;
    return PFCreatePath(text.c_str(), 1, SRC_LINE_FILE);
  }
  std::string base = GetBaseName(static_cast<const char*>(finalPath));
  if (base.size() > room) {
    base.resize(room);
    // No half of a UTF-8 sequence at the end.
    while (!base.empty() && (static_cast<unsigned char>(base.back()) & 0xC0) == 0x80) {
      base.pop_back();
    }
    if (!base.empty() && (static_cast<unsigned char>(base.back()) & 0x80) != 0) base.pop_back();
  }
  const std::string text = prefix + base;
  if (text.size() > kMaxNarrowChars) return nullptr;
  return PFCreatePath(text.c_str(), 0, SRC_LINE_FILE);
}
