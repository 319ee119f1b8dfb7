// Rule evaluation of one page: the commands applied in file order to the texts found for them.
// Every list and slot has a fixed room; a text that would not fit is cut there.
#include "pdflib/coord/rule_eval.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/file/pf_confine.h"
#include "platform/sys/clock.h"

namespace {

using Text = std::u16string;

// Words are separated by this space alone; tabs and other whitespace count as part of a word.
constexpr char16_t kBlank = u' ';
// Room of a record text without its terminator; every text read from or stored into a record is at
// most this long.
constexpr size_t kWorkUnits = kCPRectTextUnits - 1;

// A record text, whose terminator may be missing when the caller wrote the record itself.
Text RecordText(const char16_t* units) {
  // Reading stops at kWorkUnits units even without a terminator, so an unterminated record is
  // never read past its text.
  size_t length = 0;
  while (length < kWorkUnits && units[length] != u'\0') ++length;
  return Text(units, length);
}

// Cuts to kWorkUnits and always terminates, so the destination needs kCPRectTextUnits units.
void StoreRecordText(char16_t* destination, const Text& text) {
  const size_t n = text.size() < kWorkUnits ? text.size() : kWorkUnits;
  text.copy(destination, n);
  destination[n] = u'\0';
}

Text Cut(Text text, size_t room) {
  if (text.size() > room) text.resize(room);
  return text;
}

// The text of a buffer after a C-style in-place filter ended it early.
void TrimAtTerminator(Text* text) {
  // The in-place filters write a terminator inside the string without changing its size; this
  // drops everything from it on.
  const size_t end = text->find(u'\0');
  if (end != Text::npos) text->resize(end);
}

// An empty pattern is found at position 0, so every containment test succeeds when the parameter
// is empty.
bool Contains(const Text& text, const Text& pattern) { return text.find(pattern) != Text::npos; }

// From the first occurrence of pattern on; empty when it does not occur.
Text FromString(const Text& text, const Text& pattern) {
  const size_t at = text.find(pattern);
  return at == Text::npos ? Text() : text.substr(at);
}

// The pattern itself is dropped and following blanks are kept: text "No 42" with pattern "No"
// gives " 42".
Text AfterString(const Text& text, const Text& pattern) {
  const size_t at = text.find(pattern);
  return at == Text::npos ? Text() : text.substr(at + pattern.size());
}

size_t SkipBlanks(const Text& text, size_t at) {
  while (at < text.size() && text[at] == kBlank) ++at;
  return at;
}

size_t SkipWord(const Text& text, size_t at) {
  while (at < text.size() && text[at] != kBlank) ++at;
  return at;
}

// Carries the state one page's records share in order: the delete list and replace pairs used by
// cleaning, which affect only records after the command that set them, and the name being built;
// the four flags go through pointers to the caller's locals.
class Evaluation {
 public:
  Evaluation(uint32_t* include, uint32_t* exclude, uint32_t* splitOnChange,
             uint32_t* splitOnContainment, const char16_t* fileName)
      : include_(include), exclude_(exclude), splitOnChange_(splitOnChange),
        splitOnContainment_(splitOnContainment) {
    // Double quotes never reach a name.
    deleteList_ = u"\x0022\x0094";
    // The caller's file name seeds the name, cut to kNameRoom, and does not count as page text, so
    // adding commands extend it.
    if (fileName != nullptr) {
      size_t length = 0;
      while (length < kNameRoom && fileName[length] != u'\0') ++length;
      name_.assign(fileName, length);
    }
  }

  void Apply(CPCoordinateRect* record, CPInfoSlot* infoEntries, int32_t* infoCount);
  const Text& name() const { return name_; }
  // The name that page text starts never makes a hidden file: dots alone give "untitled" (as
  // the fragment writer names them, here before a number can follow them), another leading dot
  // becomes '_'. A start the coordinate file typed itself is kept as typed.
  void UnhidePageTextStart() {
    if (!startFromPage_ || name_.empty()) return;
    if (name_.find_first_not_of(u'.') == Text::npos) {
      name_ = u"untitled";
      return;
    }
    PFUnhideName(name_.data(), 1);
  }
  bool infoDropped() const { return infoDropped_; }

 private:
  static constexpr size_t kNameRoom = kCPNameUnits - 1;

  // Cuts to kWorkUnits, then drops delete-list characters, sanitises for a file name and applies
  // the replace pairs, trimming after each in-place step; since the pairs run last, their
  // replacement characters are not filtered again.
  Text Clean(Text text) const {
    text = Cut(std::move(text), kWorkUnits);
    CPDeleteCharacters(text.data(), deleteList_.c_str(), 1);
    TrimAtTerminator(&text);
    PFSanitizeFileName(text.data(), 1);
    TrimAtTerminator(&text);
    CPReplaceCharacters(text.data(), pairs_.c_str(), 1);
    TrimAtTerminator(&text);
    return text;
  }

  Text WithoutDeleted(const Text& text) const {
    Text kept;
    for (char16_t c : text) {
      if (!CPIsWideCharInList(c, deleteList_.c_str())) kept.push_back(c);
    }
    return kept;
  }

  // fromPage: the text comes from the page (the found text), not from the coordinate file.
  void SetName(const Text& text, bool fromPage) {
    // Replaces the whole name, cut to kNameRoom, and records where its start now comes from.
    name_ = Cut(text, kNameRoom);
    startFromPage_ = fromPage;
  }
  void AddName(const Text& text, bool fromPage) {
    // Only the first contribution to an empty name decides startFromPage_; appending stops once
    // the name holds kNameRoom units.
    if (name_.empty()) startFromPage_ = fromPage;
    name_ += text.substr(0, kNameRoom - name_.size());
  }
  void SplitOnChange() { *splitOnChange_ = 1; }

  // T differs from the remembered text: the change commands' common step.
  static bool ChangeAndRemember(CPCoordinateRect* record, const Text& t) {
    // The remembered text is always overwritten, so the next page compares with this one.
    const bool changed = t != RecordText(record->previousText);
    StoreRecordText(record->previousText, t);
    return changed;
  }

  void FirstWord(CPCoordinateRect* record);
  void SelectedWord(const Text& f, int32_t n);
  void RangeOfCharacters(const Text& f, int32_t first, int32_t last);
  void BetweenStrings(const Text& f, const Text& p);
  void AddDate(const Text& picture);
  void FillInfo(const Text& key, const Text& value, CPInfoSlot* infoEntries, int32_t* infoCount);

  uint32_t* include_;
  uint32_t* exclude_;
  uint32_t* splitOnChange_;
  uint32_t* splitOnContainment_;
  Text deleteList_;
  Text pairs_;
  Text name_;
  bool startFromPage_ = false;  // the name's first character comes from page text
  bool infoDropped_ = false;
};

void Evaluation::FirstWord(CPCoordinateRect* record) {
  const Text f = RecordText(record->foundText);
  // Leading blanks are skipped and the rest cleaned; the cleaned text replaces the record's found
  // text, with foundLength at two bytes per unit, and only its first word, minus delete-list
  // characters, joins the name.
  const Text cleaned = Clean(f.substr(SkipBlanks(f, 0)));
  // The record's own text becomes the cleaned one.
  StoreRecordText(record->foundText, cleaned);
  record->foundLength = static_cast<int32_t>(RecordText(record->foundText).size() * 2);
  AddName(WithoutDeleted(cleaned.substr(0, SkipWord(cleaned, 0))), true);
}

void Evaluation::SelectedWord(const Text& f, int32_t n) {
  size_t at = 0;
  // n counts from 1 and each pass skips one word, so n = 2 on "  alpha beta" stops after "alpha"
  // and takes "beta"; n below 2 takes the first word, and an n beyond the word count adds an empty
  // word.
  for (int32_t skipped = 1; skipped < n && at < f.size(); ++skipped) {
    at = SkipWord(f, SkipBlanks(f, at));
  }
  at = SkipBlanks(f, at);
  AddName(Clean(WithoutDeleted(f.substr(at, SkipWord(f, at) - at))), true);
}

void Evaluation::RangeOfCharacters(const Text& f, int32_t first, int32_t last) {
  // Characters first to last, counted from 1, as far as they exist.
  const int64_t from = first < 1 ? 1 : first;
  // The 64-bit bounds keep to - from + 1 from overflowing; "ABCDEFG" with 3 and 5 gives "CDE", a
  // first below 1 counts as 1, a last beyond the text as its end, and a first past the end adds
  // nothing.
  const int64_t to = last > static_cast<int64_t>(f.size()) ? static_cast<int64_t>(f.size()) : last;
  if (to < from) return;
  AddName(Clean(f.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1))),
          true);
}

void Evaluation::BetweenStrings(const Text& f, const Text& p) {
  // The parameter holds a start part and an end part around "^^^"; without it nothing happens.
  // With "No:^^^/" on "Order No: 1234/5" the word after the start, "1234/5", is cut at "/" and
  // "1234" becomes the whole name.
  const size_t separator = p.find(u"^^^");
  if (separator == Text::npos) return;
  const Text a = Cut(p.substr(0, separator), kCPBetweenPartUnits - 1);
  const Text b = Cut(p.substr(separator + 3), kCPBetweenPartUnits - 1);
  const size_t at = f.find(a);
  // When the start part is missing, the whole found text, only cut and sanitised, is appended
  // instead of replacing the name.
  if (at == Text::npos) {
    Text sanitized = Cut(f, kWorkUnits);
    PFSanitizeFileName(sanitized.data(), 1);
    TrimAtTerminator(&sanitized);
    AddName(sanitized, true);
    return;
  }
  const size_t start = SkipBlanks(f, at + a.size());
  Text word = f.substr(start, SkipWord(f, start) - start);
  const size_t cut = word.find(b);
  if (cut != Text::npos) word.resize(cut);
  SetName(Clean(word), true);
}

void Evaluation::AddDate(const Text& picture) {
  // The picture is lower-cased, then d, m, x, s and h become day, month, minute, second and hour,
  // yy and yyyy the year, and a lone y vanishes; other units are copied, so literal letters come
  // out lower case and those letters within them are replaced. With tm_mday 5 and tm_mon 2,
  // "DD-MM" gives "05-03".
  const struct tm now = PlatformLocalTime();
  Text lower = picture;
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
  }
  const auto repeated = [&lower](size_t at, char16_t c, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (at + i >= lower.size() || lower[at + i] != c) return false;
    }
    return true;
  };
  Text out;
  const auto number = [&out](const char* format, int value) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), format, value);
    for (const char* d = digits; *d != '\0'; ++d) out.push_back(static_cast<char16_t>(*d));
  };
  for (size_t i = 0; i < lower.size();) {
    const char16_t c = lower[i];
    // pair is 2 when the next unit repeats this letter, so a doubled letter is one field and a
    // third starts another: "ddd" gives the day twice.
    const size_t pair = repeated(i + 1, c, 1) ? 2 : 1;
    switch (c) {
      case u'd': number("%02d", now.tm_mday), i += pair; break;
      case u'm': number("%02d", now.tm_mon + 1), i += pair; break;
      case u'x': number("%02d", now.tm_min), i += pair; break;
      case u's': number("%02d", now.tm_sec), i += pair; break;
      case u'h':
        if (pair == 2) {
          number("%02d", now.tm_hour);
        } else {
          number("%d", now.tm_hour);
        }
        i += pair;
        break;
      case u'y':
        if (repeated(i, u'y', 4)) {
          number("%04d", now.tm_year + 1900), i += 4;
        } else if (pair == 2) {
          number("%02d", (now.tm_year + 1900) % 100), i += 2;
        } else {
          i += 1;
        }
        break;
      default:
        out.push_back(c), i += 1;
        break;
    }
  }
  // The date text is not cleaned and does not count as page text.
  AddName(out, false);
}

void Evaluation::FillInfo(const Text& key, const Text& value, CPInfoSlot* infoEntries,
                          int32_t* infoCount) {
  if (infoEntries == nullptr) return;
  // With kCPInfoSlots at 20, a count up to 18 still fits a pair, so an eleventh pair is dropped
  // and flagged instead of written; a null slot array ignores the command without counting it.
  if (*infoCount > kCPInfoSlots - 2) {
    infoDropped_ = true;
    return;
  }
  // Each slot keeps kSlotRoom units plus its terminator; the value is cut three units shorter to
  // leave room for its closing blanks.
  constexpr size_t kSlotRoom = kCPInfoSlotUnits - 1;
  const Text keyText = Cut(key, kSlotRoom);
  // The three blanks close every value, also a cut one.
  const Text valueText = Cut(value, kSlotRoom - 3) + u"   ";
  keyText.copy(infoEntries[*infoCount], keyText.size());
  infoEntries[*infoCount][keyText.size()] = u'\0';
  valueText.copy(infoEntries[*infoCount + 1], valueText.size());
  infoEntries[*infoCount + 1][valueText.size()] = u'\0';
  *infoCount += 2;
}

void Evaluation::Apply(CPCoordinateRect* record, CPInfoSlot* infoEntries, int32_t* infoCount) {
  // Found text and parameter are read within kWorkUnits; flags are only ever set to 1 here, so
  // several records can raise both include and exclude.
  const Text f = RecordText(record->foundText);
  const Text p = RecordText(record->parameter);
  const bool found = record->found != 0;
  switch (record->code) {
    case 501:  // the parameter keeps the page before's text
      if (f != p) {
        SplitOnChange();
        StoreRecordText(record->parameter, f);
      }
      break;
    case 502: {
      // Without the parameter in the text, the whole found text is compared.
      const Text t = Contains(f, p) ? FromString(f, p) : f;
      if (ChangeAndRemember(record, t)) SplitOnChange();
      break;
    }
    case 503:
      if (Contains(f, p) && ChangeAndRemember(record, FromString(f, p))) SplitOnChange();
      break;
    case 504:
      if (Contains(f, p)) {
        *include_ = 1;
      } else {
        *exclude_ = 1;
      }
      break;
    case 505:
      if (found) *include_ = 1;
      break;
    case 506:
      if (Contains(f, p)) *include_ = 1;
      break;
    case 507:
      if (Contains(f, p)) {
        // Text present: include, with exclude too when the part from the parameter is unchanged;
        // text absent: exclude only.
        if (ChangeAndRemember(record, FromString(f, p))) {
          SplitOnChange();
        } else {
          *exclude_ = 1;
        }
        *include_ = 1;
      } else {
        *exclude_ = 1;
      }
      break;
    case 508:
      if (found) *exclude_ = 1;
      break;
    case 509:
      if (Contains(f, p)) *exclude_ = 1;
      break;
    case 510:
      if (Contains(f, p) && ChangeAndRemember(record, FromString(f, p))) *exclude_ = 1;
      break;
    case 511:
      if (f.empty()) *exclude_ = 1;
      break;
    case 512:
      if (f.empty()) *include_ = 1;
      break;
    case 513:
      if (!p.empty() && Contains(f, p)) *splitOnContainment_ = 1;
      break;
    case 514:
      if (!p.empty() && !Contains(f, p)) *splitOnContainment_ = 1;
      break;
    case 515:
      if (Contains(f, p) && f == RecordText(record->previousText)) SplitOnChange();
      StoreRecordText(record->previousText, f);
      break;
    case 516:
    case 518:
      if (found) SplitOnChange();
      break;
    case 519:
      // The name now comes from the coordinate file, so the page-text unhiding leaves its start
      // alone.
      SetName(Clean(p), false);
      break;
    case 520:
      SetName(Clean(f), true);
      break;
    case 521:
      if (Contains(f, p)) SetName(Clean(f), true);
      break;
    case 522:
      FirstWord(record);
      break;
    case 523:
      SelectedWord(f, record->number1);
      break;
    case 524:
      RangeOfCharacters(f, record->number1, record->number2);
      break;
    case 525:
      if (Contains(f, p)) {
        const Text after = AfterString(f, p);
        const Text cleaned = Clean(after.substr(SkipBlanks(after, 0)));
        AddName(cleaned.substr(0, SkipWord(cleaned, 0)), true);
      } else {
        AddName(Clean(f), true);
      }
      break;
    case 526:
      if (Contains(f, p)) SetName(Clean(AfterString(f, p)), true);
      break;
    case 527:
      BetweenStrings(f, p);
      break;
    case 528:
      // Repeated commands extend the list up to kCPDeleteListUnits - 1 units; the pairs command
      // below replaces its list instead.
      deleteList_ += p.substr(0, kCPDeleteListUnits - 1 - deleteList_.size());
      break;
    case 530:
      pairs_ = Cut(p, kCPReplacePairsUnits - 1);
      break;
    case 535:
      AddName(p, false);
      break;
    case 536:
      AddName(Clean(f), true);
      break;
    case 537:
      if (Contains(f, p)) AddName(Clean(f), true);
      break;
    case 538:
      if (Contains(f, p)) AddName(Clean(AfterString(f, p)), true);
      break;
    case 539:
      AddDate(p);
      break;
    case 549:
      FillInfo(p, f, infoEntries, infoCount);
      break;
    default:  // extract commands and codes without an effect here
      break;
  }
}

}  // namespace

ErrorNumber CPEvaluateCoordinateRects(CPCoordinateRect* records, int32_t count,
                                      uint32_t* includeInOut, uint32_t* excludeInOut,
                                      uint32_t* splitOnChangeOut, uint32_t* splitOnContainmentOut,
                                      char16_t* fileName, CPInfoSlot* infoEntries,
                                      int32_t* infoCountInOut) {
  // include and exclude continue from the caller's values, while both split flags start at 0 for
  // each page.
  uint32_t include = includeInOut != nullptr ? *includeInOut : 0;
  uint32_t exclude = excludeInOut != nullptr ? *excludeInOut : 0;
  uint32_t splitOnChange = 0;
  uint32_t splitOnContainment = 0;
  // The entries describe this page alone; the caller keeps them with the fragment it opens.
  int32_t infoCount = 0;
  Evaluation evaluation(&include, &exclude, &splitOnChange, &splitOnContainment, fileName);
  for (int32_t i = 0; records != nullptr && i < count; ++i) {
    evaluation.Apply(&records[i], infoEntries, &infoCount);
  }
  // Runs after every record, since a later command may replace the name's start.
  evaluation.UnhidePageTextStart();
  if (evaluation.infoDropped()) {
    ShowWarningNoOwner(
        "Too many fillInfoDictEntry commands: only 10 document information entries are kept.");
  }
  if (includeInOut != nullptr) *includeInOut = include;
  if (excludeInOut != nullptr) *excludeInOut = exclude;
  if (splitOnChangeOut != nullptr) *splitOnChangeOut = splitOnChange;
  if (splitOnContainmentOut != nullptr) *splitOnContainmentOut = splitOnContainment;
  if (fileName != nullptr) {
    const Text& name = evaluation.name();
    name.copy(fileName, name.size());
    fileName[name.size()] = u'\0';
  }
  if (infoCountInOut != nullptr) *infoCountInOut = infoCount;
  return 0;
}
