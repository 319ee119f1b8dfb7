// Helpers of the action, name-tree and page-append tests: source documents written in the test
// (through the page-tree fixtures), and a compact text of an object for assertions.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pdflib/document/doc.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"
#include "tests/pdflib/docstruct/doc_fixture.h"

namespace datest {

using dstest::NewDoc;
using dstest::OpenedDoc;
using dstest::PdfText;
using dstest::Ref;

inline SBAtom Atom(DobDoc doc, const char* text) {
  SBAtom atom = 0;
  EXPECT_EQ(SBAtomFromName(DobDocGetStream(doc), &atom, text, SRC_LINE_FILE), 0u);
  return atom;
}

inline MMHeap PagesHeap(DobDoc doc) {
  MMHeap heap = nullptr;
  EXPECT_EQ(DobDocGetPagesHeap(doc, &heap), 0u);
  return heap;
}

// The value of key in a dictionary (resolved with loading), or null.
inline DobObject* Get(DobDoc doc, const DobObject* dictionary, const char* key) {
  DobObject* value = nullptr;
  if (DobDictGet(dictionary, Atom(doc, key), &value, PagesHeap(doc), doc) != 0) return nullptr;
  return value;
}

inline DobObject* Element(DobDoc doc, const DobObject* array, int32_t index) {
  DobObject* element = nullptr;
  if (DobArrayGet(array, index, &element, PagesHeap(doc), doc) != 0) return nullptr;
  return element;
}

inline int32_t Length(DobDoc doc, const DobObject* array) {
  int32_t length = -1;
  DobArrayGetLength(array, &length, PagesHeap(doc), doc);
  return length;
}

// The pages root of a document (catalog /Pages).
inline DobObject* PagesRoot(DobDoc doc) { return Get(doc, doc->catalog, "Pages"); }
inline DobObject* Kids(DobDoc doc) { return Get(doc, PagesRoot(doc), "Kids"); }
inline DobObject* PageAt(DobDoc doc, int32_t index) { return Element(doc, Kids(doc), index); }

// Text of an object in PDF-like syntax. References held by dictionaries are followed (to the
// given depth); references inside arrays are shown as "N 0 R", since destinations keep the
// source's object numbers there.
inline std::string Show(DobDoc doc, const DobObject* object, int depth = 6, bool inArray = false) {
  if (object == nullptr) return "none";
  if (object->type == DobRef && (inArray || depth <= 0)) {
    return std::to_string(static_cast<uint32_t>(object->value)) + " 0 R";
  }
  DobObject* value = nullptr;
  if (DobResolve(object, &value, PagesHeap(doc), doc) != 0) return "unresolved";
  if (value == nullptr) return "null";
  switch (value->type) {
    case DobNull:
      return "null";
    case DobInt:
      return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(value->value)));
    case DobFixed: {
      const auto fixed = static_cast<int32_t>(static_cast<uint32_t>(value->value));
      if (fixed % 65536 == 0) return std::to_string(fixed / 65536);
      return std::to_string(fixed) + "/65536";
    }
    case DobBoolean:
      return value->value != 0 ? "true" : "false";
    case DobName: {
      const char* text = SBAtomText(DobDocGetStream(doc), static_cast<SBAtom>(value->value));
      return std::string("/") + (text != nullptr ? text : "?");
    }
    case DobString: {
      const unsigned char* bytes = nullptr;
      int32_t length = 0;
      DobGetString(value, &bytes, &length, nullptr, doc);
      return "(" + std::string(reinterpret_cast<const char*>(bytes), length) + ")";
    }
    case DobDict: {
      int32_t count = 0;
      DobDictGetCountDirect(value, &count);
      std::string out = "<<";
      for (int32_t i = 0; i < count; ++i) {
        SBAtom key = 0;
        DobObject* entry = nullptr;
        DobDictGetEntryDirect(value, i, &key, &entry);
        const char* text = SBAtomText(DobDocGetStream(doc), key);
        out += std::string(" /") + (text != nullptr ? text : "?") + " " +
               Show(doc, entry, depth - 1);
      }
      return out + " >>";
    }
    case DobArray: {
      int32_t length = 0;
      DobArrayGetLengthDirect(value, &length);
      std::string out = "[";
      for (int32_t i = 0; i < length; ++i) {
        DobObject* element = nullptr;
        DobArrayGetDirect(value, i, &element);
        out += (i > 0 ? " " : "") + Show(doc, element, depth - 1, true);
      }
      return out + "]";
    }
    case DobStream: {
      DobObject* dictionary = nullptr;
      DobGetStreamDirect(value, &dictionary, nullptr, nullptr);
      return "stream" + Show(doc, dictionary, depth - 1);
    }
    default:
      return "?";
  }
}

}  // namespace datest
