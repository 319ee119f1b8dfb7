// Name atoms: numbering, whole names, and the limit.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/pdflib/stream/stream_helpers.h"

namespace sb_atoms_test {

using sbtest::ReportCapture;

// Each test gets a fresh output stream with an empty atom table; the stream is closed in TearDown
// with its result checked, and reports_ gathers reports for the whole test.
class AtomTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SBCreateOutputStream(&stream_), 0u); }
  void TearDown() override { EXPECT_EQ(SBCloseStream(stream_), 0u); }
  // A failing lookup is flagged by EXPECT and the test goes on with whatever atom then holds.
  SBAtom Atom(const std::string& name) {
    SBAtom atom = 0;
    EXPECT_EQ(SBAtomFromName(stream_, &atom, name.c_str(), SRC_LINE_FILE), 0u) << name;
    return atom;
  }

  ReportCapture reports_;
  SBStream stream_ = nullptr;
};

// A name seen again gets its first number back, a change of case makes a new atom, and the empty
// name is an atom like any other (4).
TEST_F(AtomTest, NumbersFromOneInOrderOfFirstUseAndCaseMatters) {
  const struct {
    const char* name;
    SBAtom atom;
  } uses[] = {{"Type", 1}, {"Page", 2}, {"Type", 1}, {"type", 3}, {"", 4}, {"Page", 2}, {"TYPE", 5}};
  for (const auto& use : uses) EXPECT_EQ(Atom(use.name), use.atom) << use.name;
  EXPECT_STREQ(SBAtomText(stream_, 3), "type");
  EXPECT_STREQ(SBAtomText(stream_, 4), "");
}

// The same name "B" is atom 2 in the fixture's stream and atom 1 in the other, since the table
// belongs to each stream.
TEST_F(AtomTest, EachStreamHasItsOwnNumbers) {
  SBStream other = nullptr;
  ASSERT_EQ(SBCreateOutputStream(&other), 0u);
  EXPECT_EQ(Atom("A"), 1u);
  EXPECT_EQ(Atom("B"), 2u);
  SBAtom atom = 0;
  ASSERT_EQ(SBAtomFromName(other, &atom, "B", SRC_LINE_FILE), 0u);
  EXPECT_EQ(atom, 1u);
  EXPECT_EQ(SBCloseStream(other), 0u);
}

// The two names differ only in their 301st byte and still get separate atoms, and both text forms
// return all 301 bytes.
TEST_F(AtomTest, LongNamesAreKeptWholeAndApart) {
  const std::string prefix(300, 'N');
  const SBAtom a = Atom(prefix + "a");
  const SBAtom b = Atom(prefix + "b");
  EXPECT_NE(a, b);
  EXPECT_EQ(Atom(prefix + "a"), a);
  EXPECT_EQ(std::string(SBAtomText(stream_, b)), prefix + "b");
  std::string buffer(400, '#');
  ASSERT_EQ(SBNameFromAtom(stream_, b, buffer.data(), static_cast<int32_t>(buffer.size())), 0u);
  EXPECT_EQ(std::string(buffer.c_str()), prefix + "b");
}

// The size includes the terminator: 4 keeps "Len", 1 keeps only the terminator, and every byte
// from size on must still be '#'.
TEST_F(AtomTest, NameFromAtomCutsToTheBuffer) {
  const SBAtom length = Atom("Length");
  struct Case {
    int32_t size;
    const char* text;
  };
  const Case cases[] = {{4, "Len"}, {1, ""}, {6, "Lengt"}, {7, "Length"}, {50, "Length"}};
  for (const Case& c : cases) {
    std::string buffer(64, '#');
    ASSERT_EQ(SBNameFromAtom(stream_, length, buffer.data(), c.size), 0u) << c.size;
    EXPECT_EQ(std::string(buffer.c_str()), c.text);
    for (size_t k = static_cast<size_t>(c.size); k < buffer.size(); ++k) {
      ASSERT_EQ(buffer[k], '#') << "size " << c.size << " wrote byte " << k;
    }
  }
}

// With no atoms yet, 1 is kErrAtomNotFound; once "Root" is atom 1, 0 and 2 are kErrBadAtom. A null
// buffer or a zero size is kErrNullParameter, and a failed SBAtomFromName leaves atom at 99.
TEST_F(AtomTest, BadAtomsAndBadArguments) {
  char buffer[16];
  EXPECT_EQ(SBNameFromAtom(stream_, 1, buffer, sizeof buffer), kErrAtomNotFound);  // none made yet
  EXPECT_EQ(SBAtomText(stream_, 1), nullptr);
  Atom("Root");
  EXPECT_EQ(SBNameFromAtom(stream_, 0, buffer, sizeof buffer), kErrBadAtom);
  EXPECT_EQ(SBNameFromAtom(stream_, 2, buffer, sizeof buffer), kErrBadAtom);
  EXPECT_EQ(SBAtomText(stream_, 2), nullptr);
  EXPECT_EQ(SBNameFromAtom(stream_, 1, nullptr, 10), kErrNullParameter);
  EXPECT_EQ(SBNameFromAtom(stream_, 1, buffer, 0), kErrNullParameter);
  EXPECT_EQ(SBNameFromAtom(nullptr, 1, buffer, sizeof buffer), kErrStreamNull);
  SBAtom atom = 99;
  EXPECT_EQ(SBAtomFromName(nullptr, &atom, "x", SRC_LINE_FILE), kErrStreamNull);
  EXPECT_EQ(SBAtomFromName(stream_, &atom, nullptr, SRC_LINE_FILE), kErrAtomForNullName);
  EXPECT_EQ(atom, 99u);
}

TEST_F(AtomTest, TheTableHolds256000NamesAndRefusesTheNextWithAReport) {
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t i = 1; i <= kSBMaxAtoms; ++i) {
    SBAtom atom = 0;
    const std::string name = "N" + std::to_string(i);
    ASSERT_EQ(SBAtomFromName(stream_, &atom, name.c_str(), SRC_LINE_FILE), 0u);
    ASSERT_EQ(atom, i);
  }
  SBAtom atom = 7;
  // This form takes an explicit line and path in place of SRC_LINE_FILE, so the report text can be
  // matched.
  EXPECT_EQ(SBAtomFromName(stream_, &atom, "OneTooMany", 4321, "/src/lib/caller.cpp"),
            kErrAtomLimit);
  EXPECT_EQ(atom, 7u);
  // Names already in the table are still found.
  EXPECT_EQ(Atom("N255999"), 255999u);
  EXPECT_STREQ(SBAtomText(stream_, kSBMaxAtoms), "N256000");
  const std::string log = reports_.Text();
  EXPECT_TRUE(reports_.Reported(kErrAtomLimit));
  EXPECT_NE(log.find("Reached limit for number of atoms."), std::string::npos);
  EXPECT_NE(log.find("caller.cpp line 4321"), std::string::npos);
  EXPECT_NE(log.find("OneTooMany"), std::string::npos);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  RecordProperty("milliseconds",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
}

}  // namespace sb_atoms_test
