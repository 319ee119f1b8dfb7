/*
 * Checks the command catalogue against a local expectation table of its 50 slots: each slot's
 * code, keyword, flags, help prefix and zeroed integers, read by index. It also checks the
 * bounds-checked accessors, which answer indices outside 0 to 49 with null, an empty string or
 * zero. A last test walks every code from -1 to 600, finding the first slot holding it by scanning
 * kSlots linearly and comparing with the catalogue's index and keyword. Codes without a slot must
 * fall back either to the coordinate reader's keyword or to "noop".
 */
#include <gtest/gtest.h>

#include <strings.h>

#include <cstring>
#include <string>

#include "apps/viewer-plugin/command_catalogue.h"
#include "pdflib/coord/coord_rect.h"

namespace command_catalogue_test {

// Separator rows use code -1 with kSep, all flags 0 and an empty help prefix.
struct SlotRow {
  int32_t code;
  const char* keyword;
  int16_t stringFlag, rectangleFlag, fifthFlag;
  const char* helpStart;
};

constexpr const char* kSep = "----------------------------";

// The 50 slots in order: code, keyword, string, rectangle and fifth flags, start of the help.
const SlotRow kSlots[] = {
    {0, "noop", 0, 0, 0, "Doesn't do anything"},
    {-1, kSep, 0, 0, 0, ""},
    {518, "splitIfTextIsPresent", 1, 0, 1, "Splits if the text is present anywhere"},
    {513, "splitIfTextContainedInBox", 1, 1, 0, "Looks at the text in the rectangle for the string, and if the string is present"},
    {516, "splitIfTextIsInARun", 1, 0, 1, "Splits if the text is present in any run.  Text"},
    {501, "splitOnTextChange", 0, 1, 0, "Splits if the text inside the rectangle changes"},
    {502, "splitOnTextChangeAfterString", 1, 1, 0, "Looks at the text in the rectangle for the string, and if the text _after_"},
    {503, "splitOnTextChangeAfterStringOnly", 1, 1, 0, "Looks at the text in the rectangle for the string, and if the text _after_"},
    {515, "splitIfThisTextRepeats", 1, 1, 0, "Looks at the text in the rectangle for the string, and if the string appears"},
    {533, "skipHeader", 0, 0, 0, "When using commands such as splitiftextispresent"},
    {-1, kSep, 0, 0, 0, ""},
    {519, "provideBaseFileName", 1, 1, 0, "Take the string parameter entered"},
    {520, "provideFilename", 0, 1, 0, "Take the text inside the rectangle box"},
    {521, "provideFileNameIfStringInBox", 1, 1, 0, "Search within the rectangle box"},
    {522, "provideFilenameFromFirstWord", 0, 1, 0, "Adds the first word"},
    {523, "provideFilenameFromSelectedWord", 1, 1, 0, "Adds the desired word"},
    {524, "provideFilenameFromRangeOfCharacters", 1, 1, 0, "Adds the desired range of characters"},
    {525, "provideFilenameAfterString", 1, 1, 0, "Takes the text that is inside the rectangle on the first page"},
    {526, "provideFileNameAfterStringInBox", 1, 1, 0, "Search within the rectangle box"},
    {535, "addToFilename", 1, 0, 0, "Adds the literal string to the filename"},
    {536, "addToFileNameTextInBox", 0, 1, 0, "Take the text inside the rectangle box"},
    {537, "addToFileNameIfStringInBox", 1, 1, 0, "Search within the rectangle box"},
    {538, "addToFileNameAfterStringInBox", 1, 1, 0, "Search within the rectangle box"},
    {528, "deleteCharactersFromFilename", 1, 0, 0, "Any character that is in the literal string"},
    {530, "filterFilename", 1, 0, 0, "The literal string is a sequence of character pairs."},
    {531, "getFilenamesFromListInFile", 1, 0, 0, "The string is a complete path to a text file"},
    {-1, kSep, 0, 0, 0, ""},
    {532, "includeAll", 1, 0, 0, "Type false for the literal string"},
    {505, "includeIfTextIsPresent", 1, 1, 1, "If string is found in any run of the text on the page, then the page will be included"},
    {504, "includeInASingleFragmentIfTextIsPresent", 1, 1, 1, "If the literal string is found to occur"},
    {506, "includeIfTextContainedInBox", 1, 1, 1, "If string is found somewhere in the text inside the rectangle, then the page will be included"},
    {507, "includeIfTextChangeAfterString", 1, 1, 1, "Looks at the text in the rectangle for the string, and if the text after the string changes then the page is included"},
    {-1, kSep, 0, 0, 0, ""},
    {508, "excludeIfTextIsPresent", 1, 1, 1, "If string is found in any run of the text on the page, then the page will be excluded"},
    {509, "excludeIfTextContainedInBox", 1, 1, 1, "If string is found somewhere in the text inside the rectangle, then the page will be excluded"},
    {510, "excludeIfTextChangeAfterString", 1, 1, 1, "Looks at the text in the rectangle for the string, and if the text after the string changes then the page is excluded"},
    {511, "excludeIfNoTextContainedInBox", 0, 1, 0, "If there is no text inside the rectangle"},
    {-1, kSep, 0, 0, 0, ""},
    {534, "extractFilename", 1, 0, 0, "The literal string should be a complete path"},
    {540, "extractText", 0, 1, 0, "The text inside the rectangle will be extracted"},
    {546, "extractTextSelectedWords", 1, 1, 0, "The chosen range of words"},
    {543, "extractTextSkipWords", 1, 1, 0, "The text inside the rectangle after the specified number of words"},
    {544, "extractTextskipThisWord", 1, 1, 0, "The text inside the rectangle that comes after the specified literal text"},
    {547, "extractOnlyIfThisTextInRect", 1, 1, 0, "Turns on text extraction if the literal string occurs"},
    {548, "extractOnlyIfThisTextNotInRect", 1, 1, 0, "Turns on text extraction if the literal string does not occur"},
    {541, "extractTextLineAfterString", 1, 0, 0, "If the literal text is found on a visual line of text in the file"},
    {542, "extractTextLineAfterStringInRect", 1, 1, 0, "If the literal text is found on a visual line of text using text runs"},
    {-1, kSep, 0, 0, 0, ""},
    {549, "fillInfoDictEntry", 1, 1, 0, "Takes the text that is inside the rectangle and stores it"},
    {-1, kSep, 0, 0, 0, ""},
};

TEST(CommandCatalogue, HoldsTheFiftySlotsInOrder) {
  // The static_assert ties the table's length to the fifty slots checked at run time, so adding or
  // removing a row breaks the build rather than shifting indices silently.
  static_assert(std::size(kSlots) == 50);
  ASSERT_EQ(CommandTableCount(), 50);
  for (int32_t i = 0; i < 50; ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    const CommandSlot* slot = CommandTableSlot(i);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->code, kSlots[i].code);
    EXPECT_STREQ(slot->keyword, kSlots[i].keyword);
    // Strictly shorter than the buffer size leaves room for the terminating null byte.
    EXPECT_LT(std::strlen(slot->keyword), static_cast<size_t>(kCommandKeywordBytes));
    EXPECT_LT(std::strlen(slot->help), static_cast<size_t>(kCommandHelpBytes));
    // rfind with position 0 is a starts-with test, so only the start of each help text is pinned
    // down. The empty prefix of a separator always matches.
    EXPECT_EQ(std::string(slot->help).rfind(kSlots[i].helpStart, 0), 0u) << slot->help;
    EXPECT_EQ(slot->stringFlag, kSlots[i].stringFlag);
    EXPECT_EQ(slot->rectangleFlag, kSlots[i].rectangleFlag);
    EXPECT_EQ(slot->fifthFlag, kSlots[i].fifthFlag);
    // Both integers start at zero in every slot.
    EXPECT_EQ(slot->firstInteger, 0);
    EXPECT_EQ(slot->secondInteger, 0);
    EXPECT_EQ(CommandTableCode(i), kSlots[i].code);
    EXPECT_EQ(CommandTableTakesString(i), kSlots[i].stringFlag);
  }
  // The indices just outside each end are rejected with null.
  EXPECT_EQ(CommandTableSlot(-1), nullptr);
  EXPECT_EQ(CommandTableSlot(50), nullptr);
}

TEST(CommandCatalogue, HelpIsCopiedIntoTheCallersBuffer) {
  char buffer[8];
  // An 8-byte buffer holds seven characters and the terminator, so the help is cut to "Doesn't".
  CommandTableHelp(0, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Doesn't");
  char full[kCommandHelpBytes];
  // An index out of range leaves an empty string in the caller's buffer.
  CommandTableHelp(-1, full, sizeof full);
  EXPECT_STREQ(full, "");
  CommandTableHelp(50, full, sizeof full);
  EXPECT_STREQ(full, "");
  EXPECT_EQ(CommandTableCode(-1), 0);
  EXPECT_EQ(CommandTableTakesString(-1), 0);
}

// Every code from -1 to 600: the first slot holding it, and its keyword.
TEST(CommandCatalogue, IndexAndKeywordOfEveryCode) {
  // The range covers -1, 0 and every code in the table, which all lie between 501 and 549, with
  // plenty of unused codes on either side.
  for (int32_t code = -1; code <= 600; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    // The scan stops at the first match. The repeated code -1 of the separators therefore maps to
    // slot 1, and code 0 maps to slot 0.
    int32_t expectedSlot = -1;
    for (int32_t i = 0; i < 50; ++i) {
      if (kSlots[i].code == code) {
        expectedSlot = i;
        break;
      }
    }
    EXPECT_EQ(CommandTableIndexOf(code), expectedSlot);
    const char* keyword = CommandKeyword(code);
    // Code 0 does not take this branch; it falls through to the last one, which also expects
    // "noop", matching its slot's keyword.
    if (code > 0 && expectedSlot >= 0) {
      EXPECT_STREQ(keyword, kSlots[expectedSlot].keyword);
    } else if (code >= 501 && code <= 549 && code != 517) {
      // Codes the reader knows without a slot keep the reader's keyword, so they can be listed
      // and written back.
      EXPECT_TRUE(strcasecmp(keyword, CPCoordinateKeyword(code)) == 0) << keyword;
    } else {
      // Every remaining code, including -1, 517, 1 to 500 and 550 to 600, has the keyword "noop".
      EXPECT_STREQ(keyword, "noop");
    }
  }
  // -1 is held by several separators, and the first of them is slot 1.
  EXPECT_EQ(CommandTableIndexOf(-1), 1);
  // 512 and 545 are known to the reader but have no slot.
  EXPECT_EQ(CommandTableIndexOf(512), -1);
  EXPECT_EQ(CommandTableIndexOf(545), -1);
  // 512 and 545 come back in camel case, while 514 comes back all in lower case, which is why the
  // loop compares the reader's keywords case-insensitively.
  EXPECT_STREQ(CommandKeyword(512), "includeIfNoTextContainedInBox");
  EXPECT_STREQ(CommandKeyword(545), "extractTextSkipCharacters");
  EXPECT_STREQ(CommandKeyword(514), "splitiftextnotcontainedinbox");
  // 517 lies inside 501 to 549 but is excluded in the loop, and it has neither a slot nor a
  // keyword of its own.
  EXPECT_STREQ(CommandKeyword(517), "noop");
  EXPECT_STREQ(CommandKeyword(-1), "noop");
}

}  // namespace command_catalogue_test
