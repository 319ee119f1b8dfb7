// Helpers of the coordinate-file tests: reading a coordinate file given as text, records made by
// hand, UTF-16 literals from ASCII, and the warnings the code under test shows.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pdflib/coord/coord_rect.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/memory/mm.h"
#include "pdflib/stream/sb.h"
#include "pdflib/util/util.h"
#include "platform/ui/ui_headless.h"
#include "tests/support/fixtures.h"

namespace coordtest {

// Widens each byte to one UTF-16 unit of the same value, so ASCII passes through as it is and a
// Latin-1 byte such as 0xE9 becomes U+00E9; no UTF-8 decoding is done.
inline std::u16string W(const std::string& text) {
  std::u16string wide;
  for (unsigned char c : text) wide.push_back(c);
  return wide;
}

// Expected rectangle sides in the tests are built with this helper, e.g. Fx(700.5) for a side
// written as 700.5 in the file text.
inline Fixed Fx(double points) { return FixedFromDouble(points); }

// Records are large; tests keep them on the heap.
using Records = std::vector<CPCoordinateRect>;
// The memset after construction zero-fills every record byte, text buffers included, so each field
// starts at zero whatever the default constructor leaves.
inline Records MakeRecords(size_t count) {
  Records records(count);
  std::memset(static_cast<void*>(records.data()), 0, count * sizeof(CPCoordinateRect));
  return records;
}

// The text and its terminating NUL must fit in kCPRectTextUnits units; when they don't, the ASSERT
// marks the test failed and returns from this void helper before anything is copied.
inline void SetText(char16_t* field, const std::u16string& text) {
  ASSERT_LT(text.size(), size_t{kCPRectTextUnits});
  text.copy(field, text.size());
  field[text.size()] = u'\0';
}

// Stops at the first NUL but never reads past kCPRectTextUnits units, so a field that is
// unterminated or filled with garbage still gives a bounded string.
inline std::u16string Text(const char16_t* field) {
  size_t n = 0;
  while (n < size_t{kCPRectTextUnits} && field[n] != u'\0') ++n;
  return std::u16string(field, n);
}

// Zeroes the whole record first, so the rectangle, the found state and the other texts are zero
// and only the code, the parameter and the two numbers carry values.
inline CPCoordinateRect MakeRecord(int32_t code, const std::string& parameter = "",
                                   int32_t number1 = 0, int32_t number2 = 0) {
  CPCoordinateRect record;
  std::memset(static_cast<void*>(&record), 0, sizeof(record));
  record.code = code;
  SetText(record.parameter, W(parameter));
  record.number1 = number1;
  record.number2 = number2;
  return record;
}

// Collects the message boxes shown while it lives (reports are not silent meanwhile).
class Warnings {
 public:
  // Saves the previous silent mode and sets it to 0 so that reports show message boxes. It then
  // installs a headless script whose message-box handler records each text and answers 1.
  Warnings() : previousSilent_(gSilentMode.exchange(0)) {
    UIHeadlessScript script;
    script.messageBox = [this](UIWindow, const std::string& text, const std::string&, uint32_t) {
      shown_.push_back(text);
      return 1;
    };
    scoped_ = std::make_unique<UIScopedHeadlessScript>(script);
  }
  // Removes the script before restoring the silent mode, which undoes the constructor's steps in
  // reverse order.
  ~Warnings() {
    scoped_.reset();
    gSilentMode.store(previousSilent_);
  }
  // Copying is deleted because the handler captures this; a copy would leave the script writing
  // into the original object's vector.
  Warnings(const Warnings&) = delete;
  Warnings& operator=(const Warnings&) = delete;
  const std::vector<std::string>& shown() const { return shown_; }

 private:
  int32_t previousSilent_;
  std::vector<std::string> shown_;
  std::unique_ptr<UIScopedHeadlessScript> scoped_;
};

// An open stream on a file holding the given bytes.
class TextStream {
 public:
  // Writes the bytes into a file in this object's own temporary directory, then opens it for
  // reading and wraps it in a stream. Failures are only EXPECTs, so the test goes on with a null
  // stream.
  explicit TextStream(const std::string& bytes, const std::string& name = "file.crd") {
    testsupport::WriteFile(dir_.File(name), bytes);
    PFFile file = nullptr;
    EXPECT_EQ(PFOpenFile(dir_.File(name).c_str(), &file, kPFRead, 0), 0u);
    EXPECT_EQ(SBOpenStream(file, &stream_), 0u);
  }
  // Closes the stream only if it was opened, so a failed open in the constructor is not closed.
  ~TextStream() {
    if (stream_ != nullptr) SBCloseStream(stream_);
  }
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  SBStream stream() const { return stream_; }
  const testsupport::TempDir& dir() const { return dir_; }

 private:
  // Declared before stream_, so the directory exists when the constructor body writes the file.
  // The destructor closes the stream before the directory is destroyed.
  testsupport::TempDir dir_;
  SBStream stream_ = nullptr;
};

// Everything one read of a coordinate file gives.
struct ReadResult {
  ErrorNumber error = 0;
  Records records;
  int32_t count = 0;
  // Starts at -1 so a test can tell whether the reader wrote it; the tests expect 1 when the file
  // sets no includeAll value.
  int32_t includeAll = -1;
  int32_t skipHeader = 0;
  std::u16string extractName;
  std::vector<std::string> warnings;
};

// Passes the reader maximum zeroed records (none for a maximum of zero or less), a zeroed name
// buffer and a list output. Warnings shown during the read are captured. keepOptions selects
// CPReadCoordinateFileKeepOptions, which has no last argument; the other call passes nullptr
// there.
inline ReadResult ReadCoordinates(const std::string& text, int32_t maximum = 300,
                                  bool keepOptions = false) {
  ReadResult result;
  result.records = MakeRecords(static_cast<size_t>(maximum > 0 ? maximum : 0));
  char16_t extract[kCPNameUnits] = {};
  Warnings warnings;
  TextStream file(text);
  SBStream list = nullptr;
  if (keepOptions) {
    result.error = CPReadCoordinateFileKeepOptions(file.stream(), result.records.data(),
                                                   &result.count, maximum, extract, &list,
                                                   &result.includeAll, &result.skipHeader);
  } else {
    result.error = CPReadCoordinateFile(file.stream(), result.records.data(), &result.count,
                                        maximum, extract, &list, &result.includeAll,
                                        &result.skipHeader, nullptr);
  }
  // Closes any list stream the reader opened, so a test that only looks at the result leaves no
  // stream open.
  if (list != nullptr) SBCloseStream(list);
  // The buffer starts zero-filled, so a file without extractFilename gives an empty name; the
  // constructor reads up to the first NUL.
  result.extractName = std::u16string(extract);
  // Copied while the Warnings object still lives; its vector is gone once this function returns.
  result.warnings = warnings.shown();
  return result;
}

}  // namespace coordtest
