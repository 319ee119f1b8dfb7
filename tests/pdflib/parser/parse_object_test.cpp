#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pdflib/parser/parse_fixture.h"

namespace parse_object_test {

using parsetest::BytesStream;
using parsetest::Describe;
using parsetest::ReportCapture;

struct ObjectCase {
  std::string input;
  ErrorNumber result;
  std::string object;     // Describe() of the result when it is 0
  ErrorNumber reported;   // the number that must be reported, 0: nothing may be
};

void CheckCases(const std::vector<ObjectCase>& cases) {
  for (const auto& c : cases) {
    ReportCapture reports;
    BytesStream input(c.input);
    DobObject value = DobNullValue();
    EXPECT_EQ(input.Parse(&value), c.result) << c.input;
    if (c.result == 0) {
      EXPECT_EQ(Describe(&value, input.stream()), c.object) << c.input;
    }
    if (c.reported != 0) {
      EXPECT_TRUE(reports.Reported(c.reported)) << c.input << "\n" << reports.Text();
    } else {
      EXPECT_TRUE(reports.NothingReported()) << c.input << "\n" << reports.Text();
    }
  }
}

TEST(ParseObject, Scalars) {
  CheckCases({
      {"true", 0, "true", 0},
      {"false]", 0, "false", 0},
      {"null", 0, "null", 0},
      {"42\n", 0, "42", 0},
      {"-17 ]", 0, "-17", 0},
      {"3.25\n", 0, "f212992", 0},
      {"-.5\n", 0, "f-32767", 0},
      {"4 0 R", 0, "4 R", 0},
      {"  % a comment\r\n\t% another\n 7\n", 0, "7", 0},
      {"/Type ", 0, "/Type", 0},
  });
}

TEST(ParseObject, DictionariesAndArrays) {
  CheckCases({
      {"<< /Type /Page /Count 3>>", 0, "<</Type /Page /Count 3>>", 0},
      {"<</A[1 2]/B<</C(x)>>>>", 0, "<</A [1 2] /B <</C (x)>>>>", 0},
      {"<< /A 1 /A 2 >>", 0, "<</A 2>>", 0},  // a key that comes twice keeps its last value
      {"<<>>", 0, "<<>>", 0},
      {"[1 2 0 R 3]", 0, "[1 2 R 3]", 0},
      {"[]", 0, "[]", 0},
      {"[/a%c\n/b]", 0, "[/a /b]", 0},
      {"[true false null]", 0, "[true false null]", 0},
      {"[[[1]]]", 0, "[[[1]]]", 0},
  });
}

TEST(ParseObject, MisplacedDelimitersAndBadBytes) {
  // The ends of a dictionary and an array are the recursion's signals: whoever asked for one
  // object reports them (OPParseTopObject below).
  CheckCases({
      {">>", kErrEndOfDict, "", 0},
      {"]", kErrEndOfArray, "", 0},
      {">x", kErrBadDict, "", kErrBadDict},
      {"+5", kErrMalformedObject, "", kErrMalformedObject},
      {"{", kErrMalformedObject, "", kErrMalformedObject},
      {"}", kErrMalformedObject, "", kErrMalformedObject},
      {")", kErrMalformedObject, "", kErrMalformedObject},
      {"\x80", kErrMalformedObject, "", kErrMalformedObject},
      {"\f1", kErrMalformedObject, "", kErrMalformedObject},  // form feed is not white space
      {"R", kErrMalformedObject, "", kErrMalformedObject},
      {"tru ", kErrUnsuccessful, "", kErrUnsuccessful},
      {"nil ", kErrUnsuccessful, "", kErrUnsuccessful},
      {"fals", kErrEofBeforeData, "", 0},
      {"", kErrEofBeforeData, "", 0},
      {"   % only a comment", kErrEofBeforeData, "", 0},
  });
}

TEST(ParseObject, MalformedDictionariesAndArrays) {
  CheckCases({
      {"<< /A >>", kErrBadDict, "", kErrBadDict},                // a key without a value
      {"<< 1 2 >>", kErrDictKeyNotName, "", kErrDictKeyNotName},
      {"<< (k) 2 >>", kErrDictKeyNotName, "", kErrDictKeyNotName},
      {"<< /A 1\n", kErrDictKeyNotName, "", kErrDictKeyNotName},  // the missing key fails
      {"<< /A ] >>", kErrEndOfArray, "", kErrEndOfArray},
      {"[1 >> ]", kErrEndOfDict, "", kErrEndOfDict},
      // A misplaced end inside a nested object fails the outer one too, never ends it.
      {"[<< /A ] >> 2]", kErrEndOfArray, "", kErrEndOfArray},
      {"<< /K [1 >> ] >>", kErrEndOfDict, "", kErrEndOfDict},
      {"<< [ >> ] /V 1 >>", kErrEndOfDict, "", kErrEndOfDict},
      {"[1 2", kErrEofBeforeData, "", 0},
      {"[1 +2]", kErrMalformedObject, "", kErrMalformedObject},
      // A header where a value belongs: malformed, never the number reader's kind.
      {"12 0 obj", kErrMalformedObject, "", kErrMalformedObject},
  });
}

TEST(ParseObject, OneObjectAskedForReportsMisplacedEndsAndTruncation) {
  const struct {
    const char* input;
    ErrorNumber result;
  } cases[] = {
      {">>", kErrEndOfDict},
      {"] ", kErrEndOfArray},
      {"<< /A 1", kErrEofBeforeData},
      {"", kErrEofBeforeData},
      // Met and reported inside: not reported a second time.
      {"<< /A [1 >> ] >>", kErrEndOfDict},
      {"[<< /A ] >>]", kErrEndOfArray},
  };
  for (const auto& c : cases) {
    ReportCapture reports;
    BytesStream input(c.input);
    DobObject value = DobNullValue();
    EXPECT_EQ(OPParseTopObject(input.stream(), input.heap(), &value, nullptr), c.result)
        << c.input;
    const std::string log = reports.Text();
    EXPECT_TRUE(reports.Reported(c.result)) << c.input << "\n" << log;
    EXPECT_EQ(log.find("Error: "), log.rfind("Error: ")) << c.input << "\n" << log;
  }
  ReportCapture reports;
  BytesStream input("<< /A 1 >>");
  DobObject value = DobNullValue();
  EXPECT_EQ(OPParseTopObject(input.stream(), input.heap(), &value, nullptr), 0u);
  EXPECT_TRUE(reports.NothingReported()) << reports.Text();
}

// Line ends between the parts of a reference are white space, as older writers' /Kids arrays
// need; numbers that do not go on as a reference stay numbers.
TEST(ParseObject, AReferenceBrokenOverLinesIsAReference) {
  ReportCapture reports;
  BytesStream input("[ 62 0 R 1 0 R 19\r\n0 R 21\n0\r\nR 5\n/N 6\n7 8 ]");
  DobObject value = DobNullValue();
  ASSERT_EQ(input.Parse(&value), 0u);
  EXPECT_EQ(Describe(&value, input.stream()), "[62 R 1 R 19 R 21 R 5 /N 6 7 8]");
  EXPECT_TRUE(reports.NothingReported()) << reports.Text();
}

// A comment is white space between the parts of a reference too.
TEST(ParseObject, AReferenceWithACommentInsideIsAReference) {
  CheckCases({
      {"<< /Kids [3 %c\r\n0 R] /Pages 2 % x\n0 R >>", 0, "<</Kids [3 R] /Pages 2 R>>", 0},
      {"[1 % one\n2 % two\n3 4 R]", 0, "[1 2 3 R]", 0},
      {"[5 % five\n/N]", 0, "[5 /N]", 0},
  });
}

TEST(ParseObject, ObjectsFollowEachOtherWithoutWhiteSpace) {
  BytesStream input("/A/B(c)<64>[1]<</E 5>>7\n");
  std::string all;
  DobObject value = DobNullValue();
  while (input.Parse(&value) == 0) all += Describe(&value, input.stream()) + ",";
  EXPECT_EQ(all, "/A,/B,(c),(d),[1],<</E 5>>,7,");
}

TEST(ParseObject, NullValueOutIsWarnedOnly) {
  ReportCapture reports;
  BytesStream input("1\n");
  EXPECT_EQ(OPParseObject(input.stream(), input.heap(), nullptr, nullptr), kErrNullParameter);
  EXPECT_TRUE(reports.NothingReported());
}

TEST(ParseObjectNesting, UpToTheLimitIsAccepted) {
  for (const int depth : {1, kOPMaxNesting}) {
    ReportCapture reports;
    BytesStream input(std::string(depth, '[') + std::string(depth, ']'));
    DobObject value = DobNullValue();
    EXPECT_EQ(input.Parse(&value), 0u) << depth;
    EXPECT_EQ(DobGetRawType(&value), DobArray);
    EXPECT_TRUE(reports.NothingReported());
  }
}

TEST(ParseObjectNesting, DeeperIsRefusedWith702) {
  const int kDeeper = kOPMaxNesting + 1;
  std::string dictionaries;
  for (int i = 0; i < kDeeper; ++i) dictionaries += "<</A ";
  const std::string inputs[] = {
      std::string(kDeeper, '[') + std::string(kDeeper, ']'),
      std::string(100000, '['),  // hostile: no closing bracket at all
      dictionaries,
  };
  for (const auto& text : inputs) {
    ReportCapture reports;
    BytesStream input(text);
    DobObject value = DobNullValue();
    EXPECT_EQ(input.Parse(&value), kErrMalformedObject) << text.substr(0, 20);
    EXPECT_TRUE(reports.Reported(kErrMalformedObject));
  }
}

TEST(ParseObjectNesting, TheDepthIsFreedAfterEachParse) {
  // A failed deep parse must not leave the next parse on the thread with less room.
  ReportCapture reports;
  const std::string tooDeep = std::string(kOPMaxNesting + 1, '[');
  for (int round = 0; round < 3; ++round) {
    BytesStream deep(tooDeep);
    DobObject value = DobNullValue();
    EXPECT_EQ(deep.Parse(&value), kErrMalformedObject);
  }
  BytesStream fine(std::string(kOPMaxNesting, '[') + std::string(kOPMaxNesting, ']'));
  DobObject value = DobNullValue();
  EXPECT_EQ(fine.Parse(&value), 0u);
}

}  // namespace parse_object_test
