/*
 * Writes an object tree as text to a stream by recursive descent: WriteValue resolves each object
 * and dispatches on its raw type, and WriteDict and WriteArray call back into it for their
 * members. One Dump record travels through the recursion, holding the document, heap and stream
 * plus three guards: the containers currently open, a per-container write count, and a running
 * count of values. Cycles and heavy repeats write "object not enumerated" instead, while too many
 * values or too deep nesting end the dump with kErrMalformedObject. Each writer stops at the first
 * nonzero error and returns it.
 */
#include "engine/diagnostics/debug_dump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/error_numbers.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/document/doc_record.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"
#include "pdflib/util/util.h"

namespace {

// Longer names are cut to their first 498 bytes.
constexpr size_t kMaxNameChars = 498;
constexpr const char kNotEnumerated[] = "object not enumerated";

struct Dump {
  DobDoc document;
  MMHeap heap;
  SBStream stream;
  std::vector<uintptr_t> path;  // blocks of the containers being written, outermost first
  std::unordered_map<uintptr_t, int32_t> written;  // how often each container was written
  // Every WriteValue call so far, including the one that passes the limit; compared against
  // kDebugDumpMaxValues.
  int64_t values = 0;
};

ErrorNumber Write(const Dump& dump, const char* text) {
  return SBWrite(dump.stream, text, static_cast<int32_t>(std::strlen(text)));
}

// An atom without text writes nothing rather than failing.
ErrorNumber WriteName(const Dump& dump, SBAtom atom) {
  const char* name = SBAtomText(DobDocGetStream(dump.document), atom);
  if (name == nullptr) name = "";
  const size_t length = std::min(std::strlen(name), kMaxNameChars);
  return SBWrite(dump.stream, name, static_cast<int32_t>(length));
}

ErrorNumber WriteValue(Dump* dump, const DobObject* object);

// Each entry goes on its own line as "/Key -> value"; the keys DebugIsNotFollowedKey picks get the
// placeholder instead of their value, so "Parent" links back up the page tree are never followed.
ErrorNumber WriteDict(Dump* dump, const DobObject* dict) {
  ErrorNumber err = Write(*dump, " <<\r\n");
  int32_t count = 0;
  if (err == 0) err = DobDictGetCount(dict, &count, dump->heap, dump->document);
  for (int32_t i = 0; err == 0 && i < count; ++i) {
    SBAtom key = 0;
    DobObject* value = nullptr;
    err = DobDictGetEntry(dict, i, &key, &value, dump->heap, dump->document);
    if (err == 0) err = Write(*dump, "/");
    if (err == 0) err = WriteName(*dump, key);
    if (err == 0) err = Write(*dump, " -> ");
    if (err != 0) break;
    // The key's text is looked up again for the test; a missing text is tested as the empty
    // string, which is never skipped.
    const char* keyText = SBAtomText(DobDocGetStream(dump->document), key);
    if (DebugIsNotFollowedKey(keyText != nullptr ? keyText : "")) {
      err = Write(*dump, kNotEnumerated);
    } else {
      err = WriteValue(dump, value);
    }
    if (err == 0) err = Write(*dump, "\r\n");
  }
  if (err == 0) err = Write(*dump, " >>\r\n");
  return err;
}

// Elements are written on one line, each followed by a space.
ErrorNumber WriteArray(Dump* dump, const DobObject* array) {
  ErrorNumber err = Write(*dump, "  [ ");
  int32_t length = 0;
  if (err == 0) err = DobArrayGetLength(array, &length, dump->heap, dump->document);
  for (int32_t i = 0; err == 0 && i < length; ++i) {
    DobObject* element = nullptr;
    err = DobArrayGet(array, i, &element, dump->heap, dump->document);
    if (err == 0) err = WriteValue(dump, element);
    if (err == 0) err = Write(*dump, " ");
  }
  if (err == 0) err = Write(*dump, "]  ");
  return err;
}

ErrorNumber WriteString(const Dump& dump, const DobObject* object) {
  const unsigned char* bytes = nullptr;
  int32_t length = 0;
  ErrorNumber err = DobGetString(object, &bytes, &length, dump.heap, dump.document);
  if (err == 0) err = Write(dump, "(");
  for (int32_t i = 0; err == 0 && i < length; ++i) {
    // "%x" of the signed byte: bytes above 0x7F give eight digits.
    char hex[12];
    // Digits are neither padded nor separated: bytes 0x05 0x41 write "541".
    std::snprintf(hex, sizeof hex, "%x",
                  static_cast<unsigned>(static_cast<int>(static_cast<signed char>(bytes[i]))));
    err = Write(dump, hex);
  }
  if (err == 0) err = Write(dump, ")");
  return err;
}

ErrorNumber WriteValue(Dump* dump, const DobObject* object) {
  // The count rises before anything is checked, so it counts every value met, the dictionaries of
  // streams included.
  if (++dump->values > kDebugDumpMaxValues) return kErrMalformedObject;
  DobObject* resolved = nullptr;
  ErrorNumber err = DobResolve(object, &resolved, dump->heap, dump->document);
  if (err != 0) return err;
  if (resolved == nullptr) return Write(*dump, "null");
  const uint32_t type = DobGetRawType(resolved);
  switch (type) {
    case DobNull:
      return Write(*dump, "null");
    case DobInt: {
      int32_t value = 0;
      err = DobGetIntDirect(resolved, &value);
      if (err != 0) return err;
      char text[16];
      std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
      return Write(*dump, text);
    }
    case DobFixed: {
      Fixed value = 0;
      err = DobGetNumberDirect(resolved, &value);
      if (err != 0) return err;
      char text[kFixedTextSize];
      FormatFixed(value, text);
      return Write(*dump, text);
    }
    case DobBoolean: {
      int32_t value = 0;
      err = DobGetBooleanDirect(resolved, &value);
      if (err != 0) return err;
      return Write(*dump, value != 0 ? "true" : "false");
    }
    case DobName: {
      SBAtom atom = 0;
      err = DobGetNameDirect(resolved, &atom);
      if (err == 0) err = Write(*dump, "/");
      if (err == 0) err = WriteName(*dump, atom);
      return err;
    }
    case DobString:
      return WriteString(*dump, resolved);
    case DobDict:
    case DobArray:
    case DobStream: {
      // The block identifies the container itself, so two references to one object share a path
      // entry and a count.
      const uintptr_t block = DobGetRawValue(resolved);
      // The path test short-circuits, so meeting a container inside itself writes the placeholder
      // without raising its count; the 65th meeting elsewhere is the first refused.
      if (std::find(dump->path.begin(), dump->path.end(), block) != dump->path.end() ||
          ++dump->written[block] > kDebugDumpMaxRepeats) {
        return Write(*dump, kNotEnumerated);
      }
      // Tested after the cycle and repeat checks, so a repeated container at full depth still
      // writes the placeholder rather than failing.
      if (static_cast<int32_t>(dump->path.size()) >= kDebugDumpMaxDepth) {
        return kErrMalformedObject;
      }
      dump->path.push_back(block);
      if (type == DobDict) {
        err = WriteDict(dump, resolved);
      } else if (type == DobArray) {
        err = WriteArray(dump, resolved);
      } else {
        // Only the stream's dictionary is written; its data is not read.
        DobObject* dictionary = nullptr;
        err = DobGetStreamDirect(resolved, &dictionary, nullptr, nullptr);
        if (err == 0) err = Write(*dump, "DobStream : ");
        if (err == 0) err = dictionary != nullptr ? WriteValue(dump, dictionary)
                                                  : Write(*dump, "null");
      }
      // Popped on failure too, so the path always lists just the open containers.
      dump->path.pop_back();
      return err;
    }
    default:
      return Write(*dump, "unknown object type");
  }
}

}  // namespace

int DebugIsNotFollowedKey(const char* key) {
  if (key == nullptr) return 0;
  // Exact, case-sensitive matches only.
  return std::strcmp(key, "Font") == 0 || std::strcmp(key, "Parent") == 0 ? 1 : 0;
}

ErrorNumber DebugDumpObjectInHeap(const DobObject* object, DobDoc document, MMHeap heap,
                                  SBStream stream) {
  if (object == nullptr || document == nullptr || stream == nullptr) return kErrNullParameter;
  // Each call starts with fresh guards, so the limits apply to one dump at a time.
  Dump dump{document, heap, stream, {}, {}, 0};
  return WriteValue(&dump, object);
}

ErrorNumber DebugDumpObject(const DobObject* object, DobDoc document, SBStream stream) {
  if (document == nullptr) return kErrNullParameter;
  MMHeap heap = nullptr;
  // References are loaded into the document's pages heap.
  ErrorNumber err = DobDocGetPagesHeap(document, &heap);
  if (err != 0) return err;
  return DebugDumpObjectInHeap(object, document, heap, stream);
}

ErrorNumber DebugLogPageObject(dsPage page, SBStream stream, DobDoc document) {
  DobObject* dictionary = nullptr;
  ErrorNumber err = DSGetPageDict(page, &dictionary);
  if (err != 0) return err;
  if (dictionary == nullptr) return kErrDictExpected;
  MMHeap heap = nullptr;
  err = DobDocGetPagesHeap(document, &heap);
  if (err != 0) return err;
  DobObject* resolved = nullptr;
  err = DobResolve(dictionary, &resolved, heap, document);
  if (err != 0) return err;
  // When resolving yields null the unresolved dictionary is dumped instead.
  return DebugDumpObject(resolved != nullptr ? resolved : dictionary, document, stream);
}
