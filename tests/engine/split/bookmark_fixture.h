// Bookmark-split tests: sources whose page k shows "Page k", with an outline built from a flat
// list of items and their levels.
#pragma once

#include <string>
#include <vector>

#include "tests/engine/split/split_fixture.h"

namespace bookmarktest {

// One outline item: its level (1 = top), its /Title as PDF text ("(Intro)", "<FEFF...>"), and
// its destination entries as PDF text ("/Dest [12 0 R /Fit]"; PageDest(k) for page k).
struct Mark {
  int level;
  std::string title;
  std::string dest;
};

inline std::string PageRef(int k) { return std::to_string(splittest::PageObject(k)) + " 0 R"; }
inline std::string PageDest(int k) { return "/Dest [" + PageRef(k) + " /Fit]"; }

inline constexpr int kFirstItemObject = 1000;

// pages pages and the outline of marks, in outline order. extra objects may be added (numbers
// below 1000 and above 10 + 2 * pages + 1 are free).
inline std::string OutlinedPdf(int pages, const std::vector<Mark>& marks,
                               const std::vector<std::pair<int, std::string>>& extra = {}) {
  dstest::PdfText pdf;
  splittest::AddPageTreeHead(pdf, pages, " /Outlines 4 0 R");
  for (int k = 1; k <= pages; ++k) {
    splittest::AddTextPage(pdf, k, "");
  }
  // Parent of each item: the last item before it one level up, or the root.
  const int n = static_cast<int>(marks.size());
  std::vector<int> parent(n, 4);
  std::vector<std::string> body(n);
  std::vector<int> first(n + 1, 0), last(n + 1, 0);  // index n: the root
  std::vector<int> next(n, 0), prev(n, 0);
  std::vector<int> lastAtLevel(64, -1);
  for (int i = 0; i < n; ++i) {
    const int level = marks[i].level;
    const int up = level > 1 ? lastAtLevel[level - 1] : -1;
    parent[i] = up >= 0 ? kFirstItemObject + up : 4;
    const int slot = up >= 0 ? up : n;
    if (first[slot] == 0) {
      first[slot] = kFirstItemObject + i;
    } else {
      next[last[slot] - kFirstItemObject] = kFirstItemObject + i;
      prev[i] = last[slot];
    }
    last[slot] = kFirstItemObject + i;
    lastAtLevel[level] = i;
    for (int deeper = level + 1; deeper < 64; ++deeper) lastAtLevel[deeper] = -1;
  }
  auto ref = [](int number) { return std::to_string(number) + " 0 R"; };
  for (int i = 0; i < n; ++i) {
    std::string item = "<< /Title " + marks[i].title + " /Parent " + ref(parent[i]) + " " +
                       marks[i].dest;
    if (first[i] != 0) item += " /First " + ref(first[i]) + " /Last " + ref(last[i]);
    if (next[i] != 0) item += " /Next " + ref(next[i]);
    if (prev[i] != 0) item += " /Prev " + ref(prev[i]);
    pdf.Object(kFirstItemObject + i, item + " >>");
  }
  std::string root = "<< /Type /Outlines";
  if (first[n] != 0) root += " /First " + ref(first[n]) + " /Last " + ref(last[n]);
  pdf.Object(4, root + " >>");
  for (const auto& [number, text] : extra) pdf.Object(number, text);
  return pdf.Build();
}

}  // namespace bookmarktest
