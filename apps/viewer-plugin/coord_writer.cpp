#include "apps/viewer-plugin/coord_writer.h"

#include <charconv>

#include "apps/viewer-plugin/command_catalogue.h"
#include "core/error_numbers.h"
#include "pdflib/stream/sb.h"

namespace {

// Commands the reader knows but the catalogue offers no slot for; the reader keeps the parameter
// of all of them but 512.
bool ReaderTakesParameter(int32_t code) { return code != 512; }

// " %lf" of a 16.16 value, independent of the process locale.
void AppendPoints(std::string* line, Fixed value) {
  char text[64];
  const double points = static_cast<double>(value) / 65536.0;
  auto result = std::to_chars(text, text + sizeof text, points, std::chars_format::fixed, 6);
  line->push_back(' ');
  line->append(text, result.ptr);
}

void AppendParameter(std::string* line, const char16_t* parameter) {
  static constexpr char kHex[] = "0123456789abcdef";
  line->append(" <");
  for (int32_t i = 0; i < kCPRectTextUnits - 1 && parameter[i] != u'\0'; ++i) {
    const unsigned unit = parameter[i];
    const char digits[4] = {kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15],
                            kHex[unit & 15]};
    line->append(digits, 4);
  }
  line->push_back('>');
}

void AppendNumber(std::string* line, int32_t value) {
  char text[16];
  auto result = std::to_chars(text, text + sizeof text, static_cast<long>(value));
  line->push_back(' ');
  line->append(text, result.ptr);
}

}  // namespace

std::string CoordinateFileLine(const CPCoordinateRect& record) {
  const int32_t slot = CommandTableIndexOf(record.code);
  const CommandSlot* entry = CommandTableSlot(slot);
  const char* keyword = nullptr;
  bool firstInteger = false, secondInteger = false, string = false;
  if (entry != nullptr) {
    keyword = entry->keyword;
    firstInteger = entry->firstInteger != 0;
    secondInteger = entry->secondInteger != 0;
    string = entry->stringFlag != 0;
  } else if ((keyword = CPCoordinateKeyword(record.code)) != nullptr) {
    // Read from a file but not offered by the catalogue: written back as the reader spells it,
    // so that saving a file loses none of its commands.
    string = ReaderTakesParameter(record.code);
  } else {
    return "unknown command\r\n";
  }
  std::string line = keyword;
  AppendPoints(&line, record.left);
  AppendPoints(&line, record.top);
  AppendPoints(&line, record.right);
  AppendPoints(&line, record.bottom);
  if (firstInteger) AppendNumber(&line, record.number1);
  if (secondInteger) AppendNumber(&line, record.number2);
  if (string) AppendParameter(&line, record.parameter);
  line.append("\r\n");
  return line;
}

int32_t CoordinateFileFirstLongLine(const CPCoordinateRect* table, int32_t count) {
  if (table == nullptr) return -1;
  for (int32_t i = 0; i < count; ++i) {
    if (CoordinateFileLine(table[i]).size() - 2 > static_cast<size_t>(kCoordinateLineMax)) return i;
  }
  return -1;
}

ErrorNumber CoordinateFileWrite(SBStream stream, const CPCoordinateRect* table, int32_t count,
                                const char16_t* /*fileName*/, int32_t /*zero*/,
                                int32_t /*includeAll*/, int32_t /*skipHeader*/) {
  if (table == nullptr) return kErrNullParameter;
  for (int32_t i = 0; i < count; ++i) {
    const std::string line = CoordinateFileLine(table[i]);
    const ErrorNumber err = SBWriteString(stream, line.c_str());
    if (err != 0) return err;
  }
  return 0;
}
