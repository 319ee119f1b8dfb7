// Path blocks and temporary paths.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pdflib/errors/report.h"
#include "pdflib/file/pf_internal.h"
#include "pdflib/memory/mm.h"
#include "pdflib/util/util.h"
#include "platform/text/utf8.h"

namespace {

// Temporary paths are cut to 1023 narrow bytes, or to 511 UTF-16 units (1024 / 2 - 1) when wide,
// before PFCreatePath checks their length.
constexpr size_t kTempPathBytes = 1024;

// Counts units up to limit and never reads past it. With limit set to the maximum plus one, any
// longer text comes back as maximum plus one, which the caller then refuses.
size_t BoundedWideLength(const char16_t* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length] != u'\0') ++length;
  return length;
}

// Uses TMPDIR when it is set and not empty, else "/tmp", and always ends the folder with a
// separator. For example, TMPDIR=/var/t gives "/var/t/".
std::string SystemTempFolder() {
  const char* variable = std::getenv("TMPDIR");
  std::string folder = variable != nullptr && variable[0] != '\0' ? variable : "/tmp";
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

}  // namespace

PFPath PFCreatePath(const void* text, int wide, int32_t line, const char* sourcePath) {
  if (text == nullptr) {
    ReportWarning(kErrNullParameter, line, sourcePath);
    return nullptr;
  }
  // Scan no further than the block could hold: a longer text is refused, never cut.
  const size_t length =
      wide ? BoundedWideLength(static_cast<const char16_t*>(text), kPFPathMaxWide + 1)
           : strnlen(static_cast<const char*>(text), kPFPathMaxNarrow + 1);
  if (length > static_cast<size_t>(wide ? kPFPathMaxWide : kPFPathMaxNarrow)) {
    ReportError(kErrBadFilename, line, sourcePath);
    return nullptr;
  }
  // A failed allocation returns null with no report here.
  auto path = static_cast<PFPath>(MMNewSmall(kPFPathBytes, 1, line, sourcePath));
  if (path == nullptr) return nullptr;
  std::memcpy(path, text, length * (wide ? sizeof(char16_t) : 1));
  return path;
}

void PFDestroyPath(PFPath path) {
  if (path == nullptr) {
    ReportWarning(kErrFreeNullPath, __LINE__, __FILE__);
    return;
  }
  MMFreeSmall(path);
}

// Copies at most size - 1 bytes, and never more than kPFPathMaxNarrow, then ends the text. For
// example, "abcdef" with size 5 gives "abcd". A size below 1 leaves no room for the terminator, so
// it is refused.
ErrorNumber PFGetPathText(PFPath path, char* buffer, int32_t size) {
  if (path == nullptr || buffer == nullptr) return kErrNullParameter;
  if (size < 1) return kErrBadParameter;
  const size_t count = strnlen(path, std::min<size_t>(static_cast<size_t>(size) - 1,
                                                      static_cast<size_t>(kPFPathMaxNarrow)));
  std::memcpy(buffer, path, count);
  buffer[count] = '\0';
  return 0;
}

// Joins the folder (or the system temporary folder when folder is null or empty) to the base name
// of path. When wide, the UTF-8 folder is first converted to UTF-16.
PFPath PFCreateTempPath(const void* path, int wide, const char* folder) {
  if (path == nullptr) {
    ReportWarning(kErrNullParameter, __LINE__, __FILE__);
    return nullptr;
  }
  const std::string folderText = folder != nullptr && folder[0] != '\0' ? folder : SystemTempFolder();
  if (wide) {
    std::u16string text = PlatformUtf8ToUtf16(folderText);
    text += GetBaseNameWide(static_cast<const char16_t*>(path));
    if (text.size() > kTempPathBytes / 2 - 1) text.resize(kTempPathBytes / 2 - 1);
    return PFCreatePath(text.c_str(), 1, __LINE__, __FILE__);
  }
  std::string text = folderText + GetBaseName(static_cast<const char*>(path));
  if (text.size() > kTempPathBytes - 1) text.resize(kTempPathBytes - 1);
  return PFCreatePath(text.c_str(), 0, __LINE__, __FILE__);
}
