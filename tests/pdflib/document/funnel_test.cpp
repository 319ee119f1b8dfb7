// The funnel's table: connecting, finding, adding, and its end with the document.
#include "pdflib/document/funnel.h"

#include <gtest/gtest.h>

#include "pdflib/document/doc.h"
#include "pdflib/memory/mm.h"
#include "tests/pdflib/docstruct/doc_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace funnel_test {

TEST(Funnel, FindGivesTheFirstPairAdded) {
  dstest::NewDoc source;
  dstest::NewDoc destination;
  DobDoc s = source.doc();
  DobDoc d = destination.doc();
  ASSERT_EQ(DobDocConnectFunnel(s, d), 0u);
  EXPECT_EQ(s->funnelTarget, d);
  const struct {
    uint32_t source;
    uint32_t destination;
  } added[] = {{7, 10}, {7, 11}, {8, 0}, {8, 12}, {9, 13}};
  for (const auto& pair : added) {
    EXPECT_EQ(DobDocAddToFunnel(s, d, pair.source, pair.destination), 0u);
  }
  // Enough pairs to need more than the first block.
  for (uint32_t n = 1000; n < 2500; ++n) EXPECT_EQ(DobDocAddToFunnel(s, d, n, n + 1), 0u);
  // Sources never added, such as 0, 1 and 2500, give found 0 and result 0, the same as the stored
  // pair 8 to 0; found starts at 99 so that each case shows it was written.
  const struct {
    uint32_t source;
    uint32_t found;
  } cases[] = {{7, 10}, {8, 0}, {9, 13}, {0, 0}, {1, 0}, {1000, 1001}, {2499, 2500},
               {2500, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    uint32_t found = 99;
    EXPECT_EQ(DobDocFindInFunnel(s, d, c.source, &found), 0u);
    EXPECT_EQ(found, c.found);
  }
  // Disconnecting clears both funnel and funnelTarget on the source.
  ASSERT_EQ(DobDocDisconnectFunnel(s, d), 0u);
  EXPECT_EQ(s->funnel, nullptr);
  EXPECT_EQ(s->funnelTarget, nullptr);
}

TEST(Funnel, ConnectTwiceAndUseWithoutOne) {
  dstest::NewDoc source;
  dstest::NewDoc destination;
  DobDoc s = source.doc();
  DobDoc d = destination.doc();
  sbtest::ReportCapture reports;
  uint32_t found = 0;
  // Before any connect, Find and Add fail with kErrFunnelNotConnected, and the error is reported.
  EXPECT_EQ(DobDocFindInFunnel(s, d, 5, &found), kErrFunnelNotConnected);
  EXPECT_EQ(DobDocAddToFunnel(s, d, 5, 6), kErrFunnelNotConnected);
  EXPECT_TRUE(reports.Reported(kErrFunnelNotConnected));

  ASSERT_EQ(DobDocConnectFunnel(s, d), 0u);
  ASSERT_EQ(DobDocAddToFunnel(s, d, 5, 6), 0u);
  // A second connect between the same two documents fails with kErrFunnelConnected and leaves the
  // first funnel, with its pair 5 to 6, in place.
  EXPECT_EQ(DobDocConnectFunnel(s, d), kErrFunnelConnected);
  EXPECT_TRUE(reports.Reported(kErrFunnelConnected));
  // The first funnel is still in place.
  EXPECT_EQ(DobDocFindInFunnel(s, d, 5, &found), 0u);
  EXPECT_EQ(found, 6u);

  // A null document on either side gives kErrDocNull, and the failed disconnect leaves s->funnel
  // set.
  EXPECT_EQ(DobDocConnectFunnel(nullptr, d), kErrDocNull);
  EXPECT_EQ(DobDocConnectFunnel(s, nullptr), kErrDocNull);
  EXPECT_EQ(DobDocDisconnectFunnel(s, nullptr), kErrDocNull);
  EXPECT_EQ(DobDocFindInFunnel(nullptr, d, 5, &found), kErrDocNull);
  EXPECT_EQ(DobDocAddToFunnel(nullptr, d, 5, 6), kErrDocNull);
  EXPECT_NE(s->funnel, nullptr);
}

TEST(Funnel, ClosingTheSourceFreesItsFunnel) {
  // The block count taken here must be reached again once the source has closed with 1199 pairs in
  // its funnel and the destination has gone out of scope.
  const int32_t blocks = MMGetBlockCount();
  {
    dstest::NewDoc destination;
    DobDoc source = nullptr;
    ASSERT_EQ(DobDocNew(&source), 0u);
    ASSERT_EQ(DobDocConnectFunnel(source, destination.doc()), 0u);
    for (uint32_t n = 1; n < 1200; ++n) {
      ASSERT_EQ(DobDocAddToFunnel(source, destination.doc(), n, n), 0u);
    }
    ASSERT_EQ(DobDocClose(source, 1), 0u);
  }
  EXPECT_EQ(MMGetBlockCount(), blocks);
}

}  // namespace funnel_test
