/*
 * Tests the plain models behind the viewer's dialogs. These are the properties item texts
 * (position, rotation, found text), the help and string-field state taken from the command
 * catalogue, how OK stores a code and parameter into a record, and the command list's entries,
 * button states, moves and selection after a remove. Records are built with the same fixed-point
 * helper as the writer tests, and the command list's order is checked through CoordinateFileLine,
 * because that order is what gets saved.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "apps/viewer-plugin/command_catalogue.h"
#include "apps/viewer-plugin/coord_writer.h"
#include "apps/viewer-plugin/dialog_models.h"

namespace dialog_models_test {

// Points to 16.16 fixed point, truncated.
constexpr Fixed P(double points) { return static_cast<Fixed>(points * 65536.0); }

CPCoordinateRect Rect(int32_t code, double l, double t, double r, double b,
                      const std::u16string& parameter = u"") {
  CPCoordinateRect record{};
  record.code = code;
  record.left = P(l);
  record.top = P(t);
  record.right = P(r);
  record.bottom = P(b);
  // Relies on the zeroed record for the parameter's terminator.
  std::memcpy(record.parameter, parameter.data(), parameter.size() * sizeof(char16_t));
  return record;
}

// Reads the parameter up to its first zero unit.
std::u16string Parameter(const CPCoordinateRect& record) { return record.parameter; }

TEST(PropertiesItems, PositionTextInPointsOfTheStoredFrame) {
  const CPCoordinateRect record = Rect(501, 72, 720, 300.5, 700);
  // Width is right minus left, 300.5 - 72 = 228.5, and height is top minus bottom, 720 - 700 = 20.
  EXPECT_EQ(RectanglePositionText(record),
            " L [72.000000] T [720.000000] R [300.500000] B [700.000000]\n"
            "W [228.500000] H [20.000000]");
}

TEST(PropertiesItems, RotationTextAndFoundTextByRotation) {
  struct Case {
    int32_t rotation;
    const char* text;
    bool rotatedNote;
  };
  // Only 0, 90, 180 and 270 have a text. For 45 or -90 the text is empty and the found text is
  // shown as it is.
  const Case cases[] = {{0, "Page is not rotated", false},
                        {90, "Page is rotated 90 degrees", true},
                        {180, "Page is rotated 180 degrees", true},
                        {270, "Page is rotated 270 degrees", true},
                        {45, "", false},
                        {-90, "", false}};
  CPCoordinateRect record = Rect(501, 0, 10, 10, 0);
  std::memcpy(record.foundText, u"Chapter", 7 * sizeof(char16_t));
  // foundLength counts bytes, so 14 means the seven units of "Chapter".
  record.foundLength = 14;
  // The note is widened byte by byte into UTF-16 for the comparison, which holds as long as it is
  // ASCII.
  const std::string note = kRotatedPageText;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    EXPECT_EQ(PageRotationText(c.rotation), c.text);
    EXPECT_EQ(FoundTextForItem(record, c.rotation),
              c.rotatedNote ? std::u16string(note.begin(), note.end()) : u"Chapter");
  }
}

TEST(PropertiesItems, FoundTextTakesWholeUnitsAndNeverReadsPastItsField) {
  CPCoordinateRect record{};
  std::memcpy(record.foundText, u"abcd", 4 * sizeof(char16_t));
  // 7 bytes give 3 whole units. A negative length gives nothing, and a huge one is capped at the
  // field's kCPRectTextUnits - 1 units.
  record.foundLength = 7;  // an odd byte count: the half unit is dropped
  EXPECT_EQ(FoundTextForItem(record, 0), u"abc");
  record.foundLength = -4;
  EXPECT_EQ(FoundTextForItem(record, 0), u"");
  record.foundLength = 1 << 30;
  EXPECT_EQ(FoundTextForItem(record, 0).size(), static_cast<size_t>(kCPRectTextUnits - 1));
}

TEST(PropertiesItems, HelpAndStringFieldForEverySlot) {
  // The help text and string field follow the catalogue for every slot, and a separator (code -1)
  // never enables the string field.
  for (int32_t slot = 0; slot < CommandTableCount(); ++slot) {
    SCOPED_TRACE(slot);
    const CommandSlot* entry = CommandTableSlot(slot);
    ASSERT_NE(entry, nullptr);
    const SlotFields fields = FieldsForSlot(slot);
    EXPECT_EQ(fields.help, entry->help);
    EXPECT_EQ(fields.stringEnabled, entry->stringFlag == 1);
    if (entry->code == -1) {
      EXPECT_FALSE(fields.stringEnabled);
    }
  }
  EXPECT_EQ(FieldsForSlot(0).help, "Doesn't do anything");
  EXPECT_FALSE(FieldsForSlot(0).stringEnabled);
  const int32_t present = CommandTableIndexOf(518);
  ASSERT_GE(present, 0);
  EXPECT_TRUE(FieldsForSlot(present).stringEnabled);
}

// Codes the reader knows but the list does not offer: nothing is selected, the field stays
// editable, and OK without a choice keeps the code.
TEST(PropertiesOk, CodesWithoutASlotKeepTheirCodeAndTakeTheText) {
  // Each code gives slot -1 and empty help, and its string field is enabled.
  for (int32_t code : {512, 514, 527, 529, 539, 545}) {
    SCOPED_TRACE(code);
    const int32_t slot = CommandTableIndexOf(code);
    EXPECT_EQ(slot, -1);
    const SlotFields fields = FieldsForSlot(slot);
    EXPECT_EQ(fields.help, "");
    EXPECT_TRUE(fields.stringEnabled);
    // The old parameter is longer than "new", so this also shows that OK replaces the parameter
    // whole.
    CPCoordinateRect record = Rect(code, 1, 2, 3, 4, u"old text that is longer");
    ApplyRectangleProperties(&record, slot, u"new", fields.stringEnabled);
    EXPECT_EQ(record.code, code);
    EXPECT_EQ(Parameter(record), u"new");
  }
}

TEST(PropertiesOk, StoresCodeAndAtMost3999UnitsWithTheRestZeroed) {
  const int32_t slot = CommandTableIndexOf(518);
  CPCoordinateRect record = Rect(501, 1, 2, 3, 4);
  // Filling the whole field with 'x' shows that every unit after the stored text is cleared, the
  // last one included.
  std::fill(std::begin(record.parameter), std::end(record.parameter), u'x');
  // 5000 units are cut to kParameterMaxUnits, and the code comes from the slot, which is 518.
  ApplyRectangleProperties(&record, slot, std::u16string(5000, u'y'), true);
  EXPECT_EQ(record.code, 518);
  EXPECT_EQ(Parameter(record), std::u16string(kParameterMaxUnits, u'y'));
  EXPECT_EQ(record.parameter[kCPRectTextUnits - 1], 0);

  // A shorter string zeroes everything from its end, here from unit 5 on.
  ApplyRectangleProperties(&record, slot, u"short", true);
  EXPECT_EQ(Parameter(record), u"short");
  for (int32_t i = 5; i < kCPRectTextUnits; ++i) ASSERT_EQ(record.parameter[i], 0) << i;
}

TEST(PropertiesOk, CommandWithoutStringStoresEmptyParameterAndSeparatorKeepsCode) {
  CPCoordinateRect record = Rect(518, 1, 2, 3, 4, u"Chapter");
  // With the string field disabled, the text passed in is dropped and the parameter is stored
  // empty.
  ApplyRectangleProperties(&record, CommandTableIndexOf(501), u"ignored", false);
  EXPECT_EQ(record.code, 501);
  EXPECT_EQ(Parameter(record), u"");

  // A separator is not a command: choosing one keeps the code.
  ApplyRectangleProperties(&record, 1, u"", false);
  // Slot 1 of the catalogue is a separator, so the record keeps 501.
  EXPECT_EQ(CommandTableSlot(1)->code, -1);
  EXPECT_EQ(record.code, 501);
  // A null record is accepted and nothing is written.
  ApplyRectangleProperties(nullptr, 0, u"", false);  // no record: nothing happens
}

TEST(CommandView, EntriesAreKeywordsInTableOrder) {
  const std::vector<CPCoordinateRect> table = {Rect(501, 0, 1, 1, 0), Rect(518, 0, 1, 1, 0),
                                               Rect(0, 0, 1, 1, 0)};
  // One keyword per record, in table order. A null table or a zero count gives no entries.
  EXPECT_EQ(CommandViewEntries(table.data(), 3),
            (std::vector<std::string>{"splitOnTextChange", "splitIfTextIsPresent", "noop"}));
  EXPECT_TRUE(CommandViewEntries(nullptr, 3).empty());
  EXPECT_TRUE(CommandViewEntries(table.data(), 0).empty());
}

TEST(CommandView, ButtonsBySelection) {
  struct Case {
    int32_t selection, count;
    bool edit, up, down;
  };
  // Edit and remove need a selection inside 0..count-1. Up also needs one above it, and down needs
  // one below it. Selection 3 of 3 and any selection in an empty list enable nothing.
  const Case cases[] = {
      {-1, 3, false, false, false}, {0, 3, true, false, true}, {1, 3, true, true, true},
      {2, 3, true, true, false},    {0, 1, true, false, false}, {3, 3, false, false, false},
      {0, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selection << " of " << c.count);
    const CommandViewButtons b = CommandViewButtonsFor(c.selection, c.count);
    EXPECT_EQ(b.edit, c.edit);
    EXPECT_EQ(b.remove, c.edit);
    EXPECT_EQ(b.up, c.up);
    EXPECT_EQ(b.down, c.down);
  }
}

// Joins the lines as they would be saved, so a change in order shows up as a change in file
// content.
std::string Lines(const std::vector<CPCoordinateRect>& table) {
  std::string out;
  for (const CPCoordinateRect& record : table) out += CoordinateFileLine(record);
  return out;
}

TEST(CommandView, MovesSwapWholeRecordsAndChangeSavedOrder) {
  std::vector<CPCoordinateRect> table = {Rect(501, 0, 10, 10, 0),
                                         Rect(518, 20, 30, 40, 20, u"Chapter"),
                                         Rect(520, 50, 60, 70, 50, u"name")};
  const std::string before = Lines(table);
  // A move returns the record's new index, or -1 when it would leave the table, and the table is
  // then left as it was.
  EXPECT_EQ(CommandViewMove(table.data(), 3, 0, -1), -1);  // first up: nothing
  EXPECT_EQ(CommandViewMove(table.data(), 3, 2, +1), -1);  // last down: nothing
  EXPECT_EQ(Lines(table), before);

  // Moving index 1 up swaps the two records whole, code, parameter and coordinates, and returns 0.
  EXPECT_EQ(CommandViewMove(table.data(), 3, 1, -1), 0);
  EXPECT_EQ(table[0].code, 518);
  EXPECT_EQ(Parameter(table[0]), u"Chapter");
  EXPECT_EQ(table[0].left, P(20));
  EXPECT_EQ(table[1].code, 501);
  EXPECT_EQ(Lines(table), CoordinateFileLine(table[0]) + CoordinateFileLine(table[1]) +
                              CoordinateFileLine(table[2]));
  EXPECT_NE(Lines(table), before);
  EXPECT_EQ(CommandViewMove(table.data(), 3, 0, +1), 1);  // and back
  EXPECT_EQ(Lines(table), before);
  // An index outside the table is refused as well.
  EXPECT_EQ(CommandViewMove(table.data(), 3, 5, -1), -1);
}

TEST(CommandView, SelectionAfterRemove) {
  struct Case {
    int32_t index, count, expected;
  };
  // Removing the only record leaves no selection. Removing the last of three selects the one
  // before it, and any other removal keeps the same index, which now holds the next record.
  const Case cases[] = {{0, 1, -1}, {2, 3, 1}, {1, 3, 1}, {0, 3, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(CommandViewSelectionAfterRemove(c.index, c.count), c.expected)
        << c.index << " of " << c.count;
  }
}

}  // namespace dialog_models_test
