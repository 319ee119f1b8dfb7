// Coordinate-file split tests: sources whose pages carry a label inside the test rectangle
// (72, 700) and "Page k" below it (72, 600), with sizes and rotations of their own; coordinate
// files written by the test; runs on the test's thread with a job of its own and a fixed clock.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/split/coordinate_file.h"
#include "platform/sys/clock.h"
#include "tests/engine/split/split_fixture.h"

namespace coordsplit {

// The rectangle around the labels, as a coordinate file writes it.
inline const std::string kRect = " 60 720 400 690";

struct TestPage {
  std::string label;  // empty: no label
  double width = 612;
  double height = 792;
  int rotate = 0;
};

inline std::vector<TestPage> Labels(const std::vector<std::string>& labels) {
  std::vector<TestPage> pages;
  for (const std::string& label : labels) pages.push_back({label});
  return pages;
}

inline std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

inline std::string LabelPdf(const std::vector<TestPage>& pages) {
  dstest::PdfText pdf;
  const int count = static_cast<int>(pages.size());
  splittest::AddPageTreeHead(pdf, count, "");
  for (int k = 1; k <= count; ++k) {
    const TestPage& page = pages[static_cast<size_t>(k - 1)];
    std::string content;
    if (!page.label.empty()) content += "BT /F1 12 Tf 72 700 Td (" + page.label + ") Tj ET\n";
    content += "BT /F1 12 Tf 72 600 Td (Page " + std::to_string(k) + ") Tj ET";
    const int object = splittest::PageObject(k);
    pdf.Object(object + 1, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                               content + "\nendstream");
    std::string dict = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Number(page.width) + " " +
                       Number(page.height) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                       std::to_string(object + 1) + " 0 R";
    if (page.rotate != 0) dict += " /Rotate " + std::to_string(page.rotate);
    pdf.Object(object, dict + " >>");
  }
  return pdf.Build();
}

// The "Page k" numbers a fragment shows, in order (pdftotext).
inline std::vector<int> PagesOf(const std::string& path) {
  std::vector<int> pages;
  const std::string text = splittest::Text(path);
  static const std::regex page("Page\\s+([0-9]+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), page); it != std::sregex_iterator();
       ++it) {
    pages.push_back(std::stoi((*it)[1]));
  }
  return pages;
}

// Every file of a folder with the pages it shows.
inline std::map<std::string, std::vector<int>> Fragments(const std::string& folder) {
  std::map<std::string, std::vector<int>> fragments;
  for (const std::string& name : splittest::FilesIn(folder)) {
    fragments[name] = PagesOf(folder + "/" + name);
  }
  return fragments;
}

// UTF-16LE bytes of ASCII text.
inline std::string Le(const std::string& ascii) {
  std::string bytes;
  for (char ch : ascii) {
    bytes.push_back(ch);
    bytes.push_back('\0');
  }
  return bytes;
}

// 5 March 2024, 14:30:00 local time.
inline time_t FixedNow() {
  struct tm when {};
  when.tm_year = 124;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 14;
  when.tm_min = 30;
  when.tm_isdst = -1;
  return mktime(&when);
}

class CoordinateSplitTest : public splittest::SplitTest {
 protected:
  void SetUp() override {
    splittest::SplitTest::SetUp();
    PlatformSetClock([] { return FixedNow(); });
  }
  void TearDown() override {
    PlatformSetClock({});
    splittest::SplitTest::TearDown();
  }

  // Writes the source (name in the work folder) and a job for it; no document is opened here.
  SplitJob* Prepare(const std::vector<TestPage>& pages, const std::string& coordinates,
                    const std::string& name = "source.pdf") {
    testsupport::WriteFile(Work() + "/" + name, LabelPdf(pages));
    return JobFor(Work() + "/" + name, coordinates);
  }

  // A job over an existing source, with the coordinate file written by the test.
  SplitJob* JobFor(const std::string& source, const std::string& coordinates) {
    sourcePath_ = source;
    SplitJob* job = NewJob();
    coordinatePath_ = Work() + "/rules.crd";
    testsupport::WriteFile(coordinatePath_, coordinates);
    std::snprintf(job->secondPath, sizeof job->secondPath, "%s", coordinatePath_.c_str());
    std::snprintf(job->outputPath, sizeof job->outputPath, "%s", Out().c_str());
    return job;
  }

  static bool HaveTools() {
    return doctest::HaveTool("qpdf") && doctest::HaveTool("pdftotext");
  }

  std::string coordinatePath_;
};

}  // namespace coordsplit
