/*
 * Renders the switch text and the table of end numbers in three forms: the --help text filled to
 * 79 columns, a man(7) page with roff escapes and font changes, and Markdown tables for the user
 * guide. Each form walks CliSwitchGroups() and CliEndNumbers() in their own order, so all three
 * carry the same rows. Backtick spans are handled three ways: --help drops the marks, the manual
 * page sets the span in bold, and the guide tables keep the marks so Markdown shows code. No state
 * is kept between calls.
 */
#include "apps/cli/manual/switch_render.h"

#include <vector>

#include "apps/cli/manual/end_numbers.h"
#include "apps/cli/manual/switch_text.h"
#include "apps/common/end_signals.h"
#include "pdflib/errors/report.h"

namespace {

// A word longer than this still goes whole onto a line of its own.
constexpr size_t kUsageWidth = 79;

// The words of a text; a `...` span is one word (its blanks do not break), kept with its marks.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool inCode = false;
  for (char ch : text) {
    // The toggle comes before the blank test, so the mark stays in the word and blanks inside a
    // span are kept: "see `a b` now" gives "see", "`a b`", "now".
    if (ch == '`') inCode = !inCode;
    if (ch == ' ' && !inCode) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += ch;
    }
  }
  // The last word has no blank after it to push it.
  if (!word.empty()) words.push_back(word);
  return words;
}

std::string WithoutMarks(const std::string& text) {
  std::string plain;
  for (char ch : text) {
    if (ch != '`') plain += ch;
  }
  return plain;
}

// text filled into lines of kUsageWidth, the first going on from the end of line, the others
// starting at column indent.
std::string Fill(std::string line, const std::string& text, size_t indent) {
  std::string out;
  bool lineHasWord = false;
  for (const std::string& marked : Words(text)) {
    const std::string word = WithoutMarks(marked);
    // Measured without marks, as --help prints them. The first word always joins the line passed
    // in, because lineHasWord starts false even when line already holds a switch head.
    if (lineHasWord && line.size() + 1 + word.size() > kUsageWidth) {
      out += line + "\n";
      line.assign(indent, ' ');
      lineHasWord = false;
    }
    if (lineHasWord) line += ' ';
    line += word;
    lineHasWord = true;
  }
  // The unfinished last line is always ended, so an empty text still yields line plus a newline.
  return out + line + "\n";
}

// roff: a minus for every '-', the backslash escaped, and no control character at a line's
// start.
std::string Roff(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '-') {
      out += "\\-";
    } else if (ch == '\\') {
      out += "\\e";
    } else {
      out += ch;
    }
  }
  // A result starting with '.' or '\'' would be read as a roff request. The zero-width \& in front
  // stops that, and only the first character is checked.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// A text with its `...` spans in bold.
std::string RoffText(const std::string& text) {
  std::string out;
  std::string piece;
  bool inCode = false;
  for (char ch : text) {
    if (ch != '`') {
      piece += ch;
      continue;
    }
    // At each mark the collected piece is closed: text before an opening mark stays plain, and
    // text before a closing one goes bold. For "use `-o` here", "use " is plain, "\fB\-o\fR" is
    // bold, and " here" is added after the loop.
    out += inCode ? "\\fB" + Roff(piece) + "\\fR" : Roff(piece);
    piece.clear();
    inCode = !inCode;
  }
  return out + Roff(piece);
}

// Switches and fixed values in bold, what the user chooses (the rest) in italics.
std::string RoffSwitches(const std::string& switches) {
  std::string out;
  for (const std::string& word : Words(switches)) {
    // Words never yields an empty word, so word[0] exists. In "-i in.pdf -o out/ -k 1", "-i",
    // "-o", "-k" and "1" are bold, and "in.pdf" and "out/" are italic.
    const bool typed = word[0] == '-' || word.find_first_not_of("0123456789") == std::string::npos;
    if (!out.empty()) out += ' ';
    out += (typed ? "\\fB" : "\\fI") + Roff(word) + "\\fR";
  }
  return out;
}

// What the user chooses (the words in capitals) in italics.
std::string RoffSynopsis(const std::string& synopsis) {
  std::string out;
  std::string run;
  bool capitals = false;
  for (char ch : synopsis) {
    // A run ends where capital and non-capital change: "[SWITCH [VALUE]]..." gives "[", italic
    // "SWITCH", " [", italic "VALUE", then "]]...".
    const bool capital = ch >= 'A' && ch <= 'Z';
    if (capital != capitals && !run.empty()) {
      out += capitals ? "\\fI" + Roff(run) + "\\fR" : Roff(run);
      run.clear();
    }
    capitals = capital;
    run += ch;
  }
  // The last run takes the state of its final character. An empty synopsis gives an empty string.
  return out + (capitals ? "\\fI" + Roff(run) + "\\fR" : Roff(run));
}

std::string NumberText(ErrorNumber number) {
  char text[300];
  GetErrorText(number, text);
  return text;
}

}  // namespace

std::string CliUsageBody() {
  std::string text = std::string("Usage: ") + kCliProgram + " " + kCliSynopsis + "\n";
  text += Fill("", kCliDescription, 0);
  for (const CliSwitchGroup& group : CliSwitchGroups()) {
    text += std::string("\n") + group.title + ":\n";
    const size_t column = static_cast<size_t>(group.usageColumn);
    for (const CliSwitchLine& line : group.lines) {
      std::string head = std::string("  ") + line.switches;
      // Switches plus a two-blank gap that reach past the column get a line alone, and the text
      // starts below at the column. With column 34, "-wc rules.crd input/ output/ busy/ done/
      // error/" goes alone.
      if (head.size() + 2 > column) {
        text += head + "\n";
        head.clear();
      }
      // Pads the head to the column, or turns the cleared head into the indent, so every text
      // starts at the same column.
      head.resize(column, ' ');
      text += Fill(head, line.text, column);
    }
  }
  text += "\n";
  // The path limit and the exit status are filled as one paragraph.
  text += Fill("", std::string(kCliPathLimit) + " Exit status: " + kCliExitStatus, 0);
  return text + "\n" + Fill("", kCliEndNumbersPointer, 0);
}

std::string CliManualPage(const std::string& versionText, const std::string& guideFolder) {
  // The first line is a roff comment; the doubled backslashes are C++ escapes.
  std::string page = ".\\\" Made by quorvexcl-make-manual from the text of quorvexcl --help.\n";
  page += ".TH QUORVEXCL 1 \"\" \"VORN PDF Quorvex " + versionText + "\" \"User Commands\"\n";
  page += ".SH NAME\n" + Roff(kCliProgram) + " \\- " + Roff(kCliPurpose) + "\n";
  page += ".SH SYNOPSIS\n.B " + Roff(kCliProgram) + "\n";
  page += RoffSynopsis(kCliSynopsis) + "\n";
  page += ".SH DESCRIPTION\n" + RoffText(kCliDescription) + "\n";
  page += ".PP\n" + RoffText(kCliPathLimit) + "\n";
  for (const CliSwitchGroup& group : CliSwitchGroups()) {
    page += std::string(".SS ") + group.title + "\n";
    for (const CliSwitchLine& line : group.lines) {
      page += ".TP\n" + RoffSwitches(line.switches) + "\n" + RoffText(line.text) + "\n";
    }
  }
  page += ".SH \"EXIT STATUS\"\n" + RoffText(kCliExitStatus) + "\n";
  page += ".SH \"ERROR NUMBERS\"\n" + RoffText(kCliEndNumbersIntro) + "\n";
  for (const CliEndNumber& row : CliEndNumbers()) {
    // Each number becomes a tagged paragraph: the bold number, its exit status from ExitStatusOf,
    // the escaped error text, and then what to do.
    page += ".TP\n\\fB" + std::to_string(row.number) + "\\fR (exit status " +
            std::to_string(ExitStatusOf(row.number)) + "): " + Roff(NumberText(row.number)) +
            "\n" + RoffText(row.whatToDo) + "\n";
  }
  page += ".SH \"SEE ALSO\"\nThe user guide, \\fIQuorvex_User_Guide.pdf\\fR, in \\fI" +
          Roff(guideFolder) + "/\\fR under the installation's prefix.\n";
  return page;
}

std::string CliGuideTable(size_t group) {
  const std::span<const CliSwitchGroup> groups = CliSwitchGroups();
  // An index past the last group gives an empty string.
  if (group >= groups.size()) return {};
  const CliSwitchGroup& g = groups[group];
  std::string table = std::string("| ") + g.switchesHead + " | " + g.textHead + " |\n|---|---|\n";
  for (const CliSwitchLine& line : g.lines) {
    // Switches are wrapped in backticks for code, and texts keep their own marks.
    table += std::string("| `") + line.switches + "` | " + line.text + " |\n";
  }
  return table;
}

std::string CliEndNumbersGuideTable() {
  std::string table = "| number | exit status | text | what to do |\n|---|---|---|---|\n";
  for (const CliEndNumber& row : CliEndNumbers()) {
    table += "| " + std::to_string(row.number) + " | " +
             std::to_string(ExitStatusOf(row.number)) + " | " + NumberText(row.number) + " | " +
             row.whatToDo + " |\n";
  }
  return table;
}
