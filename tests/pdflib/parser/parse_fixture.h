// Shared by the parser and cross-reference tests: a file stream over given bytes, a heap, a
// readable form of parsed objects, and a capture of what gets reported.
#pragma once

#include <cstdio>
#include <string>

#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob.h"
#include "pdflib/parser/parser.h"
#include "pdflib/stream/sb.h"
#include "tests/support/fixtures.h"

namespace parsetest {

// The bytes in a temporary file, open as a file stream, plus a heap for parsed objects.
class BytesStream {
 public:
  explicit BytesStream(const std::string& bytes) {
    const std::string path = dir_.File("input.pdf");
    testsupport::WriteFile(path, bytes);
    PFFile file = nullptr;
    if (PFOpenFile(path.c_str(), &file, kPFRead, 0) == 0 && SBOpenStream(file, &stream_) != 0)
      PFCloseFile(file);
    MMCreateHeap(&heap_, 100000, __LINE__, "parse test", 0);
  }
  ~BytesStream() {
    if (stream_ != nullptr) SBCloseStream(stream_);
    if (heap_ != nullptr) MMDestroyHeap(heap_);
  }
  BytesStream(const BytesStream&) = delete;
  BytesStream& operator=(const BytesStream&) = delete;

  SBStream stream() const { return stream_; }
  MMHeap heap() const { return heap_; }
  ErrorNumber Parse(DobObject* out, DobDoc document = nullptr) {
    return OPParseObject(stream_, heap_, out, document);
  }
  int64_t Position() const {
    int64_t position = -1;
    SBGetPos(stream_, &position);
    return position;
  }

 private:
  testsupport::TempDir dir_;
  SBStream stream_ = nullptr;
  MMHeap heap_ = nullptr;
};

// A compact text of an object: 12, f213000 (a Fixed), true, null, /Name, (bytes with \xHH for
// bytes outside 32-126), [a b], <</Key value>>, 5 R, stream<<...>>@offset.
inline std::string Describe(const DobObject* object, SBStream stream) {
  switch (DobGetRawType(object)) {
    case DobNull:
      return "null";
    case DobInt:
      return std::to_string(static_cast<int32_t>(DobGetRawValue(object)));
    case DobFixed:
      return "f" + std::to_string(static_cast<int32_t>(DobGetRawValue(object)));
    case DobBoolean:
      return DobGetRawValue(object) != 0 ? "true" : "false";
    case DobName: {
      const char* text = SBAtomText(stream, static_cast<SBAtom>(DobGetRawValue(object)));
      return std::string("/") + (text != nullptr ? text : "?");
    }
    case DobRef:
      return std::to_string(DobGetRawValue(object)) + " R";
    case DobString: {
      const unsigned char* bytes = nullptr;
      int32_t length = 0;
      if (DobGetString(object, &bytes, &length, nullptr, nullptr) != 0) return "(?)";
      std::string out = "(";
      for (int32_t i = 0; i < length; ++i) {
        if (bytes[i] >= 32 && bytes[i] <= 126) {
          out += static_cast<char>(bytes[i]);
        } else {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", bytes[i]);
          out += hex;
        }
      }
      return out + ")";
    }
    case DobArray: {
      int32_t length = 0;
      DobArrayGetLengthDirect(object, &length);
      std::string out = "[";
      for (int32_t i = 0; i < length; ++i) {
        DobObject* element = nullptr;
        DobArrayGetDirect(object, i, &element);
        out += (i > 0 ? " " : "") + Describe(element, stream);
      }
      return out + "]";
    }
    case DobDict: {
      int32_t count = 0;
      DobDictGetCountDirect(object, &count);
      std::string out = "<<";
      for (int32_t i = 0; i < count; ++i) {
        SBAtom key = 0;
        DobObject* value = nullptr;
        DobDictGetEntryDirect(object, i, &key, &value);
        const char* text = SBAtomText(stream, key);
        out += (i > 0 ? " /" : "/") + std::string(text != nullptr ? text : "?") + " " +
               Describe(value, stream);
      }
      return out + ">>";
    }
    case DobStream: {
      DobObject* dictionary = nullptr;
      int64_t offset = -1;
      DobGetStreamDirect(object, &dictionary, nullptr, &offset);
      return "stream" + Describe(dictionary, stream) + "@" + std::to_string(offset);
    }
    default:
      return "?";
  }
}

// Everything reported (not warned) while it lives; no dialog is attempted meanwhile.
class ReportCapture {
 public:
  ReportCapture() : previousSilent_(gSilentMode.load()) {
    path_ = dir_.File("status.log");
    gSilentMode = 1;
    OpenStatusLog(path_.c_str());
  }
  ~ReportCapture() {
    CloseStatusLog();
    gSilentMode = previousSilent_;
  }
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  std::string Text() const { return testsupport::ReadFile(path_); }
  // A report of code appears as "(code)  from source code" in the report's head line.
  bool Reported(ErrorNumber code) const {
    return Text().find("(" + std::to_string(code) + ")  from") != std::string::npos;
  }
  bool NothingReported() const { return Text().find("Error: ") == std::string::npos; }

 private:
  testsupport::TempDir dir_;
  std::string path_;
  int32_t previousSilent_;
};

}  // namespace parsetest
