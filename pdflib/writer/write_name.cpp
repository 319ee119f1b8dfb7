// Writing names: the whole name, every byte the parser would not read back as itself escaped.
#include <array>

#include "pdflib/errors/report.h"
#include "pdflib/parser/parser.h"
#include "pdflib/writer/object_writer.h"
#include "pdflib/writer/writer_internal.h"

namespace {

// Why a name cannot be looked up: the atom layer's own number.
ErrorNumber LookupError(SBStream atomStream, SBAtom atom) {
  char probe[2];
  ErrorNumber err = SBNameFromAtom(atomStream, atom, probe, sizeof probe);
  return err != 0 ? err : kErrBadAtom;
}

// Bytes written as themselves: the parser's regular characters but '#'. A table, since every
// name of every object passes through here.
const std::array<bool, 256>& PlainNameBytes() {
  static const std::array<bool, 256> plain = [] {
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 256; ++byte) table[byte] = byte != '#' && OPIsRegularChar(byte);
    return table;
  }();
  return plain;
}

}  // namespace

ErrorNumber DobWriteName(SBStream output, SBAtom atom, SBStream atomStream) {
  if (SBIsBadStream(atomStream)) atomStream = output;
  const char* text = SBAtomText(atomStream, atom);
  if (text == nullptr) return LookupError(atomStream, atom);

  const std::array<bool, 256>& plain = PlainNameBytes();
  // Most names are plain bytes through and through: written as they stand (the terminating
  // zero is not plain, so the scan stops there or at the first byte to escape).
  const char* end = text;
  while (plain[static_cast<unsigned char>(*end)]) ++end;
  if (*end == '\0') {
    ErrorNumber err = SBWriteFast(output, "/", 1);
    if (err == 0) err = SBWriteFast(output, text, static_cast<int32_t>(end - text));
    return err;
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char buffer[512];
  int32_t fill = 0;
  buffer[fill++] = '/';
  for (const char* p = text; *p != '\0'; ++p) {
    if (fill > static_cast<int32_t>(sizeof buffer) - 3) {
      ErrorNumber err = SBWriteFast(output, buffer, fill);
      if (err != 0) return err;
      fill = 0;
    }
    const unsigned char byte = static_cast<unsigned char>(*p);
    if (plain[byte]) {
      buffer[fill++] = static_cast<char>(byte);
    } else {
      buffer[fill++] = '#';
      buffer[fill++] = kDigits[byte >> 4];
      buffer[fill++] = kDigits[byte & 0x0F];
    }
  }
  return SBWriteFast(output, buffer, fill);
}
