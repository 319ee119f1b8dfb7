// Repeated reports: a loop that meets the same failure again and again (page after page) must
// not write the same report without bound. While a run's scope lives, its thread counts the
// reports it writes; the same record (number, source line, text and detail, whatever numbers
// the text and detail hold) is written a few times, later ones are left out and counted, and
// the scope's end writes one line per report saying how many were left out. Outside such a
// scope every report is written.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "pdflib/errors/report.h"
#include "pdflib/errors/report_repeats_internal.h"

namespace {

// Reports followed at a time; others are written as they come.
constexpr size_t kRepeatKeysKept = 64;

struct Repeat {
  std::string key;
  std::string first;  // the first report of key as written
  std::string summary;
  uint64_t written = 0;
  uint64_t leftOut = 0;
  bool numbersVary = false;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct RepeatCounts {
  int scopes = 0;
  std::vector<Repeat> entries;
};

thread_local RepeatCounts tRepeats;

Repeat* Find(const std::string& key) {
  for (Repeat& repeat : tRepeats.entries) {
    if (repeat.key == key) return &repeat;
  }
  return nullptr;
}

}  // namespace

bool ReportRepeatsCounted() { return tRepeats.scopes > 0; }

ReportRepeatScope::ReportRepeatScope() { ++tRepeats.scopes; }

ReportRepeatScope::~ReportRepeatScope() {
  if (--tRepeats.scopes > 0) return;
  std::vector<Repeat> entries;
  entries.swap(tRepeats.entries);
  for (const Repeat& repeat : entries) {
    if (repeat.leftOut == 0) continue;
    char count[32];
    std::snprintf(count, sizeof count, "%llu", static_cast<unsigned long long>(repeat.leftOut));
    const char* other = repeat.numbersVary ? ", with other numbers," : "";
    NoteWarning((std::string(count) + " more of this report" + other + " left out: " +
                 repeat.summary)
                    .c_str());
  }
}

std::string ReportRepeatKey(const std::string& fixedPart, const std::string& saidPart) {
  std::string key = fixedPart;
  key += '\n';
  for (size_t i = 0; i < saidPart.size(); ++i) {
    if (!IsDigit(saidPart[i])) {
      key += saidPart[i];
    } else if (i == 0 || !IsDigit(saidPart[i - 1])) {
      key += '#';
    }
  }
  return key;
}

bool ReportRepeatWanted(const std::string& key, const std::string& whole,
                        const std::function<std::string()>& summary) {
  if (tRepeats.scopes <= 0) return true;
  try {
    Repeat* repeat = Find(key);
    if (repeat == nullptr) {
      if (tRepeats.entries.size() >= kRepeatKeysKept) return true;
      tRepeats.entries.push_back(Repeat{key, whole, summary(), 0, 0, false});
      repeat = &tRepeats.entries.back();
    } else if (!repeat->numbersVary && whole != repeat->first) {
      repeat->numbersVary = true;
    }
    if (repeat->written < static_cast<uint64_t>(kReportRepeatsWritten)) {
      ++repeat->written;
      return true;
    }
    ++repeat->leftOut;
    return false;
  } catch (const std::bad_alloc&) {
    return true;
  }
}

void ReportRepeatAnswered(const std::string& key) {
  if (Repeat* repeat = Find(key)) repeat->written = 0;
}
