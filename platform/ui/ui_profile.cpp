// INI profile files.
#include "platform/ui/ui_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// '\r' counts as a blank, so a CRLF line trims to the same text as an LF one.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// ASCII only: any byte outside 'A'..'Z' is compared as it is.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// A line with its end-of-line characters.
struct Line {
  std::string_view body;  // without '\n'
  std::string_view full;  // with it, when present
};

// The lines are views into text, which must outlive them. "a\nb" gives bodies "a" and "b" with
// fulls "a\n" and "b"; a final '\n' adds no empty line, and empty text gives no lines.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      lines.push_back({text.substr(at), text.substr(at)});
      break;
    }
    lines.push_back({text.substr(at, end - at), text.substr(at, end - at + 1)});
    at = end + 1;
  }
  return lines;
}

// The section name of "[name]" lines.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  // The name ends at the first ']': "[]" gives an empty name, while "[a" is no section and is read
  // as an ordinary line.
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// The key of "key=value" lines (comments have none).
std::optional<std::string_view> KeyOf(std::string_view line, std::string_view* valueOut) {
  const std::string_view trimmed = Trim(line);
  // Comment lines and lines that look like section headers have no key, nor does a line without
  // '='.
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  if (valueOut != nullptr) *valueOut = Trim(line.substr(equals + 1));
  // Both sides are trimmed: "  Width = 640 " gives key "Width" and value "640".
  return Trim(line.substr(0, equals));
}

std::optional<std::string> ReadFile(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string text;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  std::fclose(file);
  return text;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat info;
  // An existing path counts only when it is a folder; otherwise parents are made first, and EEXIST
  // is accepted for a folder made meanwhile.
  if (stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) {
    return false;
  }
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && !MakeFolders(path.substr(0, slash))) return false;
  // The temporary file sits in the target's folder, so the rename replaces the file in one step.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  bool written = fchmod(fd, 0600) == 0;
  size_t done = 0;
  while (written && done < text.size()) {
    const ssize_t count = write(fd, text.data() + done, text.size() - done);
    // A write interrupted by a signal is retried; a write of 0 bytes counts as failure so the loop
    // cannot spin.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) written = false;
    else done += static_cast<size_t>(count);
  }
  written = fsync(fd) == 0 && written;
  written = close(fd) == 0 && written;
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    // On any failure the temporary file is removed and the old file stays as it was.
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> UIProfileFind(std::string_view text, std::string_view section,
                                         std::string_view key) {
  // Keys before the first section header belong to no section and are never found.
  bool inSection = false;
  for (const Line& line : SplitLines(text)) {
    if (auto name = SectionName(line.body)) {
      // A later header with the same name starts matching again; the first matching key in file
      // order wins.
      inSection = SameNoCase(*name, section);
      continue;
    }
    if (!inSection) continue;
    std::string_view value;
    auto lineKey = KeyOf(line.body, &value);
    if (lineKey && SameNoCase(*lineKey, key)) return std::string(value);
  }
  return std::nullopt;
}

std::string UIProfileSet(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
  // Entries always end with CRLF, whatever line ends the file itself uses.
  const std::string entry = std::string(key) + "=" + std::string(value) + "\r\n";
  // A last line without its end gets one, so nothing is ever appended onto it.
  std::string whole(text);
  if (!whole.empty() && whole.back() != '\n') whole += "\r\n";
  const std::vector<Line> lines = SplitLines(whole);
  std::string out;
  bool inSection = false;
  bool done = false;
  size_t sectionEnd = std::string::npos;  // where the matching section's last key line ends
  for (const Line& line : lines) {
    if (auto name = SectionName(line.body)) {
      // Once the key is replaced no later section is searched; until then every section of that
      // name is, and sectionEnd ends in the last of them.
      inSection = !done && SameNoCase(*name, section);
      out.append(line.full);
      // Set right after the header, so a key added to an empty section goes directly under it.
      if (inSection) sectionEnd = out.size();
      continue;
    }
    if (inSection && !done) {
      auto lineKey = KeyOf(line.body, nullptr);
      if (lineKey && SameNoCase(*lineKey, key)) {
        out += entry;
        done = true;
        continue;
      }
      // Blank lines don't move sectionEnd, so a new key goes before the blank lines that part
      // sections: in "[a]\r\nx=1\r\n\r\n[b]\r\n", setting y in a lands right after "x=1\r\n".
      if (!Trim(line.body).empty()) {
        out.append(line.full);
        sectionEnd = out.size();
        continue;
      }
    }
    out.append(line.full);
  }
  if (done) return out;
  if (sectionEnd != std::string::npos) {
    out.insert(sectionEnd, entry);
    return out;
  }
  // No section of that name exists, so a new one goes at the end, on its own line because whole
  // ends with a newline.
  out += "[" + std::string(section) + "]\r\n" + entry;
  return out;
}

std::string UIProfileGetString(const std::string& path, const std::string& section,
                               const std::string& key, const std::string& defaultValue) {
  auto text = ReadFile(path);
  if (!text) return defaultValue;
  auto value = UIProfileFind(*text, section, key);
  if (!value) return defaultValue;
  // Quotes come off only as a matching pair: "'a" stays as it is, and a value of two double quotes
  // gives the empty string.
  if (value->size() >= 2 && (value->front() == '"' || value->front() == '\'') &&
      value->back() == value->front()) {
    return value->substr(1, value->size() - 2);
  }
  return *value;
}

int32_t UIProfileGetInt(const std::string& path, const std::string& section,
                        const std::string& key, int32_t defaultValue) {
  auto text = ReadFile(path);
  if (!text) return defaultValue;
  auto value = UIProfileFind(*text, section, key);
  if (!value) return defaultValue;
  std::string_view digits = *value;
  bool negative = false;
  if (!digits.empty() && digits.front() == '-') {
    negative = true;
    digits.remove_prefix(1);
  }
  // Digits accumulate in uint32_t before the sign is applied: "-0x1F" gives 31, then 0u - 31,
  // which casts to -31.
  uint32_t number = 0;
  // "0x" alone has no hexadecimal digits and falls to the decimal branch, which reads the '0',
  // stops at 'x' and gives 0.
  if (digits.size() > 2 && digits[0] == '0' && Lower(digits[1]) == 'x') {
    for (char c : digits.substr(2)) {
      const char l = Lower(c);
      const int digit = l >= '0' && l <= '9' ? l - '0' : l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
      if (digit < 0) break;
      number = number * 16 + static_cast<uint32_t>(digit);
    }
  } else {
    for (char c : digits) {
      if (c < '0' || c > '9') break;
      number = number * 10 + static_cast<uint32_t>(c - '0');
    }
  }
  return static_cast<int32_t>(negative ? 0u - number : number);
}

int UIProfileWriteString(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& value) {
  // A missing file reads as empty text, so the write creates it with just the new section.
  const std::string text = ReadFile(path).value_or(std::string());
  return WriteWhole(path, UIProfileSet(text, section, key, value)) ? 1 : 0;
}

int UIProfileWriteInt(const std::string& path, const std::string& section,
                      const std::string& key, int32_t value) {
  return UIProfileWriteString(path, section, key, std::to_string(value));
}
