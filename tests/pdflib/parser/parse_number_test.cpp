#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/pdflib/parser/parse_fixture.h"

namespace parse_number_test {

using parsetest::BytesStream;

struct NumberCase {
  std::string input;  // read from its first byte, as the object parser hands it over
  uint32_t kind;
  int32_t value;
  int32_t generation;  // checked for references and headers
  int64_t positionAfter;
};

uint32_t ParseFromFirstByte(BytesStream& input, int32_t* value, int32_t* generation) {
  unsigned char first = 0;
  if (SBGetChar(input.stream(), &first) != 0) return 0;
  return OPParseNumber(input.stream(), first, value, generation);
}

TEST(ParseNumber, KindsValuesAndWhereTheStreamStands) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const NumberCase cases[] = {
      {"12 0 obj<<", kOPObjectHeader, 12, 0, 8},
      {"5 0 R]", kOPReference, 5, 0, 5},
      {"7\t3\tR ", kOPReference, 7, 3, 5},
      {"5 -1 R ", kOPReference, 5, -1, 6},
      {"42]", kOPInteger, 42, 0, 2},
      {"42>>", kOPInteger, 42, 0, 2},
      // Line ends between the parts are white space, as blanks are.
      {"42\n0 R", kOPReference, 42, 0, 6},
      {"42 0\nR", kOPReference, 42, 0, 6},
      {"19\r\n0\r\nR]", kOPReference, 19, 0, 8},
      {"7\r\n0\nobj", kOPObjectHeader, 7, 0, 8},
      // So are comments: the stream goes back to the white space or the comment after the
      // integer when no reference follows.
      {"3 %c\r\n0 R]", kOPReference, 3, 0, 9},
      {"2 % x\n0 % y\rR", kOPReference, 2, 0, 13},
      {"2%x\n0%y\nR", kOPReference, 2, 0, 9},
      {"7 0 % header\nobj", kOPObjectHeader, 7, 0, 16},
      {"42 % x\n/Name", kOPInteger, 42, 0, 3},
      {"42%x\n/Name", kOPInteger, 42, 0, 2},
      {"42 0 %x\n/Name", kOPInteger, 42, 0, 3},
      {"42 %x", kOPInteger, 42, 0, 3},  // the file ends inside the comment
      {"42\n/Name", kOPInteger, 42, 0, 3},      // back to just after the line end
      {"42\r\n0\r\n/Name", kOPInteger, 42, 0, 3},
      {"42 0 ob ", kOPInteger, 42, 0, 3},
      {"42 0 obx", kOPInteger, 42, 0, 3},
      {"42 /Name", kOPInteger, 42, 0, 3},
      {"42 0 /X", kOPInteger, 42, 0, 3},
      {"3.25 ", kOPReal, 0x34000, 0, 5},
      {"-.5\n", kOPReal, -32767, 0, 4},
      {"3.25 0 R", kOPReal, 0x34000, 0, 5},      // a real never starts a reference
      {"1.5.5]", kOPReal, 0x18000, 0, 5},
      {"99999.5 ", kOPReal, kMax, 0, 8},
      {"- ]", kOPInteger, 0, 0, 2},
      {". ", kOPReal, 0, 0, 2},
      {"-5]", kOPInteger, -5, 0, 2},
      {"12-3]", kOPInteger, 12, 0, 4},
      {"99999999999 x", kOPInteger, kMax, 0, 12},
      {"-99999999999 x", kOPInteger, kMin, 0, 13},
      {"1e5", kOPInteger, 1, 0, 1},
  };
  for (const auto& c : cases) {
    BytesStream input(c.input);
    int32_t value = -12345;
    int32_t generation = -12345;
    EXPECT_EQ(ParseFromFirstByte(input, &value, &generation), c.kind) << c.input;
    EXPECT_EQ(value, c.value) << c.input;
    if (c.kind == kOPReference || c.kind == kOPObjectHeader) {
      EXPECT_EQ(generation, c.generation) << c.input;
    }
    EXPECT_EQ(input.Position(), c.positionAfter) << c.input;
  }
}

TEST(ParseNumber, TheEndOfTheFileAfterANumberIs418) {
  for (const std::string input : {"12", "12 ", "12 0", "12 0 ", "12 0 o", "3.5"}) {
    BytesStream stream(input);
    int32_t value = 0;
    int32_t generation = 0;
    EXPECT_EQ(ParseFromFirstByte(stream, &value, &generation), kErrEofBeforeData) << input;
  }
}

TEST(ParseNumber, AnObjectHeaderIsReadFromABlank) {
  // How the object model reads the header at an object's offset.
  BytesStream input("  7 0 obj\n<<>>");
  int32_t value = 0;
  int32_t generation = 0;
  EXPECT_EQ(OPParseNumber(input.stream(), ' ', &value, &generation), kOPObjectHeader);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(input.Position(), 9);
}

TEST(ParseNumber, AHeaderOffsetOnThePrecedingLineEndStillReads) {
  // Writers that count one byte short point at the line end before the header.
  BytesStream input("\n7 0 obj\n");
  int32_t value = 0;
  int32_t generation = 0;
  EXPECT_EQ(OPParseNumber(input.stream(), ' ', &value, &generation), kOPObjectHeader);
  EXPECT_EQ(value, 7);
}

TEST(ParseNumber, TextBeyond98CharactersIsReadAndDropped) {
  // 98 zeros are kept; the digit 5 after them is dropped, so the value is 0.
  const std::string input = std::string(98, '0') + "5]";
  BytesStream stream(input);
  int32_t value = -1;
  int32_t generation = 0;
  EXPECT_EQ(ParseFromFirstByte(stream, &value, &generation), kOPInteger);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(stream.Position(), 99);
}

}  // namespace parse_number_test
