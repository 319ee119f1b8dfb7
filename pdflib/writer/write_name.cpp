// Writing names: the whole name, every byte the parser would not read back as itself escaped.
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

}  // namespace

ErrorNumber DobWriteName(SBStream output, SBAtom atom, SBStream atomStream) {
  if (SBIsBadStream(atomStream)) atomStream = output;
  const char* text = SBAtomText(atomStream, atom);
  if (text == nullptr) return LookupError(atomStream, atom);

  static constexpr char kDigits[] = "0123456789ABCDEF";
  char buffer[512];
  int32_t fill = 0;
  buffer[fill++] = '/';
  for (const char* p = text; *p != '\0'; ++p) {
    if (fill > static_cast<int32_t>(sizeof buffer) - 3) {
      ErrorNumber err = SBWrite(output, buffer, fill);
      if (err != 0) return err;
      fill = 0;
    }
    const unsigned char byte = static_cast<unsigned char>(*p);
    if (byte != '#' && OPIsRegularChar(byte)) {
      buffer[fill++] = static_cast<char>(byte);
    } else {
      buffer[fill++] = '#';
      buffer[fill++] = kDigits[byte >> 4];
      buffer[fill++] = kDigits[byte & 0x0F];
    }
  }
  return SBWrite(output, buffer, fill);
}
