// The trace log. Open, close and every write hold one lock, so a writer never uses a descriptor
// that another thread has just closed (or that the system has already handed out again).
#include "pdflib/util/trace_log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

#include "platform/ui/ui.h"

namespace {

constexpr size_t kFormatBytes = 900;
constexpr size_t kDefaultNameChars = 263;  // a 264-character name buffer

std::mutex gLogLock;
int gLogFd = -1;                  // under gLogLock
std::atomic<bool> gLogOpen{false};  // lets writers skip formatting while the log is closed

void WriteLocked(const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(gLogFd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // write failures of the trace log are ignored
    bytes += written;
    count -= static_cast<size_t>(written);
  }
}

void WriteBytes(const void* bytes, size_t count) {
  if (count == 0 || !gLogOpen.load()) return;
  std::lock_guard<std::mutex> lock(gLogLock);
  if (gLogFd >= 0) WriteLocked(static_cast<const char*>(bytes), count);
}

// The filter is a list of zero-terminated texts ended by an empty one: description, pattern,
// description, pattern ...
std::vector<std::pair<std::string, std::string>> ParseFilter(const char* filter) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (filter == nullptr) return pairs;
  while (filter[0] != '\0') {
    std::string description = filter;
    filter += description.size() + 1;
    if (filter[0] == '\0') break;
    std::string pattern = filter;
    filter += pattern.size() + 1;
    pairs.emplace_back(std::move(description), std::move(pattern));
  }
  return pairs;
}

constexpr char kTextFileFilter[] = "Text File (*.txt)\0*.txt\0Any Files (*.*)\0*.*\0";

}  // namespace

void LogOpenDefault() {
  LogOpen("Create log file as", "vezuvi.txt", kTextFileFilter);
  LogWriteString("Log file\r\n");
}

void LogOpen(const char* title, const char* defaultName, const char* filter) {
  LogClose();
  UIFileDialog dialog;
  dialog.save = true;
  dialog.title = title != nullptr ? title : "";
  dialog.initialName = defaultName != nullptr ? defaultName : "";
  if (dialog.initialName.size() > kDefaultNameChars) dialog.initialName.resize(kDefaultNameChars);
  dialog.filters = ParseFilter(filter);
  dialog.defaultExtension = "txt";
  dialog.overwritePrompt = true;
  dialog.maxChars = static_cast<int32_t>(kDefaultNameChars);
  std::string path;
  if (!UIChooseFile(dialog, &path)) return;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  // Every write goes straight to the system, so a crash loses nothing already written.
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  std::lock_guard<std::mutex> lock(gLogLock);
  if (gLogFd >= 0) ::close(gLogFd);  // opened by another thread meanwhile
  gLogFd = fd;
  gLogOpen.store(true);
}

void LogClose() {
  std::lock_guard<std::mutex> lock(gLogLock);
  if (gLogFd >= 0) ::close(gLogFd);
  gLogFd = -1;
  gLogOpen.store(false);
}

int LogIsOpen() { return gLogOpen.load() ? 1 : 0; }

void LogWrite(const void* bytes, int32_t count) {
  if (bytes == nullptr || count < 1) return;
  WriteBytes(bytes, static_cast<size_t>(count));
}

void LogWriteString(const char* text) {
  if (text == nullptr) return;
  WriteBytes(text, std::char_traits<char>::length(text));
}

void LogText(const char* text) { LogWriteString(text); }

void LogPrintf(const char* format, ...) {
  if (format == nullptr || !gLogOpen.load()) return;
  char buffer[kFormatBytes];
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (length < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(length) < sizeof buffer) {
    va_end(again);
    WriteBytes(buffer, static_cast<size_t>(length));
    return;
  }
  // Longer than the usual buffer: format it whole rather than cut it.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  WriteBytes(text.data(), static_cast<size_t>(length));
}

void LogNumber(int32_t value) { LogPrintf("%ld", static_cast<long>(value)); }

void LogHexDump(const void* bytes, int32_t count) {
  if (bytes == nullptr || count < 1 || !gLogOpen.load()) return;
  static constexpr char kDigits[] = "0123456789abcdef";
  const auto* data = static_cast<const unsigned char*>(bytes);
  std::string text;
  text.reserve(static_cast<size_t>(count) * 3);
  for (int32_t i = 0; i < count; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
    text += ' ';
  }
  WriteBytes(text.data(), text.size());
}
