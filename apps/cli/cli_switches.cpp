#include "apps/cli/cli_switches.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "apps/cli/cli_starts.h"
#include "engine/split/page_range.h"
#include "pdflib/errors/report.h"
#include "pdflib/util/util.h"
#include "platform/sys/clock.h"

namespace {

enum class Sw {
  kNone, kB, kC, kD, kDe, kE, kEx, kF, kH, kI, kK, kM, kN, kNe, kNs, kO, kOw, kPa, kPr, kR,
  kS, kSh, kT, kW, kWc, kX, kXx,
};

struct TwoLetter {
  char first, second;
  Sw sw;
};

constexpr TwoLetter kTwoLetter[] = {
    {'d', 'e', Sw::kDe}, {'e', 'x', Sw::kEx}, {'n', 'e', Sw::kNe}, {'n', 's', Sw::kNs},
    {'o', 'w', Sw::kOw}, {'p', 'a', Sw::kPa}, {'p', 'r', Sw::kPr}, {'s', 'h', Sw::kSh},
    {'w', 'c', Sw::kWc}, {'x', 'x', Sw::kXx},
};

char Lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; }

Sw OneLetter(char letter) {
  switch (letter) {
    case 'b': return Sw::kB;
    case 'c': return Sw::kC;
    case 'd': return Sw::kD;
    case 'e': return Sw::kE;
    case 'f': return Sw::kF;
    case 'h': return Sw::kH;
    case 'i': return Sw::kI;
    case 'k': return Sw::kK;
    case 'm': return Sw::kM;
    case 'n': return Sw::kN;
    case 'o': return Sw::kO;
    case 'r': return Sw::kR;
    case 's': return Sw::kS;
    case 't': return Sw::kT;
    case 'w': return Sw::kW;
    case 'x': return Sw::kX;
    default: return Sw::kNone;
  }
}

// The switch of a token that begins with '-' or '/'.
Sw LookUp(const char* token) {
  const char first = Lower(token[1]);
  if (first == '\0') return Sw::kNone;
  const char second = Lower(token[2]);
  for (const auto& entry : kTwoLetter) {
    if (entry.first == first && entry.second == second) return entry.sw;
  }
  if (token[2] != '\0') return Sw::kNone;
  return OneLetter(first);
}

// A token after a whole command line's values that is a switch, not a path: "/de" is a switch,
// "/dev/x" a path.
bool LooksLikeSwitch(const char* token) {
  if (token[0] != '-' && token[0] != '/') return false;
  if (token[0] == '/' && std::strchr(token + 1, '/') != nullptr) return false;
  return LookUp(token) != Sw::kNone;
}

// The -i/-o form of the whole command line -s or -t, with the user's own names (values: the
// tokens after the form, as far as they go) where the line gives them.
std::string IoForm(Sw form, const std::vector<const char*>& values) {
  auto value = [&values](size_t i, const char* otherwise) {
    return i < values.size() ? ShellWord(values[i]) : std::string(otherwise);
  };
  if (form == Sw::kS) {
    // A range that does not read is no advice.
    int32_t first = 0, last = 0;
    const bool range = values.size() > 2 && CliScanNumbers(values[2], &first, &last) == 2;
    return "-i " + value(0, "in.pdf") + " -o " + value(1, "out.pdf") + " -r " +
           (range ? value(2, "") : std::string("A-B"));
  }
  return "-i " + value(0, "in.pdf") + " -o " + value(2, "out/") + " -x " + value(1, "rules.crd");
}

// The values that follow the form at line[at], up to the first token that is a switch.
std::vector<const char*> FormValues(const std::vector<const char*>& line, size_t at,
                                    size_t count) {
  std::vector<const char*> values;
  for (size_t i = at + 1; i < line.size() && values.size() < count; ++i) {
    if (LooksLikeSwitch(line[i])) break;
    values.push_back(line[i]);
  }
  return values;
}

// -s, -t and -xx are whole command lines that take no switch but -h: what to tell the user who
// gave them another one (given), with the -i/-o form that takes it.
std::string WholeLineSwitchText(Sw form, Sw given, const std::vector<const char*>& values) {
  if (form == Sw::kXx) {
    return "The -xx flag is a whole command line and takes no switch but -h: a paper-size split "
           "cannot replace files or run in update mode, and has no -i/-o form";
  }
  struct Taken {
    Sw sw;
    const char* name;     // as the message names it
    const char* written;  // as it is written before the -i/-o form
  };
  static constexpr Taken kRange[] = {{Sw::kNe, "-ne", "-ne"}, {Sw::kSh, "-sh", "-sh"}};
  static constexpr Taken kCoordinate[] = {{Sw::kDe, "-de", "-de"}, {Sw::kNe, "-ne", "-ne"},
                                          {Sw::kSh, "-sh", "-sh"}, {Sw::kN, "-n", "-n N"},
                                          {Sw::kF, "-f", "-f N"}};
  const bool range = form == Sw::kS;
  const std::string head = std::string(range ? "The outdated -s flag" : "The -t flag") +
                           " is a whole command line and takes no switch but -h";
  const std::string io = IoForm(form, values);
  if (range && given == Sw::kDe) {
    return head + "; a page range replaces its file only in update mode: write -ne " + io;
  }
  const std::span<const Taken> takes = range ? std::span<const Taken>(kRange) : kCoordinate;
  for (const Taken& taken : takes) {
    if (taken.sw == given) {
      return head + ": for " + taken.name + " write " + taken.written + " " + io;
    }
  }
  return head + " (" + io + " takes " + (range ? "-ne and -sh" : "-de, -ne, -sh, -n and -f") +
         ")";
}

bool IsSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

// One "%ld": white space, a sign, digits. False when no digit follows or the number leaves the
// 32-bit range.
bool ScanOne(const char** at, int32_t* out) {
  const char* p = *at;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  int64_t value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    if (value > int64_t{1} << 32) return false;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  *out = static_cast<int32_t>(value);
  *at = p;
  return true;
}

struct Values {
  std::string input, output, control, coordinate, log, busy, done, error;
  int32_t firstNumber = 1;
  int32_t digits = 0;
  int32_t chunk = 0;
  int32_t lowLevel = 0, highLevel = 0;
  int32_t firstPage = 0, lastPage = 0;
  int32_t firstText = 0, lastText = 0;
  int32_t parsePage = 0;
  uint32_t share = 0, overwrite = 0, update = 0, noSubfolder = 0;
  NamingType watchNaming = NamingAddSuffix;
  bool watch = false, extract = false;
  bool watchedStarted = false;
  ErrorNumber watchedResult = 0;
};

class Dispatcher {
 public:
  Dispatcher(const char* const* tokens, int count, UIModule module, UIWindow window,
             std::string* inputOut)
      : tokens_(tokens), count_(count), module_(module), window_(window), inputOut_(inputOut),
        starts_(CliStarts()) {}

  ErrorNumber Run() {
    if (count_ <= 0) return 0;
    starts_.setBatchMode(1);
    for (int i = 0; i < count_; ++i) {
      bool done = false;
      const ErrorNumber err = ReadToken(&i, &done);
      if (err != 0 || done) return err;
    }
    return Act();
  }

 private:
  ErrorNumber Bad(const char* text, const char* detail) {
    ReportErrorDetailedAnsi(kErrBadCommandLine, window_, SRC_LINE_FILE, text, detail, nullptr,
                            nullptr, nullptr, nullptr);
    return kErrBadCommandLine;
  }

  // The value after token i: the next token, or "" when the switch stands last.
  const char* Next(int i) const { return i + 1 < count_ ? tokens_[i + 1] : ""; }

  // A path that a job takes; the status log's path (-h) only has to fit its buffer.
  ErrorNumber TakePath(int* i, std::string* out) {
    if (std::strlen(Next(*i)) > kCliPathBytes) {
      return Bad("command line path is too long (at most 259 bytes)", tokens_[*i]);
    }
    return TakeText(i, out);
  }

  ErrorNumber TakeText(int* i, std::string* out) {
    const char* value = Next(*i);
    if (std::strlen(value) > kCliValueChars) {
      return Bad("command line value is too long (at most 559 bytes)", tokens_[*i]);
    }
    *out = value;
    if (*i + 1 < count_) ++*i;
    return 0;
  }

  // "%ld" into out; a value that is not a number leaves out as it was.
  void TakeNumber(int* i, int32_t* out) {
    int32_t value = 0;
    if (CliScanNumbers(Next(*i), &value, nullptr) >= 1) *out = value;
    if (*i + 1 < count_) ++*i;
  }

  int TakePair(int* i, int32_t* a, int32_t* b, const char** valueOut) {
    *valueOut = Next(*i);
    const int read = CliScanNumbers(*valueOut, a, b);
    if (*i + 1 < count_) ++*i;
    return read;
  }

  ErrorNumber ReadToken(int* i, bool* done) {
    const char* token = tokens_[*i];
    if (token[0] != '-' && token[0] != '/') return Bad("switch must start with - or /", token);
    const char* value = nullptr;
    switch (LookUp(token)) {
      case Sw::kB: return TakePath(i, &v_.busy);
      case Sw::kC: return TakePath(i, &v_.control);
      case Sw::kD: return TakePath(i, &v_.done);
      case Sw::kE: return TakePath(i, &v_.error);
      case Sw::kH: return TakeText(i, &v_.log);
      case Sw::kI: return TakePath(i, &v_.input);
      case Sw::kO: return TakePath(i, &v_.output);
      case Sw::kX: return TakePath(i, &v_.coordinate);
      case Sw::kDe: v_.overwrite = 1; return 0;
      case Sw::kEx: v_.extract = true; return 0;
      case Sw::kNe: v_.update = 1; NoteAfterWatched(token); return 0;
      case Sw::kNs: v_.noSubfolder = 1; NoteAfterWatched(token); return 0;
      case Sw::kOw: v_.watchNaming = NamingOverwrite; NoteAfterWatched(token); return 0;
      case Sw::kSh: v_.share = 1; return 0;
      case Sw::kW: v_.watch = true; return 0;
      case Sw::kF: TakeNumber(i, &v_.firstNumber); return 0;
      case Sw::kK: TakeNumber(i, &v_.chunk); return 0;
      case Sw::kN: TakeNumber(i, &v_.digits); return 0;
      case Sw::kM:
        if (TakePair(i, &v_.lowLevel, &v_.highLevel, &value) != 2) {
          return Bad("Bad bookmark level range", value);
        }
        if (v_.highLevel < v_.lowLevel) {
          return Bad("bookmark levels are inverted (first number cannot be bigger than the "
                     "second).", value);
        }
        return 0;
      case Sw::kR:
        if (TakePair(i, &v_.firstPage, &v_.lastPage, &value) != 2) {
          return Bad("Bad page range", value);
        }
        if (v_.lastPage < v_.firstPage) {
          return Bad("page range is inverted (first number cannot be bigger than the second).",
                     value);
        }
        return 0;
      case Sw::kPa: {
        int32_t ignored = 0;
        value = Next(*i);
        if (CliScanNumbers(value, &v_.parsePage, &ignored) < 1) {
          return Bad("Bad page number to parse", value);
        }
        if (*i + 1 < count_) ++*i;
        return 0;
      }
      case Sw::kPr:
        if (TakePair(i, &v_.firstText, &v_.lastText, &value) != 2) {
          return Bad("Bad page numbers to debug parse", value);
        }
        return 0;
      case Sw::kS: *done = true; return PageRangeAtOnce(*i);
      case Sw::kT: *done = true; return CoordinateAtOnce(*i);
      case Sw::kXx: *done = true; return PaperSizeAtOnce(*i);
      case Sw::kWc: return WatchedAtOnce(i);
      case Sw::kNone: break;
    }
    return Bad("Unrecognized command line switch", token);
  }

  // The whole command line of -s, -t and -xx: every token but the -h switches and their values,
  // which may stand before or after the form (its status log is then opened before it starts).
  // 105, reported, when an -h value is too long.
  ErrorNumber WholeLine(std::vector<const char*>* line) {
    for (int k = 0; k < count_; ++k) {
      const char* token = tokens_[k];
      if ((token[0] == '-' || token[0] == '/') && LookUp(token) == Sw::kH) {
        if (ErrorNumber bad = TakeText(&k, &v_.log); bad != 0) return bad;
        continue;
      }
      line->push_back(token);
    }
    return 0;
  }

  // The form stands first of the whole line, with its values after it. When the form and all its
  // values are there, what follows them is what is wrong, and is named.
  // extra says so; with ioForm, followed by the -i/-o form that takes other switches.
  ErrorNumber FormLine(int at, size_t size, const char* missing, const char* extra, bool ioForm,
                       std::vector<const char*>* line) {
    if (ErrorNumber bad = WholeLine(line); bad != 0) return bad;
    if (ErrorNumber bad = SwitchWithWholeLine(at, size, *line); bad != 0) return bad;
    if (line->size() > size && (*line)[0] == tokens_[at]) {
      std::string text = extra;
      if (ioForm) {
        text += " (for other switches use " +
                IoForm(LookUp(tokens_[at]), FormValues(*line, 0, size - 1)) + ")";
      }
      return Bad(text.c_str(), (*line)[size]);
    }
    if (line->size() != size || (*line)[0] != tokens_[at]) return Bad(missing, "");
    return 0;
  }

  // A switch before the form (every token before it was read as one), or one after its values,
  // is named with the -i/-o form that takes it.
  ErrorNumber SwitchWithWholeLine(int at, size_t size, const std::vector<const char*>& line) {
    const char* given = nullptr;
    if (!line.empty() && line[0] != tokens_[at]) {
      given = line[0];
    } else if (line.size() > size && LooksLikeSwitch(line[size])) {
      given = line[size];
    }
    if (given == nullptr) return 0;
    const auto form = std::find(line.begin(), line.end(), tokens_[at]);
    const std::vector<const char*> values =
        form == line.end() ? std::vector<const char*>{}
                           : FormValues(line, static_cast<size_t>(form - line.begin()), size - 1);
    return Bad(WholeLineSwitchText(LookUp(tokens_[at]), LookUp(given), values).c_str(), given);
  }

  ErrorNumber PageRangeAtOnce(int at) {
    std::vector<const char*> line;
    if (ErrorNumber bad = WholeLine(&line); bad != 0) return bad;
    if (ErrorNumber bad = SwitchWithWholeLine(at, 4, line); bad != 0) return bad;
    int32_t first = 0, last = 0;
    // The form and its page range are right: what follows the range is what is wrong.
    if (line.size() > 4 && line[0] == tokens_[at] && CliScanNumbers(line[3], &first, &last) == 2) {
      const std::string text = "The outdated -s flag takes nothing after its page range (for "
                               "other switches use " + IoForm(Sw::kS, FormValues(line, 0, 3)) +
                               ")";
      return Bad(text.c_str(), line[4]);
    }
    if (line.size() != 4 || line[0] != tokens_[at]) {
      return Bad("Bad or missing page range.  This outdated -s flag must be followed by input "
                 "filename, output filename, and page range", "");
    }
    if (CliScanNumbers(line[3], &first, &last) != 2) return Bad("Bad page range", line[3]);
    if (last < first) {
      return Bad("Bad page range (second number must not be smaller than first number).",
                 line[3]);
    }
    if (ErrorNumber bad = CheckLength({line[1], line[2]}); bad != 0) return bad;
    if (PageRangeOutputIsFolder(line[2])) return Bad(kTextRangeNeedsFileName, line[2]);
    if (ErrorNumber err = OpenLogIfAsked(); err != 0) return err;
    Reads(line[1]);
    starts_.extractPageRange(line[1], v_.share, line[2], first - 1, last - first + 1, module_,
                             window_, v_.update);
    return 0;
  }

  ErrorNumber CoordinateAtOnce(int at) {
    std::vector<const char*> line;
    if (ErrorNumber bad = FormLine(at, 4, "-T flag is missing some parameters.  It expects -t "
                                   "sourcepath coordinatefilepath destpath.",
                                   "The -t flag takes nothing after its destination folder",
                                   true, &line);
        bad != 0) {
      return bad;
    }
    if (ErrorNumber bad = CheckLength({line[1], line[2], line[3]}); bad != 0) return bad;
    if (ErrorNumber err = OpenLogIfAsked(); err != 0) return err;
    Reads(line[1]);
    starts_.splitByCoordinateFile(module_, window_, line[1], 0, line[2], line[3], 0, 0, 0, 1,
                                  v_.overwrite, v_.update);
    return 0;
  }

  ErrorNumber PaperSizeAtOnce(int at) {
    std::vector<const char*> line;
    if (ErrorNumber bad = FormLine(at, 3, "-XX flag is missing some parameters.  It expects -XX "
                                   "sourcepath destfolderpath.",
                                   "The -xx flag takes nothing after its destination folder",
                                   false, &line);
        bad != 0) {
      return bad;
    }
    if (ErrorNumber bad = CheckLength({line[1], line[2]}); bad != 0) return bad;
    if (ErrorNumber err = OpenLogIfAsked(); err != 0) return err;
    Reads(line[1]);
    starts_.splitByCoordinateFile(module_, window_, line[1], 0, "", line[2], 0, 0, 1, 1,
                                  v_.overwrite, v_.update);
    return 0;
  }

  // Paths that a job takes must fit its fields too.
  ErrorNumber CheckLength(std::initializer_list<const char*> paths) {
    for (const char* path : paths) {
      if (std::strlen(path) > kCliPathBytes) {
        return Bad("command line path is too long (at most 259 bytes)", path);
      }
    }
    return 0;
  }

  // The PDF the started action reads, for the program's last line when the run fails.
  void Reads(const char* input) {
    if (inputOut_ != nullptr) *inputOut_ = input;
  }

  ErrorNumber WatchedAtOnce(int* i) {
    if (*i + 6 >= count_) {
      return Bad("-wc flag must be followed by coordinate file, input, output, busy, done and "
                 "error folders", tokens_[*i]);
    }
    const char* const* t = tokens_ + *i + 1;
    if (ErrorNumber bad = CheckLength({t[0], t[1], t[2], t[3], t[4], t[5]}); bad != 0) return bad;
    // A status log given before the group is open before its watched folder starts.
    if (ErrorNumber err = OpenLogIfAsked(); err != 0) return err;
    const ErrorNumber result =
        starts_.watchedFolder(module_, window_, t[0], t[3], t[1], t[2], t[4], t[5],
                              WatchModeCoordinateFile, v_.noSubfolder, 1, v_.watchNaming,
                              v_.update);
    *i += 6;
    v_.watchedStarted = true;
    v_.watchedResult = result;
    afterWatched_.clear();
    return result;
  }

  // A -wc group starts with the modifiers read before it; those read after the last one reach
  // no watched folder of the run unless a later group or another action takes them.
  void NoteAfterWatched(const char* token) {
    if (v_.watchedStarted) afterWatched_.push_back(token);
  }

  // The run started only -wc groups: every modifier after the last one is said to be ignored.
  void WarnIgnoredAfterWatched() {
    for (const char* token : afterWatched_) {
      const std::string text = std::string(token) +
                               " after -wc is ignored: a -wc watched folder takes only the "
                               "modifiers given before it";
      NoteWarning(text.c_str());
    }
  }

  // Step 5: the needs of an action, in the order given; the first missing one is reported.
  ErrorNumber Need(const char* needs) {
    for (const char* n = needs; *n != '\0'; ++n) {
      const std::string* value = nullptr;
      const char* text = nullptr;
      switch (*n) {
        case 'i': value = &v_.input; text = "Must specify -i flag"; break;
        case 'o': value = &v_.output; text = "Must specify -o flag"; break;
        case 'b': value = &v_.busy; text = "Must specify -b flag"; break;
        case 'd': value = &v_.done; text = "Must specify -d flag"; break;
        case 'e': value = &v_.error; text = "Must specify -e flag"; break;
        default: continue;
      }
      if (value->empty()) return Bad(text, "");
    }
    return 0;
  }

  // The status log of -h, once: one that cannot be opened, or whose first record cannot be
  // written, ends the run before anything is made (reported, naming the log with the system's
  // reason), since every report of the run would be lost.
  ErrorNumber OpenLogIfAsked() {
    if (v_.log.empty() || logOpened_) return 0;
    gSilentMode.store(1);
    if (ErrorNumber err = OpenStatusLog(v_.log.c_str()); err != 0) return err;
    logOpened_ = true;
    const struct tm now = PlatformLocalTime();
    char head[120];
    std::snprintf(head, sizeof head, "VORN Quorvex status log\r\n%ld/%ld/%ld %.2ld:%.2ld:%.2ld\r\n",
                  static_cast<long>(now.tm_mon + 1), static_cast<long>(now.tm_mday),
                  static_cast<long>(now.tm_year + 1900), static_cast<long>(now.tm_hour),
                  static_cast<long>(now.tm_min), static_cast<long>(now.tm_sec));
    return WriteStatusLog(head);
  }

  ErrorNumber Act() {
    if (ErrorNumber err = OpenLogIfAsked(); err != 0) return err;
    const char* in = v_.input.c_str();
    const char* out = v_.output.c_str();
    if (v_.highLevel > 0) {
      if (ErrorNumber bad = Need("io"); bad != 0) return bad;
      Reads(in);
      return starts_.splitByBookmark(module_, window_, in, out, v_.lowLevel, v_.highLevel, 1,
                                     v_.overwrite, v_.update);
    }
    if (v_.firstText >= 1) {
      if (ErrorNumber bad = Need("io"); bad != 0) return bad;
      Reads(in);
      return starts_.textExtractionRange(module_, window_, in, v_.share, out, v_.firstText - 1,
                                         v_.lastText - 1);
    }
    if (v_.extract) {
      if (ErrorNumber bad = Need("io"); bad != 0) return bad;
      Reads(in);
      return starts_.textExtraction(module_, window_, in, v_.share, out);
    }
    if (!v_.coordinate.empty()) {
      if (ErrorNumber bad = Need("io"); bad != 0) return bad;
      Reads(in);
      starts_.splitByCoordinateFile(module_, window_, in, v_.share, v_.coordinate.c_str(), out,
                                    v_.digits, v_.firstNumber, 0, 1, v_.overwrite, v_.update);
      return 0;
    }
    if (!v_.control.empty()) {
      if (ErrorNumber bad = Need("i"); bad != 0) return bad;
      Reads(in);
      return starts_.splitByControlFile(module_, window_, in, v_.share, v_.control.c_str(), out,
                                        1, 1, v_.update);
    }
    if (v_.watch) {
      if (ErrorNumber bad = Need("iobde"); bad != 0) return bad;
      if (v_.chunk == 1) {
        return starts_.watchedFolder(module_, window_, nullptr, v_.busy.c_str(), in, out,
                                     v_.done.c_str(), v_.error.c_str(), WatchModeSinglePages,
                                     v_.noSubfolder, 1, v_.watchNaming, v_.update);
      }
      // Without -k 1 (the default 0 too) a watched folder has no mode to run.
      return Bad("-w watched folder flag only works with -k 1 flag", "");
    }
    if (v_.chunk < 1) {
      if (v_.firstPage >= 1) {
        // No input or output name is a command line that cannot work, not a file that failed.
        if (ErrorNumber bad = Need("io"); bad != 0) return bad;
        if (PageRangeOutputIsFolder(out)) return Bad(kTextRangeNeedsFileName, out);
        Reads(in);
        starts_.extractPageRange(in, v_.share, out, v_.firstPage - 1,
                                 v_.lastPage - v_.firstPage + 1, module_, window_, v_.update);
        return 0;
      }
      if (v_.parsePage >= 1) {
        if (ErrorNumber bad = Need("io"); bad != 0) return bad;
        Reads(in);
        return starts_.debugParsePage(module_, window_, in, v_.share, out, v_.parsePage - 1);
      }
      if (v_.watchedStarted) {
        WarnIgnoredAfterWatched();
        return v_.watchedResult;
      }
      return Bad("no action switches were given", "");
    }
    if (ErrorNumber bad = Need("io"); bad != 0) return bad;
    if (v_.chunk > 1) return Bad("-k flag only supports chunk size of 1 (-k 1)", "");
    std::string prefix = v_.output;
    AppendInputNameToOutputFolder(&prefix, v_.input);
    Reads(in);
    return starts_.splitIntoPages(module_, window_, prefix.c_str(), in, v_.share, v_.digits,
                                  v_.firstNumber, 1, v_.overwrite, v_.update);
  }

  const char* const* tokens_;
  int count_;
  UIModule module_;
  UIWindow window_;
  std::string* inputOut_;
  CliStartTable starts_;
  Values v_;
  std::vector<const char*> afterWatched_;  // modifiers read after the last -wc group
  bool logOpened_ = false;
};

}  // namespace

int CliScanNumbers(const char* text, int32_t* first, int32_t* second) {
  const char* at = text != nullptr ? text : "";
  int32_t a = 0;
  if (!ScanOne(&at, &a)) return 0;
  if (first != nullptr) *first = a;
  if (second == nullptr || *at != '-') return 1;
  ++at;
  int32_t b = 0;
  if (!ScanOne(&at, &b)) return 1;
  *second = b;
  return 2;
}

int CliIsQuietToken(const char* token) {
  if (token == nullptr) return 0;
  if (token[0] == '-' && (token[1] == 'h' || token[1] == 'H')) return 1;
  return token[0] == '/' && (token[1] == 'h' || token[1] == 'H') && token[2] == '\0' ? 1 : 0;
}

void AppendInputNameToOutputFolder(std::string* output, const std::string& input) {
  if (output->empty()) return;
  // "." and ".." name folders as a trailing separator does: as the start of a name they would
  // make hidden files (".1.pdf").
  const size_t lastCut = output->find_last_of("\\/");
  const std::string lastPart = lastCut == std::string::npos ? *output : output->substr(lastCut + 1);
  if (lastPart == "." || lastPart == "..") output->push_back('/');
  const char last = output->back();
  if (last != '\\' && last != '/') return;
  const size_t cut = input.find_last_of("\\/");
  std::string name = cut == std::string::npos ? input : input.substr(cut + 1);
  if (name.size() >= 4) {
    std::string end = name.substr(name.size() - 4);
    for (char& ch : end) ch = Lower(ch);
    if (end == ".pdf") name = name.substr(0, name.rfind('.')) + "_";
  }
  *output += name;
}

ErrorNumber ParseCommandLineSwitches(const char* const* tokens, int count, UIModule module,
                                     UIWindow window, std::string* inputOut) {
  return Dispatcher(tokens, count, module, window, inputOut).Run();
}
