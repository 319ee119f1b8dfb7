// A source document built in the test and a new destination document, with helpers to look
// at what a copy made.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pdflib/document/copy.h"
#include "pdflib/document/funnel.h"
#include "tests/pdflib/docstruct/doc_fixture.h"

namespace copytest {

// Pairs a source parsed from PDF text with an empty destination; the constructor only uses EXPECT,
// so a failed open is reported but the pair is still built and the test goes on.
class CopyPair {
 public:
  explicit CopyPair(const dstest::PdfText& text) : source_(text) {
    EXPECT_EQ(source_.openResult(), 0u);
    EXPECT_EQ(destination_.result(), 0u);
  }

  DobDoc source() const { return source_.doc(); }
  DobDoc destination() const { return destination_.doc(); }
  MMHeap sourceHeap() const { return source_.pagesHeap(); }
  // Looked up from the destination on each call rather than stored.
  MMHeap destinationHeap() const {
    MMHeap heap = nullptr;
    DobDocGetPagesHeap(destination_.doc(), &heap);
    return heap;
  }
  // Tests take this count before and after a copy to learn how many new objects it made.
  int32_t DestinationCount() const { return XRGetCount(destination()->xref); }

  // Wraps sourceNumber in a reference and deep-copies it; a nonzero useFunnel needs a connected
  // funnel, or the copy fails with kErrFunnelNotConnected.
  ErrorNumber Copy(uint32_t sourceNumber, DobObject* out, int useFunnel) const {
    DobObject ref = dstest::Ref(sourceNumber);
    return DobDocCopyObject(source(), destination(), sourceHeap(), destinationHeap(), &ref, out,
                            useFunnel);
  }

  // The value under key in a destination dictionary (resolved), or null.
  DobObject* Get(const DobObject* dictionary, const char* key) const {
    // The key is turned into an atom of the destination's stream, so the dictionary must be one of
    // the destination's.
    SBAtom atom = 0;
    SBAtomFromName(DobDocGetStream(destination()), &atom, key, SRC_LINE_FILE);
    DobObject* value = nullptr;
    DobDictGet(dictionary, atom, &value, destinationHeap(), destination());
    DobObject* resolved = nullptr;
    DobResolve(value, &resolved, destinationHeap(), destination());
    return resolved;
  }
  // The raw value under key (a reference stays a reference).
  DobObject* Raw(const DobObject* dictionary, const char* key) const {
    SBAtom atom = 0;
    SBAtomFromName(DobDocGetStream(destination()), &atom, key, SRC_LINE_FILE);
    DobObject* resolvedDict = nullptr;
    DobResolve(dictionary, &resolvedDict, destinationHeap(), destination());
    int32_t count = 0;
    DobDictGetCountDirect(resolvedDict, &count);
    for (int32_t i = 0; i < count; ++i) {
      SBAtom entryKey = 0;
      DobObject* value = nullptr;
      DobDictGetEntryDirect(resolvedDict, i, &entryKey, &value);
      if (entryKey == atom) return value;
    }
    return nullptr;
  }
  DobObject* Resolve(const DobObject* value) const {
    DobObject* resolved = nullptr;
    DobResolve(value, &resolved, destinationHeap(), destination());
    return resolved;
  }

 private:
  dstest::OpenedDoc source_;
  dstest::NewDoc destination_;
};

// Gives 0 for any value that is not a reference, which no copy can number, so 0 means "not an
// indirect object".
inline uint32_t NumberOf(const DobObject& value) {
  return DobGetRawType(&value) == DobRef ? static_cast<uint32_t>(value.value) : 0;
}

}  // namespace copytest
