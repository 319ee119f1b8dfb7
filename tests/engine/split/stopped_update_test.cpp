// Update mode stopped part-way: the fragments written are published with valid navigation,
// pointed at each other where the target page was written and without the jumps that lead
// elsewhere; never with references to the source's objects. Checked with pikepdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/split/bookmarks.h"
#include "engine/split/split_pages.h"
#include "pdflib/document/held.h"
#include "tests/engine/split/split_fixture.h"
#include "tests/support/jump_summary.h"

namespace stopped_update_test {

using splittest::Quoted;

class StoppedUpdateTest : public splittest::SplitTest {
 protected:
  virtual const char* Source() const { return "navigation-across-pages.pdf"; }
  void SetUp() override {
    splittest::SplitTest::SetUp();
    if (!splittest::QpdfAccepts(splittest::Fixture(Source())) ||
        doctest::RunCommand("/usr/bin/python3 -c 'import pikepdf'") != 0) {
      GTEST_SKIP() << "qpdf and python3-pikepdf are needed";
    }
    OpenPath(splittest::Fixture(Source()));
    job_ = NewJob();
    ASSERT_NE(job_, nullptr);
    job_->lowestLevel = 1;
    job_->highestLevel = 1;
    job_->updateMode = 1;
  }

  // Stop is pressed presses times when item shows text for the occurrence-th time; the stops
  // come in the order given, each once the one before it was pressed.
  struct StopAt {
    int32_t item;
    std::string text;
    int occurrence = 1;
    int presses = 1;
  };

  // Runs split on the test's thread with a progress window whose items the stops watch.
  ErrorNumber RunStopping(const std::function<ErrorNumber()>& split,
                          const std::vector<StopAt>& stops) {
    splittest::ProgressWindow window;
    job_->dialog.store(window.get());
    UISetWindowUserData(window.get(), reinterpret_cast<intptr_t>(job_));
    size_t next = 0;
    int seen = 0;
    auto previous = UISetBackend(std::make_shared<splittest::WatchingBackend>(
        [&](UIWindow changed, int32_t item) {
          if (changed != window.get() || next >= stops.size()) return;
          const StopAt& stop = stops[next];
          if (item != stop.item || UIItemText(changed, item) != stop.text) return;
          if (++seen < stop.occurrence) return;
          for (int i = 0; i < stop.presses; ++i) UIPressButton(changed, kJobItemStop);
          ++next;
          seen = 0;
        }));
    const ErrorNumber result = split();
    UISetBackend(previous);
    job_->dialog.store(nullptr);
    EXPECT_EQ(next, stops.size()) << "a stop never came";
    return result;
  }

  // A bookmark split into One.PDF (pages 1-2), Three.PDF (3-4) and Five.PDF (5-6), with Stop
  // pressed once the fragment count shows stopAfter (empty: never) and, after that, again when
  // the navigation update shows the final path of stopAgainAt (empty: never), whose update then
  // goes on: the fragments after it are not updated.
  ErrorNumber Split(const std::string& stopAfter, const std::string& stopAgainAt) {
    std::vector<StopAt> stops;
    if (!stopAfter.empty()) stops.push_back({kJobItemFilesDone, stopAfter});
    if (!stopAgainAt.empty()) stops.push_back({kJobItemFragment, Out() + "/" + stopAgainAt});
    return RunStopping([&] { return SplitByBookmarkRun(source_->doc(), Out().c_str(), job_); },
                       stops);
  }

  // The jumps of the fragments, in name order, as testsupport::kJumpSummaryScript prints them.
  std::string Jumps() {
    const std::string script = Work() + "/jumps.py";
    testsupport::WriteFile(script, testsupport::kJumpSummaryScript);
    std::string files;
    for (const std::string& name : splittest::FilesIn(Out())) {
      EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/" + name)) << name;
      files += " " + Quoted(Out() + "/" + name);
    }
    std::string output;
    EXPECT_EQ(doctest::RunCommand("/usr/bin/python3 " + Quoted(script) + files, &output), 0)
        << output;
    return output;
  }

  SplitJob* job_ = nullptr;
};

// A whole run: every jump leads to its page in the fragment holding it.
TEST_F(StoppedUpdateTest, AWholeRunPointsEveryJumpAtItsFragment) {
  ASSERT_EQ(Split("", ""), 0u);
  EXPECT_EQ(splittest::FilesIn(Out()),
            (std::vector<std::string>{"Five.PDF", "One.PDF", "Three.PDF"}));
  const std::string jumps = Jumps();
  EXPECT_EQ(jumps.find("BAD"), std::string::npos) << jumps;
  EXPECT_NE(jumps.find("One.PDF page 0 link -> Five.PDF 1\n"), std::string::npos) << jumps;
  EXPECT_NE(jumps.find("Five.PDF page 0 link -> uri, One.PDF 0\n"), std::string::npos) << jumps;
}

// Stopped after two fragments: they lead to each other; what leads to pages 5 and 6, never
// written, is left out (bookmarks keep their titles, links go, the name "end" goes).
TEST_F(StoppedUpdateTest, AStoppedRunLinksTheFragmentsItWroteAndLeavesOutTheRest) {
  ASSERT_EQ(Split("2", ""), 0u);
  ASSERT_EQ(splittest::FilesIn(Out()), (std::vector<std::string>{"One.PDF", "Three.PDF"}));
  const std::string expected =
      "One.PDF bookmark One -> One.PDF 0\n"
      "One.PDF bookmark To the end -> none\n"
      "One.PDF bookmark Three -> Three.PDF 0\n"
      "One.PDF bookmark Five -> none\n"
      "One.PDF name start -> 0\n"
      "Three.PDF bookmark One -> One.PDF 0\n"
      "Three.PDF bookmark To the end -> none\n"
      "Three.PDF bookmark Three -> Three.PDF 0\n"
      "Three.PDF bookmark Five -> none\n"
      "Three.PDF page 1 link -> One.PDF 1\n";
  EXPECT_EQ(Jumps(), expected);
  EXPECT_TRUE(reports_->Text().find(kTextHeldStoppedUpdate) != std::string::npos)
      << reports_->Text();
}

// Stopped again while the navigation is updated: the fragment not yet updated is published
// without any jump into the source (its bookmarks keep their titles, its links go); it defines
// no name, as none of the source's names is on its pages.
TEST_F(StoppedUpdateTest, AStopDuringTheUpdatePublishesTheRestWithoutTheirJumps) {
  ASSERT_EQ(Split("2", "One.PDF"), 0u);
  ASSERT_EQ(splittest::FilesIn(Out()), (std::vector<std::string>{"One.PDF", "Three.PDF"}));
  const std::string expected =
      "One.PDF bookmark One -> One.PDF 0\n"
      "One.PDF bookmark To the end -> none\n"
      "One.PDF bookmark Three -> Three.PDF 0\n"
      "One.PDF bookmark Five -> none\n"
      "One.PDF name start -> 0\n"
      "Three.PDF bookmark One -> none\n"
      "Three.PDF bookmark To the end -> none\n"
      "Three.PDF bookmark Three -> none\n"
      "Three.PDF bookmark Five -> none\n";
  EXPECT_EQ(Jumps(), expected);
  EXPECT_TRUE(reports_->Text().find(std::string(kTextHeldStoppedAgain) + " 1, the first " +
                                    Out() + "/Three.PDF") != std::string::npos)
      << reports_->Text();
}

// Six pages, each linking to the next by name, into single pages p1.pdf to p6.pdf; every
// bookmark also jumps by name. Stopped at each moment, every jump of every fragment published
// lands on a page of a published fragment (by page, or by a name its tree holds) or is left
// out, and every fragment written is published.
class NamedJumpStopTest : public StoppedUpdateTest {
 protected:
  const char* Source() const override { return "names-to-next-page.pdf"; }
  ErrorNumber SplitPages(const std::vector<StopAt>& stops) {
    return RunStopping(
        [&] { return SplitIntoPagesRun(source_->doc(), (Out() + "/p.pdf").c_str(), job_); },
        stops);
  }
};

TEST_F(NamedJumpStopTest, EveryJumpLandsAfterAStopAtAnyMoment) {
  const std::string again = std::string(kTextHeldStoppedAgain) + " ";
  struct Case {
    const char* name;
    std::vector<StopAt> stops;
    int written;                     // p1.pdf .. pN.pdf
    std::vector<std::string> lines;  // among the jumps
    std::vector<std::string> gone;   // not among them
    std::string report;              // in the reports (empty: none asked for)
    uint32_t budgetMs = 600000;      // how long the pass may go on after a first Stop
  };
  const std::vector<Case> cases = {
      {"whole run", {}, 6,
       {"p1.pdf page 0 link -> p2.pdf 0\n", "p6.pdf page 0 link -> p1.pdf 0\n",
        "p3.pdf bookmark Page 5 -> p5.pdf 0\n"},
       {},
       ""},
      {"while splitting", {{kJobItemFilesDone, "3"}}, 3,
       {"p2.pdf page 0 link -> p3.pdf 0\n", "p1.pdf bookmark Page 4 -> none\n",
        "p3.pdf name p3 -> 0\n"},
       {"p3.pdf page 0 link", "name p4"},
       kTextHeldStoppedUpdate},
      // A first Stop as the third fragment is read: with the end in reach the pass goes on
      // to it, else the fragment in hand is finished and those after it are published without
      // their jumps, but with the names the third one jumps to.
      {"in the pass, the end in reach", {{kJobItemStatus, "Opening holded fragment", 3}}, 6,
       {"p2.pdf page 0 link -> p3.pdf 0\n", "p3.pdf page 0 link -> p4.pdf 0\n",
        "p6.pdf page 0 link -> p1.pdf 0\n", "p6.pdf bookmark Page 1 -> p1.pdf 0\n"},
       {"-> none"},
       kTextHeldFinishedAfterStop},
      {"in the pass, the end out of reach", {{kJobItemStatus, "Opening holded fragment", 3}}, 6,
       {"p3.pdf page 0 link -> p4.pdf 0\n", "p4.pdf name p4 -> 0\n",
        "p6.pdf bookmark Page 1 -> none\n", "p6.pdf name p6 -> 0\n"},
       {"p4.pdf page 0 link", "p6.pdf page 0 link", "p6.pdf name p1"},
       again + "3, the first " + Out() + "/p4.pdf", 0},
      {"between two fragments of the pass",
       {{kJobItemFilesDone, "4"}, {kJobItemStatus, "Closing holded fragment", 2}}, 4,
       {"p2.pdf page 0 link -> p3.pdf 0\n", "p2.pdf bookmark Page 4 -> p4.pdf 0\n",
        "p2.pdf bookmark Page 5 -> none\n", "p4.pdf name p4 -> 0\n"},
       {"p3.pdf page 0 link", "p4.pdf page 0 link", "name p5"},
       again + "2, the first " + Out() + "/p3.pdf"},
      {"twice while splitting", {{kJobItemFilesDone, "3", 1, 2}}, 3,
       {"p3.pdf bookmark Page 3 -> none\n", "p2.pdf name p2 -> 0\n", "p3.pdf name p3 -> 0\n"},
       {"page 0 link", "name p4", "p1.pdf name p3"},
       again + "3, the first " + Out() + "/p1.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Out());
    std::filesystem::create_directories(Out());
    reports_.reset();  // the earlier case's log closes before this one's opens
    reports_ = std::make_unique<sbtest::ReportCapture>();
    job_ = NewJob();
    ASSERT_NE(job_, nullptr);
    job_->updateMode = 1;
    const uint32_t budgetBefore = DobDocSetHeldFinishBudgetMs(c.budgetMs);
    const ErrorNumber result = SplitPages(c.stops);
    DobDocSetHeldFinishBudgetMs(budgetBefore);
    ASSERT_EQ(result, 0u);
    std::vector<std::string> expected;
    for (int k = 1; k <= c.written; ++k) expected.push_back("p" + std::to_string(k) + ".pdf");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(splittest::FilesIn(Out()), expected);
    const std::string jumps = Jumps();
    EXPECT_EQ(jumps.find("BAD"), std::string::npos) << jumps;
    for (const std::string& line : c.lines) {
      EXPECT_NE(jumps.find(line), std::string::npos) << line << " in\n" << jumps;
    }
    for (const std::string& line : c.gone) {
      EXPECT_EQ(jumps.find(line), std::string::npos) << line << " in\n" << jumps;
    }
    if (!c.report.empty()) {
      EXPECT_NE(reports_->Text().find(c.report), std::string::npos) << reports_->Text();
    }
  }
}

}  // namespace stopped_update_test
