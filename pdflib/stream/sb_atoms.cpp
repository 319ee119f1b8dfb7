// Name atoms: each stream numbers the names it meets, from 1, in order of first use.
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdflib/errors/report.h"
#include "pdflib/stream/sb_record.h"

namespace {

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

}  // namespace

// Names are kept whole: two long names that share a prefix stay two atoms.
struct SBAtomStorage {
  std::unordered_map<std::string, SBAtom, NameHash, std::equal_to<>> atoms;
  std::vector<const std::string*> names;  // atom n is names[n - 1]; map keys never move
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
    const std::string_view text(name);
    auto found = table.storage->atoms.find(text);
    if (found != table.storage->atoms.end()) {
      *atomOut = found->second;
      return 0;
    }
    if (table.count >= table.capacity) {
      ReportErrorDetailedAnsi(kErrAtomLimit, nullptr, line, sourcePath, name, "", nullptr,
                              nullptr, nullptr, nullptr);
      return kErrAtomLimit;
    }
    // Room first, so that a failed allocation cannot leave a name without its number.
    std::vector<const std::string*>& names = table.storage->names;
    if (names.size() == names.capacity()) names.reserve(names.empty() ? 64 : names.size() * 2);
    const SBAtom atom = table.count + 1;
    auto inserted = table.storage->atoms.emplace(std::string(text), atom);
    names.push_back(&inserted.first->first);
    table.count = atom;
    *atomOut = atom;
    return 0;
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
}

const char* SBAtomText(SBStream stream, SBAtom atom) {
  if (stream == nullptr || stream->atoms.storage == nullptr) return nullptr;
  if (atom < 1 || atom > stream->atoms.count) return nullptr;
  return stream->atoms.storage->names[atom - 1]->c_str();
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
