// The registry file's text: a header line, then "[key]" lines each followed by its values as
// "name=type:payload". Names, paths and string payloads escape bytes that would break a line
// as %XX, so any byte string survives; DWORDs are 8 hex digits, binaries 2 hex digits a byte.
#include <cstring>

#include "platform/registry/registry.h"

namespace {

// RegParseTree rejects text whose first line is not exactly this.
constexpr const char* kHeader = "QUORVEX-REGISTRY 1";

// Escapes control bytes, space, DEL and the delimiters; a newline (0x0A) falls below 0x21. Bytes
// 0x80 and above pass through.
bool NeedsEscape(unsigned char ch) {
  return ch < 0x21 || ch == 0x7f || ch == '%' || ch == '=' || ch == '[' || ch == ']' ||
         ch == ':';
}

const char kHex[] = "0123456789ABCDEF";

// Each escaped byte becomes '%' and two upper-case hex digits: '=' (0x3D) is written "%3D".
void AppendEscaped(std::string* out, const std::string& text) {
  for (unsigned char ch : text) {
    if (NeedsEscape(ch)) {
      out->push_back('%');
      out->push_back(kHex[ch >> 4]);
      out->push_back(kHex[ch & 15]);
    } else {
      out->push_back(static_cast<char>(ch));
    }
  }
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

bool Unescape(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    if (ch != '%') {
      // A raw delimiter is an error rather than being misread as part of a name or payload.
      if (NeedsEscape(ch) && ch != ' ') return false;  // a hand-written space is plain
      out->push_back(static_cast<char>(ch));
      continue;
    }
    // The '%' at i needs its two digits at i+1 and i+2.
    if (i + 2 >= text.size()) return false;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out->push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return true;
}

// Two hex digits a byte, in either case; an odd length fails, and "0aFF" gives {0x0A, 0xFF}.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>* out) {
  if (text.size() % 2 != 0) return false;
  out->clear();
  out->reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out->push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}

bool ParseValueLine(const std::string& line, std::string* name, RegValue* value) {
  // Names are escaped, so the first '=' ends the name.
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return false;
  if (!Unescape(line.substr(0, equals), name)) return false;
  const size_t colon = line.find(':', equals + 1);
  if (colon == std::string::npos) return false;
  const std::string type = line.substr(equals + 1, colon - equals - 1);
  const std::string payload = line.substr(colon + 1);
  if (type == "sz") {
    std::string text;
    if (!Unescape(payload, &text)) return false;
    value->type = kRegSz;
    value->data.assign(text.begin(), text.end());
    return true;
  }
  if (type == "hex") {
    value->type = kRegBinary;
    return ParseHexBytes(payload, &value->data);
  }
  if (type == "dword") {
    if (payload.size() != 8) return false;
    std::vector<uint8_t> bytes;
    if (!ParseHexBytes(payload, &bytes)) return false;
    // Written most significant digit first; kept little-endian like the system's values.
    value->type = kRegDword;
    // "0000012C" parses to {00,00,01,2C} and is stored as {2C,01,00,00}, which is 300.
    value->data = {bytes[3], bytes[2], bytes[1], bytes[0]};
    return true;
  }
  // An unknown type name fails the whole file.
  return false;
}

}  // namespace

std::string RegFormatTree(const RegTree& tree) {
  // Keys and values come out in map order, so equal trees give equal text, which ChangeTree's
  // comparison relies on.
  std::string out = kHeader;
  out += '\n';
  for (const auto& [path, values] : tree.keys) {
    out += '[';
    AppendEscaped(&out, path);
    out += "]\n";
    for (const auto& [name, value] : values) {
      AppendEscaped(&out, name);
      if (value.type == kRegSz) {
        out += "=sz:";
        AppendEscaped(&out, std::string(value.data.begin(), value.data.end()));
      } else if (value.type == kRegDword && value.data.size() == 4) {
        out += "=dword:";
        for (int i = 3; i >= 0; --i) {
          out.push_back(kHex[value.data[i] >> 4]);
          out.push_back(kHex[value.data[i] & 15]);
        }
      } else {
        out += "=hex:";
        for (uint8_t byte : value.data) {
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 15]);
        }
      }
      out += '\n';
    }
  }
  return out;
}

bool RegParseTree(const std::string& text, RegTree* treeOut) {
  RegTree tree;
  size_t at = 0;
  bool first = true;
  std::map<std::string, RegValue, RegNameLess>* current = nullptr;
  while (at < text.size()) {
    // A last line without '\n' is still read.
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (first) {
      if (line != kHeader) return false;
      first = false;
      continue;
    }
    if (line.empty()) continue;
    if (line.front() == '[') {
      // "[]" names the root key; a line like "[x" fails.
      if (line.back() != ']' || line.size() < 2) return false;
      std::string path;
      if (!Unescape(line.substr(1, line.size() - 2), &path)) return false;
      // A repeated key line adds to the same key.
      current = &tree.keys[path];
      continue;
    }
    // A value line before any key line fails.
    if (current == nullptr) return false;
    std::string name;
    RegValue value;
    if (!ParseValueLine(line, &name, &value)) return false;
    (*current)[name] = std::move(value);
  }
  // Empty text has no header and fails.
  if (first) return false;
  *treeOut = std::move(tree);
  return true;
}
