// Scalars, strings and stream records.
#include <gtest/gtest.h>

#include <string>

#include "pdflib/memory/mm.h"
#include "pdflib/object/dob.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace dob_value_test {

using sbtest::ReportCapture;

// Each test gets its own heap, created with a block size of 4000, and a report capture. Checks
// such as reports_.Reported look in that capture for an error number reported during the test.
class DobValueTest : public ::testing::Test {
 protected:
  // The fatal assertion stops the test before its body runs if the heap cannot be created, so no
  // test uses a null heap.
  void SetUp() override { ASSERT_EQ(MMCreateHeap(&heap_, 4000, SRC_LINE_FILE, 0), 0u); }
  // The strings copied into heap_ by the tests are released together with the heap here.
  void TearDown() override { MMDestroyHeap(heap_); }

  ReportCapture reports_;
  MMHeap heap_ = nullptr;
};

// Starts from the null object and sets the value in place; the init call's result is not checked.
DobObject Fixed16(Fixed value) {
  DobObject object = DobNullValue();
  DobInitFixed(&object, value);
  return object;
}

DobObject Int(int32_t value) {
  DobObject object = DobNullValue();
  DobInitInt(&object, value);
  return object;
}

TEST_F(DobValueTest, IntegerFromARealRoundsHalfUp) {
  const struct {
    Fixed real;
    int32_t integer;
  } cases[] = {
      {612 * 65536 + 32768, 613},  // 612.5
      {-32768, 0},                 // -0.5
      {2 * 65536 + 32768, 3},      // 2.5
      {-2 * 65536 - 32768, -2},    // -2.5
      {-2 * 65536 - 32769, -3},
      {INT32_MAX, 32768},
      {INT32_MIN, -32768},
  };
  for (const auto& c : cases) {
    DobObject real = Fixed16(c.real);
    // Seeded with 99 so that a call that succeeds without writing the value would fail the check.
    int32_t value = 99;
    ASSERT_EQ(DobGetIntDirect(&real, &value), 0u) << c.real;
    EXPECT_EQ(value, c.integer) << c.real;
  }
  DobObject integer = Int(-7);
  int32_t value = 0;
  // The heap-taking getter also reads a direct integer.
  ASSERT_EQ(DobGetInt(&integer, &value, heap_, nullptr), 0u);
  EXPECT_EQ(value, -7);
}

// Integers become 16.16 by multiplying by 65536, clamped at the ends: 40000 saturates to
// INT32_MAX, -40000 to INT32_MIN, and -32768 lands exactly on INT32_MIN.
TEST_F(DobValueTest, NumberFromAnInteger) {
  const struct {
    int32_t integer;
    Fixed number;
  } cases[] = {{2, 131072}, {-1, -65536}, {32767, 32767 * 65536}, {-32768, INT32_MIN},
               {40000, INT32_MAX}, {-40000, INT32_MIN}};
  for (const auto& c : cases) {
    DobObject integer = Int(c.integer);
    Fixed value = 0;
    ASSERT_EQ(DobGetNumberDirect(&integer, &value), 0u) << c.integer;
    EXPECT_EQ(value, c.number) << c.integer;
  }
  // A real passes through unchanged; -32767 is the value the parser gives for -.5.
  DobObject real = Fixed16(-32767);
  Fixed value = 0;
  ASSERT_EQ(DobGetNumber(&real, &value, heap_, nullptr), 0u);
  EXPECT_EQ(value, -32767);
}

// Each getter fails with its own kind's error number. The name and boolean getters also zero their
// output on a mismatch, which the seeded 9 and 8 reveal.
TEST_F(DobValueTest, WrongKindsGiveTheirNumbers) {
  DobObject name = DobNullValue();
  ASSERT_EQ(DobInitName(&name, 4), 0u);
  DobObject integer = Int(1);
  int32_t value = 5;
  EXPECT_EQ(DobGetIntDirect(&name, &value), kErrIntExpected);
  EXPECT_TRUE(reports_.Reported(kErrIntExpected));
  EXPECT_EQ(DobSetInt(&name, 3), kErrIntExpected);
  Fixed number = 0;
  EXPECT_EQ(DobGetNumberDirect(&name, &number), kErrNumberExpected);
  SBAtom atom = 9;
  EXPECT_EQ(DobGetNameDirect(&integer, &atom), kErrNameExpected);
  EXPECT_EQ(atom, 0u);
  EXPECT_EQ(DobGetNameDirect(&name, &atom), 0u);
  EXPECT_EQ(atom, 4u);
  int32_t flag = 8;
  EXPECT_EQ(DobGetBooleanDirect(&integer, &flag), kErrBooleanExpected);
  EXPECT_EQ(flag, 0);
  const unsigned char* bytes = nullptr;
  EXPECT_EQ(DobGetString(&integer, &bytes, nullptr, heap_, nullptr), kErrStringExpected);
  EXPECT_EQ(DobGetStreamDirect(&integer, nullptr, nullptr, nullptr), kErrStreamExpected);
  // A null pointer reads as the null object.
  EXPECT_EQ(DobGetRawType(nullptr), 0u);
  EXPECT_EQ(DobGetRawValue(nullptr), 0u);
  EXPECT_EQ(DobGetIntDirect(nullptr, &value), kErrIntExpected);
}

// The value changes but the type word stays DobInt.
TEST_F(DobValueTest, SetIntChangesTheValueInPlace) {
  DobObject integer = Int(1);
  ASSERT_EQ(DobSetInt(&integer, -12), 0u);
  EXPECT_EQ(DobGetRawType(&integer), static_cast<uint32_t>(DobInt));
  int32_t value = 0;
  ASSERT_EQ(DobGetIntDirect(&integer, &value), 0u);
  EXPECT_EQ(value, -12);
}

TEST_F(DobValueTest, BooleansKeepTheirWord) {
  DobObject flag = DobNullValue();
  ASSERT_EQ(DobInitBoolean(&flag, 1), 0u);
  int32_t value = 0;
  ASSERT_EQ(DobGetBoolean(&flag, &value, heap_, nullptr), 0u);
  EXPECT_EQ(value, 1);
}

// A zero byte and 0xff are stored like any other byte. The copy lives in the heap with a
// terminating zero after length bytes, and the last init argument comes back as the hex flag.
TEST_F(DobValueTest, StringsHoldACopyOfEveryByte) {
  const char bytes[] = {'a', '\0', 'b', '\xff'};
  DobObject text = DobNullValue();
  ASSERT_EQ(DobInitString(&text, bytes, 4, heap_, nullptr, 1), 0u);
  const unsigned char* stored = nullptr;
  int32_t length = 0;
  ASSERT_EQ(DobGetString(&text, &stored, &length, heap_, nullptr), 0u);
  ASSERT_EQ(length, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored), 4), std::string(bytes, 4));
  EXPECT_EQ(stored[4], 0);  // terminated
  EXPECT_NE(static_cast<const void*>(stored), static_cast<const void*>(bytes));
  uint32_t hex = 0;
  ASSERT_EQ(DobGetStringHexFlag(&text, &hex), 0u);
  EXPECT_EQ(hex, 1u);

  // Even with no source bytes, a zero-length string reads back as a terminated buffer.
  DobObject empty = DobNullValue();
  ASSERT_EQ(DobInitString(&empty, nullptr, 0, heap_, nullptr, 0), 0u);
  ASSERT_EQ(DobGetString(&empty, &stored, &length, heap_, nullptr), 0u);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(stored[0], 0);

  DobObject broken = DobNullValue();
  // A string type word with no stored block reads as corrupt. A negative length and a null heap
  // are refused as parameter errors.
  DobSetRawType(&broken, DobString);
  EXPECT_EQ(DobGetString(&broken, &stored, &length, heap_, nullptr), kErrStringCorrupt);
  EXPECT_EQ(DobInitString(&broken, bytes, -1, heap_, nullptr, 0), kErrBadParameter);
  EXPECT_EQ(DobInitString(&broken, bytes, 1, nullptr, nullptr, 0), kErrNullParameter);
}

// 10000 bytes is more than the 4000 passed to MMCreateHeap in SetUp.
TEST_F(DobValueTest, StringsLargerThanAHeapBlockGetABlockOfTheirOwn) {
  const std::string big(10000, 'q');
  DobObject text = DobNullValue();
  ASSERT_EQ(DobNewString(&text, big.data(), 10000, 0, heap_, nullptr), 0u);
  const unsigned char* stored = nullptr;
  int32_t length = 0;
  ASSERT_EQ(DobGetString(&text, &stored, &length, heap_, nullptr), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored), static_cast<size_t>(length)), big);
}

// Two strings with the same text compare unequal because each points at its own block. A bitwise
// copy compares equal, and a ref differs from an int with the same value by its type word.
TEST_F(DobValueTest, EqualityComparesTheRawWords) {
  DobObject a = DobNullValue();
  DobObject b = DobNullValue();
  ASSERT_EQ(DobInitString(&a, "same", 4, heap_, nullptr, 0), 0u);
  ASSERT_EQ(DobInitString(&b, "same", 4, heap_, nullptr, 0), 0u);
  EXPECT_EQ(DobEqual(&a, &b), 0);  // blocks by identity
  DobObject copy = a;
  EXPECT_EQ(DobEqual(&a, &copy), 1);
  DobObject r1 = DobNullValue();
  DobObject r2 = DobNullValue();
  DobInitRef(&r1, 12);
  DobInitRef(&r2, 12);
  EXPECT_EQ(DobEqual(&r1, &r2), 1);
  DobObject i12 = Int(12);
  EXPECT_EQ(DobEqual(&r1, &i12), 0);
  DobObject null = DobNullValue();
  // A null pointer compares equal to the null object.
  EXPECT_EQ(DobEqual(&null, nullptr), 1);
  EXPECT_EQ(DobIsRef(&r1), 1);
  EXPECT_EQ(DobIsDirect(&r1), 0);
  EXPECT_EQ(DobIsDirect(&i12), 1);
}

TEST_F(DobValueTest, StreamRecords) {
  DobObject dictionary = DobNullValue();
  ASSERT_EQ(DobInitDict(&dictionary, 1, heap_, nullptr), 0u);
  DobObject fromFile = DobNullValue();
  // An offset above the 32-bit range checks that the record keeps 64 bits. The source pointer is
  // never opened here, only stored and compared.
  const int64_t offset = INT64_C(3000000000);
  auto* source = reinterpret_cast<SBStream>(0x1000);
  ASSERT_EQ(DobInitStream(&fromFile, &dictionary, source, offset, heap_, nullptr), 0u);
  DobObject* storedDictionary = nullptr;
  SBStream storedSource = nullptr;
  int64_t storedOffset = 0;
  ASSERT_EQ(DobGetStream(&fromFile, &storedDictionary, &storedSource, &storedOffset, heap_, nullptr),
            0u);
  EXPECT_EQ(DobEqual(storedDictionary, &dictionary), 1);
  EXPECT_EQ(storedSource, source);
  EXPECT_EQ(storedOffset, offset);
  // Seeded with a non-null address so the null data of a file-backed stream shows.
  const void* data = &storedOffset;
  ASSERT_EQ(DobGetStreamData(&fromFile, &data), 0u);
  EXPECT_EQ(data, nullptr);

  // 18 is the text's length without its terminator. The record points at the caller's bytes, so
  // they must outlive inMemory, and such a stream has no source.
  const char bytes[] = "q 1 0 0 1 0 0 cm Q";
  DobObject inMemory = DobNullValue();
  ASSERT_EQ(DobInitMemoryStream(&inMemory, &dictionary, bytes, 18, heap_, nullptr), 0u);
  ASSERT_EQ(DobGetStreamData(&inMemory, &data), 0u);
  EXPECT_EQ(data, bytes);  // not copied
  int32_t length = 0;
  ASSERT_EQ(DobGetStreamMemoryLength(&inMemory, &length), 0u);
  EXPECT_EQ(length, 18);
  ASSERT_EQ(DobGetStreamDirect(&inMemory, nullptr, &storedSource, nullptr), 0u);
  EXPECT_EQ(storedSource, nullptr);

  // A stream type word with no record behind it fails with kErrStreamExpected2.
  DobObject broken = DobNullValue();
  DobSetRawType(&broken, DobStream);
  EXPECT_EQ(DobGetStreamData(&broken, &data), kErrStreamExpected2);
}

}  // namespace dob_value_test
