// Writing one object as PDF syntax. The spacing and line ends are part of the output format:
// a dictionary is "<< \r" then "key value \r" per entry then ">> ", an array "[ a b ]".
#include "pdflib/writer/object_writer.h"

#include <charconv>
#include <cstring>

#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/writer/writer_internal.h"

namespace {

using dobwriter::Put;

// Direct values nest only as deep as the parser allows; this bound keeps a value that was
// built to contain itself from exhausting the stack.
constexpr int kMaxNesting = 1024;

ErrorNumber WriteValue(SBStream output, const DobObject* object, DobDoc document, int depth,
                       DobRefWriter* refs);

// Twenty-four bytes hold any int64_t in decimal (at most 20 characters with the sign), so to_chars
// cannot run out of room; -42 goes out as the 3 bytes "-42".
ErrorNumber WriteInteger(SBStream output, int64_t value) {
  char text[24];
  auto result = std::to_chars(text, text + sizeof text, value);
  return SBWriteFast(output, text, static_cast<int32_t>(result.ptr - text));
}

// A real with a fraction gets four rounded decimals, a whole one none.
ErrorNumber WriteFixed(SBStream output, Fixed value) {
  // Low 16 bits of zero mean a whole value, and the arithmetic shift gives its integer part:
  // 0x00480000 writes "72", 0xFFFF0000 writes "-1". Otherwise FormatFixed writes, for example,
  // 0x00008000 as "0.5000".
  if ((static_cast<uint32_t>(value) & 0xFFFFu) == 0) return WriteInteger(output, value >> 16);
  char text[dobwriter::kFixedTextSize];
  return SBWriteFast(output, text, dobwriter::FormatFixed(value, text));
}

// The text of a value that needs nothing looked up (a number, a boolean, null, a reference
// unless refs writes those) into text (room for kSimpleTextSize bytes); 0 for any other value.
// The same text WriteValue writes: arrays of numbers go out in a few writes instead of two per
// element.
constexpr int32_t kSimpleTextSize = 32;

// Null always gives 4, so a return of 0 can only mean the value must go through WriteValue.
int32_t FormatSimple(const DobObject* object, char* text, const DobRefWriter* refs) {
  const uint32_t type = DobGetRawType(object);
  // With refs present, a reference must reach refs->WriteRef, so it is refused here and WriteValue
  // takes it.
  if (type == DobRef && refs != nullptr) return 0;
  const uintptr_t word = object != nullptr ? object->value : 0;
  switch (type) {
    case DobNull:
      std::memcpy(text, "null", 4);
      return 4;
    // Only the low 32 bits count, read as signed; the longest text, "-2147483648", is 11 bytes.
    case DobInt:
      return static_cast<int32_t>(
          std::to_chars(text, text + kSimpleTextSize,
                        static_cast<int32_t>(static_cast<uint32_t>(word)))
              .ptr -
          text);
    case DobFixed: {
      const Fixed value = static_cast<Fixed>(static_cast<uint32_t>(word));
      // The same whole-number shortcut as WriteFixed, so dictionary and array entries match
      // WriteValue byte for byte.
      if ((static_cast<uint32_t>(value) & 0xFFFFu) == 0) {
        return static_cast<int32_t>(
            std::to_chars(text, text + kSimpleTextSize, static_cast<int64_t>(value >> 16)).ptr -
            text);
      }
      return dobwriter::FormatFixed(value, text);
    }
    case DobBoolean:
      if (static_cast<uint32_t>(word) != 0) {
        std::memcpy(text, "true", 4);
        return 4;
      }
      std::memcpy(text, "false", 5);
      return 5;
    // Object number, then a generation of 0: number 12 gives "12 0 R", 6 bytes, well inside the
    // 32.
    case DobRef: {
      char* end = std::to_chars(text, text + kSimpleTextSize,
                                static_cast<int32_t>(static_cast<uint32_t>(word)))
                      .ptr;
      std::memcpy(end, " 0 R", 4);
      return static_cast<int32_t>(end + 4 - text);
    }
    default:
      return 0;
  }
}

// Gathers small pieces so that a long string costs few calls to the stream.
class ChunkWriter {
 public:
  explicit ChunkWriter(SBStream output) : output_(output) {}
  // Flushes first when the piece would not fit; every caller here adds one or two bytes, so after
  // a flush the piece fits.
  ErrorNumber Add(const char* bytes, int32_t count) {
    if (fill_ + count > static_cast<int32_t>(sizeof buffer_)) {
      ErrorNumber err = Flush();
      if (err != 0) return err;
    }
    for (int32_t i = 0; i < count; ++i) buffer_[fill_++] = bytes[i];
    return 0;
  }
  // Writes even when empty and clears the buffer whatever the result. Nothing flushes on
  // destruction, so each user ends with Flush or loses its last bytes.
  ErrorNumber Flush() {
    ErrorNumber err = SBWriteFast(output_, buffer_, fill_);
    fill_ = 0;
    return err;
  }

 private:
  SBStream output_;
  char buffer_[1024];
  int32_t fill_ = 0;
};

// Gives out a literal string's text, escaped, to put(bytes, count).
template <typename Put>
ErrorNumber EachLiteralPiece(const unsigned char* bytes, size_t length, Put put) {
  ErrorNumber err = put("(", 1);
  for (size_t i = 0; err == 0 && i < length; ++i) {
    const char byte = static_cast<char>(bytes[i]);
    if (byte == '(' || byte == ')') {
      const char escaped[2] = {'\\', byte};
      err = put(escaped, 2);
    } else if (byte == '\\') {
      err = put("\\\\", 2);
    } else if (byte == '\r') {
      // A bare CR inside a string reads back as LF; UTF-16 text would lose its 0x0D bytes.
      err = put("\\r", 2);
    } else {
      err = put(&byte, 1);
    }
  }
  return err != 0 ? err : put(")", 1);
}

ErrorNumber WriteLiteralBytes(SBStream output, const unsigned char* bytes, int32_t length) {
  ChunkWriter chunk(output);
  ErrorNumber err =
      EachLiteralPiece(bytes, static_cast<size_t>(length),
                       [&chunk](const char* piece, int32_t count) { return chunk.Add(piece, count); });
  if (err == 0) err = chunk.Flush();
  return err;
}

// Each byte becomes two uppercase digits: the bytes 0x0A 0xFF give "<0AFF>".
ErrorNumber WriteHexBytes(SBStream output, const unsigned char* bytes, int32_t length) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  ChunkWriter chunk(output);
  ErrorNumber err = chunk.Add("<", 1);
  for (int32_t i = 0; err == 0 && i < length; ++i) {
    const char pair[2] = {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 0x0F]};
    err = chunk.Add(pair, 2);
  }
  if (err == 0) err = chunk.Add(">", 1);
  if (err == 0) err = chunk.Flush();
  return err;
}

// A hex flag of 1 keeps the string in hex form; any other value writes it as a literal.
ErrorNumber WriteString(SBStream output, const DobObject* object, DobDoc document) {
  const unsigned char* bytes = nullptr;
  int32_t length = 0;
  ErrorNumber err = DobGetString(object, &bytes, &length, nullptr, document);
  if (err != 0) return err;
  uint32_t hexFlag = 0;
  err = DobGetStringHexFlag(object, &hexFlag);
  if (err != 0) return err;
  return hexFlag == 1 ? WriteHexBytes(output, bytes, length)
                      : WriteLiteralBytes(output, bytes, length);
}

// Each entry is its name, a space, the value and " \r"; nested values go one level deeper. The
// entry /Count 3 gives "/Count 3 \r".
ErrorNumber WriteDict(SBStream output, const DobObject* object, DobDoc document, int depth,
                      DobRefWriter* refs) {
  int32_t count = 0;
  ErrorNumber err = DobDictGetCountDirect(object, &count);
  if (err != 0) return err;
  err = Put(output, "<< \r");
  for (int32_t i = 0; err == 0 && i < count; ++i) {
    SBAtom key = 0;
    DobObject* value = nullptr;
    err = DobDictGetEntryDirect(object, i, &key, &value);
    if (err == 0) err = DobWriteName(output, key, dobwriter::AtomStreamOf(document));
    if (err != 0) break;
    // " value \r" in one piece when the value needs no lookup.
    char text[kSimpleTextSize + 4];
    text[0] = ' ';
    const int32_t simple = FormatSimple(value, text + 1, refs);
    if (simple > 0) {
      text[simple + 1] = ' ';
      text[simple + 2] = '\r';
      err = SBWriteFast(output, text, simple + 3);
      // The trailing " \r" is already in text, so the general path is skipped; a write failure
      // ends the loop through its condition.
      continue;
    }
    err = Put(output, " ");
    if (err == 0) err = WriteValue(output, value, document, depth + 1, refs);
    if (err == 0) err = Put(output, " \r");
  }
  if (err == 0) err = Put(output, ">> ");
  return err;
}

// Elements come in runs of adjacent objects from DobArrayRunDirect. For [1 2 3] every element is
// simple, so "[ 1 2 3 ]" leaves in a single write.
ErrorNumber WriteArray(SBStream output, const DobObject* object, DobDoc document, int depth,
                       DobRefWriter* refs) {
  int32_t length = 0;
  ErrorNumber err = DobArrayGetLengthDirect(object, &length);
  if (err != 0) return err;
  // Runs of simple elements are gathered here; any other element goes through WriteValue.
  char text[512];
  int32_t fill = 0;
  text[fill++] = '[';
  DobObject* run = nullptr;
  int32_t runLeft = 0;
  for (int32_t i = 0; err == 0 && i < length; ++i) {
    // Once a run is used up, asks for the run that starts at element i.
    if (runLeft == 0) {
      err = DobArrayRunDirect(object, i, &run, &runLeft);
      if (err != 0) break;
    }
    const DobObject* element = run++;
    --runLeft;
    // Flushes while there is still room for a space plus the longest simple text: fill at most 479
    // leaves 1 + 32 bytes within 512.
    if (fill > static_cast<int32_t>(sizeof text) - kSimpleTextSize - 1) {
      err = SBWriteFast(output, text, fill);
      fill = 0;
      if (err != 0) break;
    }
    // The separating space goes in before it is known whether the element is simple; for any other
    // element it is flushed just ahead of the value.
    text[fill++] = ' ';
    const int32_t simple = FormatSimple(element, text + fill, refs);
    if (simple > 0) {
      fill += simple;
      continue;
    }
    // Buffered text must leave before the element WriteValue writes, or the order of the output
    // would change.
    err = SBWriteFast(output, text, fill);
    fill = 0;
    if (err == 0) err = WriteValue(output, element, document, depth + 1, refs);
  }
  // The closing " ]" leaves with whatever is still buffered, so an empty array gives "[ ]".
  if (err == 0) {
    text[fill++] = ' ';
    text[fill++] = ']';
    err = SBWriteFast(output, text, fill);
  }
  return err;
}

// The dictionary is written first, one level deeper, then WriteStreamData adds the data and its
// keywords.
ErrorNumber WriteStream(SBStream output, const DobObject* object, DobDoc document, int depth,
                        DobRefWriter* refs) {
  DobObject* dictionary = nullptr;
  ErrorNumber err = DobGetStreamDirect(object, &dictionary, nullptr, nullptr);
  if (err != 0) return err;
  err = WriteValue(output, dictionary, document, depth + 1, refs);
  if (err != 0) return err;
  return dobwriter::WriteStreamData(output, object, document);
}

ErrorNumber WriteValue(SBStream output, const DobObject* object, DobDoc document, int depth,
                       DobRefWriter* refs) {
  // The comma expression reports the error and then returns it, so a chain nested more than 1024
  // levels deep ends here.
  if (depth > kMaxNesting) return REPORT_ERROR(kErrMalformedObject), kErrMalformedObject;
  const uint32_t type = DobGetRawType(object);
  // A null object reads as a word of 0.
  const uintptr_t word = object != nullptr ? object->value : 0;
  switch (type) {
    case DobNull:
      return Put(output, "null");
    case DobInt:
      return WriteInteger(output, static_cast<int32_t>(static_cast<uint32_t>(word)));
    case DobFixed:
      return WriteFixed(output, static_cast<Fixed>(static_cast<uint32_t>(word)));
    case DobBoolean:
      return Put(output, static_cast<uint32_t>(word) != 0 ? "true" : "false");
    case DobName:
      return DobWriteName(output, static_cast<SBAtom>(word), dobwriter::AtomStreamOf(document));
    case DobString:
      return WriteString(output, object, document);
    case DobDict:
      return WriteDict(output, object, document, depth, refs);
    case DobArray:
      return WriteArray(output, object, document, depth, refs);
    case DobStream:
      return WriteStream(output, object, document, depth, refs);
    case DobRef: {
      if (refs != nullptr) {
        // The object number alone goes to refs, which decides what text stands for the reference.
        return refs->WriteRef(output, static_cast<uint32_t>(static_cast<uint32_t>(word)));
      }
      ErrorNumber err = WriteInteger(output, static_cast<int32_t>(static_cast<uint32_t>(word)));
      if (err == 0) err = Put(output, " 0 R");
      return err;
    }
    // Any other type writes nothing and counts as success.
    default:
      return 0;
  }
}

}  // namespace

ErrorNumber DobWriteObject(SBStream output, const DobObject* object, DobDoc document) {
  // Starts at depth 0 without refs, so references are written as "n 0 R".
  return WriteValue(output, object, document, 0, nullptr);
}

ErrorNumber DobWriteObjectRefs(SBStream output, const DobObject* object, DobDoc document,
                               DobRefWriter* refs) {
  return WriteValue(output, object, document, 0, refs);
}

void DobAppendLiteralString(std::string* out, const void* bytes, size_t length) {
  // The put never fails, so the whole escaped string is always appended, and the result needs no
  // check.
  EachLiteralPiece(static_cast<const unsigned char*>(bytes), length,
                   [out](const char* piece, int32_t count) {
                     out->append(piece, static_cast<size_t>(count));
                     return ErrorNumber{0};
                   });
}
