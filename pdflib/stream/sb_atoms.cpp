// Name atoms: each stream numbers the names it meets, from 1, in order of first use.
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "pdflib/errors/report.h"
#include "pdflib/stream/sb_record.h"

namespace {

// Names are copied into chunks of this size (a longer name gets a chunk of its own).
constexpr size_t kNameChunkBytes = 16 * 1024;
constexpr size_t kFirstSlots = 256;  // a power of two

std::atomic<uint64_t> gLastTableId{0};

uint32_t HashName(std::string_view text) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char byte : text) hash = (hash ^ byte) * 16777619u;
  // A multiply carries only upwards: the final mix spreads every byte over the low bits the
  // index uses, or names that differ in one digit would crowd into runs of slots.
  hash ^= hash >> 16;
  hash *= 0x85EBCA6Bu;
  hash ^= hash >> 13;
  hash *= 0xC2B2AE35u;
  hash ^= hash >> 16;
  return hash;
}

}  // namespace

// Names are kept whole: two long names that share a prefix stay two atoms. An open-addressed
// index over the atoms finds a name; every name of every parsed and copied object is looked
// up here, and a map of strings spent most of that time hashing and allocating.
struct SBAtomStorage {
  // Never the same for two tables in the process's life, nor 0.
  const uint64_t id = gLastTableId.fetch_add(1, std::memory_order_relaxed) + 1;
  std::vector<std::unique_ptr<char[]>> chunks;
  size_t chunkUsed = kNameChunkBytes;  // the last chunk is full: the first name makes one
  std::vector<const char*> names;      // atom n is names[n - 1], terminated
  std::vector<uint32_t> lengths;
  std::vector<uint32_t> hashes;
  std::vector<uint32_t> slots;  // atom numbers, 0 for an empty slot; at most half are used

  // The slot that holds the name, or the empty slot where it belongs.
  size_t Find(std::string_view text, uint32_t hash) const {
    const size_t mask = slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const uint32_t atom = slots[at];
      if (atom == 0) return at;
      const size_t index = atom - 1;
      if (hashes[index] == hash && lengths[index] == text.size() &&
          std::memcmp(names[index], text.data(), text.size()) == 0) {
        return at;
      }
    }
  }

  // Throws std::bad_alloc; nothing is changed then.
  void Grow() {
    std::vector<uint32_t> wider(slots.empty() ? kFirstSlots : slots.size() * 2, 0);
    const size_t mask = wider.size() - 1;
    for (size_t index = 0; index < names.size(); ++index) {
      size_t at = hashes[index] & mask;
      while (wider[at] != 0) at = (at + 1) & mask;
      wider[at] = static_cast<uint32_t>(index + 1);
    }
    slots.swap(wider);
  }

  // A terminated copy of text in the chunks. Throws std::bad_alloc.
  const char* Keep(std::string_view text) {
    const size_t need = text.size() + 1;
    char* place = nullptr;
    if (need > kNameChunkBytes) {
      chunks.push_back(std::unique_ptr<char[]>(new char[need]));
      place = chunks.back().get();
      // The current chunk stays current: put the long one before it.
      if (chunks.size() >= 2) std::swap(chunks[chunks.size() - 1], chunks[chunks.size() - 2]);
    } else {
      if (kNameChunkBytes - chunkUsed < need) {
        chunks.push_back(std::unique_ptr<char[]>(new char[kNameChunkBytes]));
        chunkUsed = 0;
      }
      place = chunks.back().get() + chunkUsed;
      chunkUsed += need;
    }
    std::memcpy(place, text.data(), text.size());
    place[text.size()] = '\0';
    return place;
  }
};

ErrorNumber SBAtomFromName(SBStream stream, SBAtom* atomOut, const char* name, int32_t line,
                           const char* sourcePath) {
  if (stream == nullptr) return REPORT_WARNING(kErrStreamNull), kErrStreamNull;
  if (atomOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (name == nullptr) return REPORT_WARNING(kErrAtomForNullName), kErrAtomForNullName;
  SBAtomTable& table = stream->atoms;
  try {
    if (table.storage == nullptr) {
      table.storage = new SBAtomStorage;
      table.capacity = kSBMaxAtoms;
      table.count = 0;
    }
    SBAtomStorage& storage = *table.storage;
    const std::string_view text(name);
    const uint32_t hash = HashName(text);
    if (!storage.slots.empty()) {
      const uint32_t found = storage.slots[storage.Find(text, hash)];
      if (found != 0) {
        *atomOut = found;
        return 0;
      }
    }
    if (table.count >= table.capacity) {
      ReportErrorDetailedAnsi(kErrAtomLimit, nullptr, line, sourcePath, name, "", nullptr,
                              nullptr, nullptr, nullptr);
      return kErrAtomLimit;
    }
    // Room first, so that a failed allocation cannot leave a name without its number.
    if ((storage.names.size() + 1) * 2 > storage.slots.size()) storage.Grow();
    if (storage.names.size() == storage.names.capacity()) {
      const size_t wider = storage.names.empty() ? 64 : storage.names.size() * 2;
      storage.names.reserve(wider);
      storage.lengths.reserve(wider);
      storage.hashes.reserve(wider);
    }
    const char* kept = storage.Keep(text);
    const SBAtom atom = table.count + 1;
    storage.names.push_back(kept);
    storage.lengths.push_back(static_cast<uint32_t>(text.size()));
    storage.hashes.push_back(hash);
    storage.slots[storage.Find(text, hash)] = atom;
    table.count = atom;
    *atomOut = atom;
    return 0;
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
}

uint64_t SBAtomTableId(SBStream stream) {
  if (stream == nullptr || stream->atoms.storage == nullptr) return 0;
  return stream->atoms.storage->id;
}

const char* SBAtomText(SBStream stream, SBAtom atom) {
  if (stream == nullptr || stream->atoms.storage == nullptr) return nullptr;
  if (atom < 1 || atom > stream->atoms.count) return nullptr;
  return stream->atoms.storage->names[atom - 1];
}

ErrorNumber SBNameFromAtom(SBStream stream, SBAtom atom, char* buffer, int32_t size) {
  if (stream == nullptr) return REPORT_WARNING(kErrStreamNull), kErrStreamNull;
  if (buffer == nullptr || size < 1) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  buffer[0] = '\0';
  if (stream->atoms.storage == nullptr) return REPORT_WARNING(kErrAtomNotFound), kErrAtomNotFound;
  const char* text = SBAtomText(stream, atom);
  if (text == nullptr) return REPORT_WARNING(kErrBadAtom), kErrBadAtom;
  size_t length = std::strlen(text);
  if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return 0;
}

void SBFreeAtoms(SBAtomTable* table) {
  if (table == nullptr) return;
  delete table->storage;
  table->storage = nullptr;
  table->count = 0;
}
