/*
 * Checks PFMakeRelativePath, which writes a char16_t path into a buffer of kPFRelativePathUnits
 * units, leading from the base file's folder to the target. The last two arguments say whether the
 * target and the base are wide. Each case runs narrow, wide and mixed and must give the same text.
 * Other tests cover non-ASCII case folding, sharing the output buffer with the target, and
 * truncation of long inputs.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdflib/file/pf.h"

namespace pf_relative_path_test {

// Copies each byte to one code unit, which is correct only because every case text here is ASCII.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

struct Case {
  const char* target;
  const char* base;
  const char* expected;
};

TEST(PFRelativePathTest, Examples) {
  const Case cases[] = {
      {"C:\\Out\\Sub\\b.pdf", "C:\\Out\\a.pdf", "Sub\\b.pdf"},
      {"C:\\Out\\b.pdf", "C:\\Out\\Sub\\a.pdf", "..\\b.pdf"},
      {"C:\\X\\b.pdf", "C:\\Out\\Sub\\a.pdf", "..\\..\\X\\b.pdf"},
      {"C:\\Out\\b.pdf", "C:\\Out\\a.pdf", "b.pdf"},
      {"/out/sub/b.pdf", "/out/a.pdf", "sub/b.pdf"},
      {"/out/b.pdf", "/out/sub/a.pdf", "../b.pdf"},
      {"/x/b.pdf", "/out/sub/a.pdf", "../../x/b.pdf"},
      {"c:\\OUT\\b.pdf", "C:\\out\\a.pdf", "b.pdf"},           // folders compare without case
      {"/out/b.pdf", "\\out\\sub/a.pdf", "../b.pdf"},           // either separator matches
      {"/a/b/c.pdf", "/a/x\\y/z.pdf", "..\\../b/c.pdf"},        // each step keeps its separator
      {"/outer/b.pdf", "/out/a.pdf", "../outer/b.pdf"},          // a prefix is not a folder
      {"b.pdf", "a.pdf", "b.pdf"},                               // base without folders
      {"b.pdf", "/out/a.pdf", "../../b.pdf"},                   // relative target
      {"/out", "/out/a.pdf", "../out"},                          // target lacks the separator
      {"", "/out/a.pdf", "../../"},
  };
  for (const auto& c : cases) {
    char16_t out[kPFRelativePathUnits];
    PFMakeRelativePath(out, c.target, c.base, 0, 0);
    EXPECT_EQ(std::u16string(out), Widen(c.expected)) << c.target << " from " << c.base;
    const std::u16string wideTarget = Widen(c.target), wideBase = Widen(c.base);
    PFMakeRelativePath(out, wideTarget.c_str(), wideBase.c_str(), 1, 1);
    EXPECT_EQ(std::u16string(out), Widen(c.expected)) << c.target << " (wide)";
    PFMakeRelativePath(out, c.target, wideBase.c_str(), 0, 1);
    EXPECT_EQ(std::u16string(out), Widen(c.expected)) << c.target << " (mixed)";
  }
}

TEST(PFRelativePathTest, NonAsciiAndCaseOfLatinLetters) {
  char16_t out[kPFRelativePathUnits];
  // The narrow base is decoded from UTF-8, and the Latin letters with and without case compare
  // equal, so the shared folder drops out.
  PFMakeRelativePath(out, u"/\u00c9t\u00e9/b.pdf", "/\xc3\xa9t\xc3\xa9/a.pdf", 1, 0);
  EXPECT_EQ(std::u16string(out), u"b.pdf");
}

TEST(PFRelativePathTest, OutputMayBeTheTargetBuffer) {
  char16_t buffer[kPFRelativePathUnits] = u"/out/sub/deeper/b.pdf";
  // The target is read from the same buffer the result is written into, and the result still comes
  // out whole.
  PFMakeRelativePath(buffer, buffer, u"/out/a.pdf", 1, 1);
  EXPECT_EQ(std::u16string(buffer), u"sub/deeper/b.pdf");
}

TEST(PFRelativePathTest, LongInputsStayInsideTheirLimits) {
  // Many short folders in base: the steps up would exceed the output; it is cut, not overflowed.
  std::u16string base;
  for (int i = 0; i < 500; ++i) base += u"/d";
  base += u"/a.pdf";
  std::u16string target = u"/x/" + std::u16string(1000, u't');
  std::u16string out(kPFRelativePathUnits + 8, u'#');
  // The 500 steps up, at three units each, overflow the output. The result is terminated at the
  // last unit, the guard unit after it stays '#', and the text begins with steps up.
  PFMakeRelativePath(out.data(), target.c_str(), base.c_str(), 1, 1);
  EXPECT_EQ(out[kPFRelativePathUnits - 1], u'\0');
  EXPECT_EQ(out[kPFRelativePathUnits], u'#');
  EXPECT_EQ(out.substr(0, 6), u"../../");

  // Narrow input beyond 659 characters is read no further.
  const std::string longNarrow = "/o/" + std::string(2000, 'n');
  char16_t result[kPFRelativePathUnits];
  PFMakeRelativePath(result, longNarrow.c_str(), "/o/a.pdf", 0, 0);
  // The 659 characters read include the shared "/o/" prefix, leaving 659 - 3 = 656 units.
  EXPECT_EQ(std::u16string(result).size(), 656u);
}

}  // namespace pf_relative_path_test
