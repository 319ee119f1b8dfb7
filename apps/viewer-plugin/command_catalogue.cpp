/*
 * Keeps the fixed list of commands the plug-in offers, in menu order with separator rows between
 * groups, and answers look-ups by slot and by command code. kRows is written as plain rows, and
 * the constexpr Table constructor rearranges each row into a CommandSlot at compile time, so
 * kTable needs no start-up code. The slot functions check the range and answer null, 0 or an empty
 * help text outside it, while the code look-ups scan the slots in order. CommandKeyword also names
 * codes that have no row, through one fixed case and CPCoordinateKeyword, and falls back to noop.
 */
#include "apps/viewer-plugin/command_catalogue.h"

#include <algorithm>
#include <cstring>

#include "pdflib/coord/coord_rect.h"

namespace {

// code, keyword, help, rectangle flag, string flag, fifth flag. No command of the catalogue takes
// an integer parameter: numbers a command needs travel inside its string.
struct Row {
  // The command code; -1 marks a separator row and 0 the noop row.
  int32_t code;
  // The command's keyword; separator rows use kCommandSeparator.
  const char* keyword;
  // The fields are code, keyword, string flag, rectangle flag, fifth flag and help, and each row
  // below is read by position in that order. This one is 1 when the command takes a string, which
  // CommandTableTakesString answers.
  int16_t stringFlag;
  // 1 when the command takes a rectangle. Example: splitOnTextChange is {501, ..., 0, 1, 0}, so it
  // takes no string, takes a rectangle and has the fifth flag clear.
  int16_t rectangleFlag;
  // Set on nine rows, codes 516, 518 and 504 to 510; 0 on every other row.
  int16_t fifthFlag;
  // The help text, empty on separator rows, which CommandTableHelp copies out.
  const char* help;
};

// Rows in menu order, where a command's slot is its index here. Rows of code -1 are separators
// between groups, and the last row written is one too. Example: slot 0 is noop, slot 1 the first
// separator and slot 3 splitIfTextContainedInBox (code 513).
constexpr Row kRows[kCommandSlotCount] = {
    {0, "noop", 0, 0, 0, "Doesn't do anything"},
    {-1, kCommandSeparator, 0, 0, 0, ""},
    {518, "splitIfTextIsPresent", 1, 0, 1, "Splits if the text is present anywhere on the page."},
    {513, "splitIfTextContainedInBox", 1, 1, 0,
     "Looks at the text in the rectangle for the string, and if the string is present in the "
     "text, it splits."},
    {516, "splitIfTextIsInARun", 1, 0, 1,
     "Splits if the text is present in any run.  Text that spans multiple runs of text is not "
     "considered a hit."},
    {501, "splitOnTextChange", 0, 1, 0,
     "Splits if the text inside the rectangle changes from page to page."},
    {502, "splitOnTextChangeAfterString", 1, 1, 0,
     "Looks at the text in the rectangle for the string, and if the text _after_ the string "
     "changes from page to page, it splits."},
    {503, "splitOnTextChangeAfterStringOnly", 1, 1, 0,
     "Looks at the text in the rectangle for the string, and if the text _after_ the string "
     "changes from page to page, it splits. Ignores pages where the string does not occur"},
    {515, "splitIfThisTextRepeats", 1, 1, 0,
     "Looks at the text in the rectangle for the string, and if the string appears in the box on "
     "two pages in a row, it splits between them."},
    {533, "skipHeader", 0, 0, 0,
     "When using commands such as splitiftextispresent, this command will throw out all pages "
     "that occur before the first split that is found."},
    {-1, kCommandSeparator, 0, 0, 0, ""},
    {519, "provideBaseFileName", 1, 1, 0,
     "Take the string parameter entered and use it as the base filename for any output "
     "fragments."},
    {520, "provideFilename", 0, 1, 0,
     "Take the text inside the rectangle box (on the first page of the split output file) and "
     "use it as the output filename. Should only be issued once in a co-ordinate file, as it is "
     "not a comparative command."},
    {521, "provideFileNameIfStringInBox", 1, 1, 0,
     "Search within the rectangle box for the string parameter. If the string parameter is "
     "present, text inside the rectangle box (on the first page of the split output file) is "
     "used as the output filename."},
    {522, "provideFilenameFromFirstWord", 0, 1, 0,
     "Adds the first word of the text that is inside the rectangle on the first page of a "
     "fragment to the filename for that fragment."},
    {523, "provideFilenameFromSelectedWord", 1, 1, 0,
     "Adds the desired word of the text that is inside the rectangle on the first page of a "
     "fragment to the filename for that fragment."},
    {524, "provideFilenameFromRangeOfCharacters", 1, 1, 0,
     "Adds the desired range of characters of the text that is inside the rectangle on the "
     "first page of a fragment to the filename for that fragment."},
    {525, "provideFilenameAfterString", 1, 1, 0,
     "Takes the text that is inside the rectangle on the first page of a fragment and adds the "
     "text that comes after the string to the filename for that fragment."},
    {526, "provideFileNameAfterStringInBox", 1, 1, 0,
     "Search within the rectangle box for the string parameter. If the string parameter is "
     "present, text after the string parameter (on the first page of the split output file) is "
     "used as the output filename."},
    {535, "addToFilename", 1, 0, 0, "Adds the literal string to the filename for each fragment."},
    {536, "addToFileNameTextInBox", 0, 1, 0,
     "Take the text inside the rectangle box (on the first page of the split output file) and "
     "append to the output filename i.e. text is added to filename variable."},
    {537, "addToFileNameIfStringInBox", 1, 1, 0,
     "Search within the rectangle box for the string parameter. If the string parameter is "
     "present, text inside the rectangle box (on the first page of the split output file) is "
     "appended to the output filename."},
    {538, "addToFileNameAfterStringInBox", 1, 1, 0,
     "Search within the rectangle box for the string parameter. If the string parameter is "
     "present, text after the string parameter (on the first page of the split output file) is "
     "appended to the output filename."},
    {528, "deleteCharactersFromFilename", 1, 0, 0,
     "Any character that is in the literal string will be deleted from the filenames for "
     "fragments.  Putting numeric digits in the string can cause strange results."},
    {530, "filterFilename", 1, 0, 0,
     "The literal string is a sequence of character pairs.  If the first character is found in "
     "the fragment filename, it will be replaced with the second character."},
    {531, "getFilenamesFromListInFile", 1, 0, 0,
     "The string is a complete path to a text file that contains a list of filenames to use for "
     "the fragments"},
    {-1, kCommandSeparator, 0, 0, 0, ""},
    {532, "includeAll", 1, 0, 0,
     "Type false for the literal string to cause all pages to be not included in any fragment "
     "unless another command (such as includeiftextispresent) causes it to be included."},
    {505, "includeIfTextIsPresent", 1, 1, 1,
     "If string is found in any run of the text on the page, then the page will be included "
     "into the fragment."},
    {504, "includeInASingleFragmentIfTextIsPresent", 1, 1, 1,
     "If the literal string is found to occur in the text that is inside the rectangle, the "
     "page is included in the fragment.  This is meaningless unless you set includeall to "
     "false."},
    {506, "includeIfTextContainedInBox", 1, 1, 1,
     "If string is found somewhere in the text inside the rectangle, then the page will be "
     "included into the fragment."},
    {507, "includeIfTextChangeAfterString", 1, 1, 1,
     "Looks at the text in the rectangle for the string, and if the text after the string "
     "changes then the page is included in the fragment. Ignores pages where the string is not "
     "present."},
    {-1, kCommandSeparator, 0, 0, 0, ""},
    {508, "excludeIfTextIsPresent", 1, 1, 1,
     "If string is found in any run of the text on the page, then the page will be excluded "
     "from the fragment."},
    {509, "excludeIfTextContainedInBox", 1, 1, 1,
     "If string is found somewhere in the text inside the rectangle, then the page will be "
     "excluded from the fragment."},
    {510, "excludeIfTextChangeAfterString", 1, 1, 1,
     "Looks at the text in the rectangle for the string, and if the text after the string "
     "changes then the page is excluded from the fragment. Ignores pages where the string is not "
     "present."},
    {511, "excludeIfNoTextContainedInBox", 0, 1, 0,
     "If there is no text inside the rectangle, then the page will be excluded from the "
     "fragment."},
    {-1, kCommandSeparator, 0, 0, 0, ""},
    {534, "extractFilename", 1, 0, 0,
     "The literal string should be a complete path of the file that will be created to contain "
     "all of the extracted text. Use the macro $filename and VORN Quorvex will automatically use "
     "the source filename +.txt"},
    {540, "extractText", 0, 1, 0,
     "The text inside the rectangle will be extracted into the text file that was specified by "
     "the extractfilename command."},
    {546, "extractTextSelectedWords", 1, 1, 0,
     "The chosen range of words from the text inside the rectangle will be extracted into the "
     "text file that was specified by the extractfilename command."},
    {543, "extractTextSkipWords", 1, 1, 0,
     "The text inside the rectangle after the specified number of words are skipped will be "
     "extracted into the text file that was specified by the extractfilename command."},
    {544, "extractTextskipThisWord", 1, 1, 0,
     "The text inside the rectangle that comes after the specified literal text will be "
     "extracted into the text file that was specified by the extractfilename command."},
    {547, "extractOnlyIfThisTextInRect", 1, 1, 0,
     "Turns on text extraction if the literal string occurs in the text inside the rectangle, "
     "and turns text extraction off otherwise.  See manual for notes on the order of commands."},
    {548, "extractOnlyIfThisTextNotInRect", 1, 1, 0,
     "Turns on text extraction if the literal string does not occur in the text inside the "
     "rectangle, and turns text extraction off otherwise.  See manual for notes on the order of "
     "commands."},
    {541, "extractTextLineAfterString", 1, 0, 0,
     "If the literal text is found on a visual line of text in the file, the rest of the text "
     "on that line only is extracted."},
    {542, "extractTextLineAfterStringInRect", 1, 1, 0,
     "If the literal text is found on a visual line of text using text runs within the "
     "rectangle, the rest of the text on that line only is extracted."},
    {-1, kCommandSeparator, 0, 0, 0, ""},
    {549, "fillInfoDictEntry", 1, 1, 0,
     "Takes the text that is inside the rectangle and stores it within the specified key of the "
     "Info dictionary"},
    {-1, kCommandSeparator, 0, 0, 0, ""},
};

// Wraps the slots so that a constexpr constructor can fill them from kRows at compile time.
struct Table {
  CommandSlot slots[kCommandSlotCount];
  // slots() zero-fills the array first, because a constexpr constructor must initialise every
  // member before the loop assigns to it.
  constexpr Table() : slots() {
    for (int32_t i = 0; i < kCommandSlotCount; ++i) {
      const Row& row = kRows[i];
      // The slot's field order differs from the row's: code, keyword, help, rectangle flag, two
      // zeros, string flag, fifth flag. The two zero fields are the same in every slot.
      slots[i] = CommandSlot{row.code, row.keyword, row.help, row.rectangleFlag, 0, 0,
                             row.stringFlag, row.fifthFlag};
    }
  }
};

// Built during compilation, and every look-up below reads it.
constexpr Table kTable;

}  // namespace

// The count includes the noop and separator slots.
int32_t CommandTableCount() { return kCommandSlotCount; }

const CommandSlot* CommandTableSlot(int32_t slot) {
  // An out-of-range slot, negative ones included, gives null, which the callers below turn into 0
  // or an empty text.
  if (slot < 0 || slot >= kCommandSlotCount) return nullptr;
  return &kTable.slots[slot];
}

int32_t CommandTableIndexOf(int32_t code) {
  // The first match wins, so code -1 gives slot 1, the first separator, and code 0 gives slot 0,
  // noop. A code with no row gives -1. Example: 513 gives 3.
  for (int32_t i = 0; i < kCommandSlotCount; ++i) {
    if (kTable.slots[i].code == code) return i;
  }
  return -1;
}

const char* CommandKeyword(int32_t code) {
  // Zero and negative codes, separators included, are named noop.
  if (code > 0) {
    const int32_t slot = CommandTableIndexOf(code);
    if (slot >= 0) return kTable.slots[slot].keyword;
    // Code 545 has no row of its own but still has a keyword.
    if (code == 545) return "extractTextSkipCharacters";
    // Other codes are passed to CPCoordinateKeyword, and when it answers null the code is named
    // noop.
    if (const char* keyword = CPCoordinateKeyword(code)) return keyword;
  }
  return "noop";
}

int32_t CommandTableCode(int32_t slot) {
  const CommandSlot* entry = CommandTableSlot(slot);
  // Outside the table the answer is 0, the noop code.
  return entry != nullptr ? entry->code : 0;
}

void CommandTableHelp(int32_t slot, char* buffer, int32_t size) {
  // Nothing is written without a buffer or with a size of 0 or less.
  if (buffer == nullptr || size <= 0) return;
  // The buffer is emptied first, so an out-of-range slot leaves an empty text.
  buffer[0] = '\0';
  const CommandSlot* entry = CommandTableSlot(slot);
  if (entry == nullptr) return;
  // At most size - 1 bytes are copied, and a terminator always follows. Example: size 10 with
  // noop's help gives the 9 bytes "Doesn't d" and then the zero.
  const size_t n = std::min<size_t>(std::strlen(entry->help), static_cast<size_t>(size - 1));
  std::memcpy(buffer, entry->help, n);
  buffer[n] = '\0';
}

int CommandTableTakesString(int32_t slot) {
  const CommandSlot* entry = CommandTableSlot(slot);
  // Slot 3, splitIfTextContainedInBox, answers 1; slot 5, splitOnTextChange, answers 0, as does an
  // out-of-range slot.
  return entry != nullptr ? entry->stringFlag : 0;
}
