// Split tests: a job of our own with its temporary folder in the test's folder, sources written
// in the test (page k shows "Page k" and is 200 + 10 k points wide), a folder for the fragments,
// and the independent tools that read what was written.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/job/split_job.h"
#include "engine/split/coordinate_file.h"
#include "engine/split/file_size.h"
#include "engine/worker/job_progress.h"
#include "engine/worker/job_worker.h"
#include "platform/ui/ui_backend.h"
#include "tests/engine/job/job_fixture.h"
#include "tests/pdflib/docstruct/doc_fixture.h"
#include "tests/pdflib/document/doc_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"
#include "tests/support/external_tools.h"
#include "tests/support/item_watcher.h"

namespace splittest {

// Object numbers of page k (1-based) and its content stream.
inline int PageObject(int k) { return 10 + 2 * k; }

// The head every generated source starts with: catalog 1 (with catalogExtras inside its
// dictionary), Pages 2 over pages pages (PageObject) and Helvetica as font 3.
inline void AddPageTreeHead(dstest::PdfText& pdf, int pages, const std::string& catalogExtras) {
  std::string kids;
  for (int k = 1; k <= pages; ++k) kids += std::to_string(PageObject(k)) + " 0 R ";
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R" + catalogExtras + " >>");
  pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  pdf.Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
}

// Page k (1-based) of a 300 x 792 source: its content stream, contentHead (empty, or text
// ending in a line end) then "Page k" in font 3, and the page object under Pages object 2.
inline void AddTextPage(dstest::PdfText& pdf, int k, const std::string& contentHead) {
  const std::string content =
      contentHead + "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(k) + ") Tj ET";
  pdf.Object(PageObject(k) + 1, "<< /Length " + std::to_string(content.size()) +
                                    " >>\nstream\n" + content + "\nendstream");
  pdf.Object(PageObject(k),
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 792] /Resources << /Font << "
             "/F1 3 0 R >> >> /Contents " +
                 std::to_string(PageObject(k) + 1) + " 0 R >>");
}

// A source of pages pages. With links, page 1 holds a link to page 2 and the document has
// an outline item and a named destination for the last page.
inline std::string TextPdf(int pages, bool links = false) {
  dstest::PdfText pdf;
  AddPageTreeHead(pdf, pages, links ? " /Outlines 4 0 R /Names << /Dests 6 0 R >>" : "");
  const std::string last = std::to_string(PageObject(pages));
  if (links) {
    pdf.Object(4, "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>");
    pdf.Object(5, "<< /Title (Last page) /Parent 4 0 R /Dest [" + last + " 0 R /Fit] >>");
    pdf.Object(6, "<< /Names [(last) [" + last + " 0 R /Fit]] >>");
  }
  for (int k = 1; k <= pages; ++k) {
    const std::string content = "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(k) + ") Tj ET";
    pdf.Object(PageObject(k) + 1, "<< /Length " + std::to_string(content.size()) +
                                      " >>\nstream\n" + content + "\nendstream");
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
                       std::to_string(200 + 10 * k) +
                       " 792] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                       std::to_string(PageObject(k) + 1) + " 0 R";
    if (links && k == 1 && pages > 1) {
      page += " /Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Dest [" +
              std::to_string(PageObject(2)) + " 0 R /Fit] >>]";
    }
    pdf.Object(PageObject(k), page + " >>");
  }
  return pdf.Build();
}

// Two pages; copying the second fails (its resources are malformed).
inline std::string BrokenSecondPagePdf() {
  dstest::PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> >>");
  pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 5 0 R >>");
  pdf.Object(5, "<< /Font << /F1 [1 2 >> >>");
  return pdf.Build();
}

using testsupport::PageTexts;
using testsupport::Quoted;

// "Page k" lines of each page of the file, joined; what the fragments must show.
inline std::string Text(const std::string& path) {
  std::string all;
  for (const std::string& page : PageTexts(path)) all += page;
  while (!all.empty() && (all.back() == '\n' || all.back() == ' ')) all.pop_back();
  return all;
}

inline bool QpdfAccepts(const std::string& path) {
  std::string output;
  return doctest::RunCommand("qpdf --check " + Quoted(path), &output) == 0;
}

// Pages of a PDF as qpdf counts them; -1 when qpdf refuses it.
inline int PageCount(const std::string& path) {
  std::string output;
  if (doctest::RunCommand("qpdf --show-npages " + Quoted(path) + " 2>/dev/null", &output) != 0) {
    return -1;
  }
  return std::stoi(output);
}

// A committed hand-made file of tests/fixtures/real-world.
inline std::string Fixture(const std::string& name) {
  return std::string(QUORVEX_SOURCE_DIR) + "/tests/fixtures/real-world/" + name;
}

// How often what occurs in text.
inline size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Names of the files in a folder, sorted.
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every file of a folder, in name order, with the pages it shows (Text).
inline std::vector<std::pair<std::string, std::string>> WrittenFiles(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const std::string& name : FilesIn(folder)) found.emplace_back(name, Text(folder + "/" + name));
  return found;
}

// A back end that shows nothing and tells the test about every changed item.
using WatchingBackend = testsupport::ItemWatchingBackend;

// A back end that presses the Stop button of window as soon as its files-done item shows files.
inline std::shared_ptr<UIBackend> StopWhenFilesDone(UIWindow window, const std::string& files) {
  return std::make_shared<WatchingBackend>([window, files](UIWindow changed, int32_t item) {
    if (changed == window && item == kJobItemFilesDone && UIItemText(changed, item) == files) {
      UIPressButton(changed, kJobItemStop);
    }
  });
}

// A progress window of our own (template 136) for a job that runs on the test's thread.
class ProgressWindow {
 public:
  ProgressWindow()
      : window_(UICreateDialogWindow(nullptr, JobProgressDialogTemplate(), nullptr,
                                     &JobProgressDialogProc)) {}
  ~ProgressWindow() { UIDestroyWindow(window_); }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;
  UIWindow get() const { return window_; }

 private:
  UIWindow window_;
};

// The starts wait for their worker, as in the automation server, for one scope.
class StartsWaitScope {
 public:
  StartsWaitScope() : previous_(gSplitStartsWait.exchange(1)) {}
  ~StartsWaitScope() { gSplitStartsWait.store(previous_); }
  StartsWaitScope(const StartsWaitScope&) = delete;
  StartsWaitScope& operator=(const StartsWaitScope&) = delete;

 private:
  int32_t previous_;
};

// Answers the file choosers in turn from a list and every folder chooser with one folder, for
// one scope, and keeps what each chooser was asked.
class ScriptedChoosers {
 public:
  ScriptedChoosers(std::vector<std::string> files, std::string folder)
      : files_(std::move(files)), folder_(std::move(folder)), script_(Script()) {}
  ScriptedChoosers(const ScriptedChoosers&) = delete;
  ScriptedChoosers& operator=(const ScriptedChoosers&) = delete;

  std::vector<UIFileDialog> asked;
  std::vector<UIFolderDialog> folders;

 private:
  UIHeadlessScript Script() {
    UIHeadlessScript headless;
    headless.chooseFile = [this](const UIFileDialog& request) {
      asked.push_back(request);
      return std::optional<std::string>(files_.at(asked.size() - 1));
    };
    headless.chooseFolder = [this](const UIFolderDialog& request) {
      folders.push_back(request);
      return std::optional<std::string>(folder_);
    };
    return headless;
  }

  std::vector<std::string> files_;
  std::string folder_;
  UIScopedHeadlessScript script_;
};

class SplitTest : public jobtest::JobTest {
 protected:
  void SetUp() override {
    jobtest::JobTest::SetUp();
    reports_ = std::make_unique<sbtest::ReportCapture>();
    std::filesystem::create_directories(Work());
    std::filesystem::create_directories(Out());
  }

  void TearDown() override {
    source_.reset();
    reports_.reset();
    jobtest::JobTest::TearDown();
  }

  std::string Work() const { return temp_.File("work"); }
  std::string Out() const { return temp_.File("out"); }

  // Writes the source and opens it; the job names it as its input.
  DobDoc OpenSource(const std::string& bytes, const std::string& name = "source.pdf") {
    sourcePath_ = Work() + "/" + name;
    testsupport::WriteFile(sourcePath_, bytes);
    return OpenPath(sourcePath_);
  }
  DobDoc OpenPath(const std::string& path) {
    sourcePath_ = path;
    source_ = std::make_unique<dstest::OpenedDoc>(path);
    EXPECT_EQ(source_->openResult(), 0u) << path;
    return source_->doc();
  }

  // A split job as a start would fill it, without a thread: the test runs the loop itself.
  SplitJob* NewJob() {
    SplitJob* job = SplitJobCreate();
    EXPECT_NE(job, nullptr);
    if (job == nullptr) return nullptr;
    std::snprintf(job->inputPath, sizeof job->inputPath, "%s", sourcePath_.c_str());
    job->namingType = NamingAddSuffix;
    job->statusItem = kJobStatusItem;
    job->detailItem = kJobDetailItem;
    job->pageItem = kJobPageItem;
    return job;
  }

  // The coordinate-file run of the job over the source, with these rules, into Out().
  ErrorNumber RunCoordinateFile(SplitJob* job, const std::string& rules) {
    const std::string path = Work() + "/rules.crd";
    testsupport::WriteFile(path, rules);
    std::snprintf(job->secondPath, sizeof job->secondPath, "%s", path.c_str());
    std::snprintf(job->outputPath, sizeof job->outputPath, "%s", Out().c_str());
    return SplitByCoordinateFileRun(job);
  }
  // The file-size loop over the open source into Out()/part.pdf.
  ErrorNumber RunFileSize(SplitJob* job, int32_t limitKb, uint32_t update) {
    job->sizeLimitKb = limitKb;
    job->updateMode = update;
    return SplitByFileSizeLoop(source_->doc(), (Out() + "/part.pdf").c_str(), job);
  }

  std::string sourcePath_;
  std::unique_ptr<dstest::OpenedDoc> source_;
  // Reports stay quiet and are kept in a status log of their own.
  std::unique_ptr<sbtest::ReportCapture> reports_;
};

}  // namespace splittest
