// The limits every deep copy shares: how deep it may nest and how many values it may visit.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pdflib/document/copy.h"

namespace copy_step_test {

TEST(CopyStep, DepthLimitAndTheCountOfValues) {
  DobCopyCounts counts;
  {
    std::vector<std::unique_ptr<DobCopyStep>> steps;
    for (int i = 0; i < kDobCopyMaxDepth; ++i) {
      steps.push_back(std::make_unique<DobCopyStep>(&counts));
      ASSERT_TRUE(steps.back()->WithinLimits()) << i;
    }
    const DobCopyStep tooDeep(&counts);
    EXPECT_FALSE(tooDeep.WithinLimits());
    EXPECT_EQ(counts.depth, kDobCopyMaxDepth + 1);
    // A value refused for its depth is not counted.
    EXPECT_EQ(counts.values, kDobCopyMaxDepth);
  }
  EXPECT_EQ(counts.depth, 0);  // every way out of a step gives its level back
  {
    const DobCopyStep sibling(&counts);
    EXPECT_TRUE(sibling.WithinLimits());
  }
  EXPECT_EQ(counts.values, kDobCopyMaxDepth + 1);
}

TEST(CopyStep, ValueLimitHoldsAtAnyDepth) {
  DobCopyCounts counts;
  counts.values = kDobCopyMaxValues - 1;
  {
    const DobCopyStep last(&counts);
    EXPECT_TRUE(last.WithinLimits());
  }
  const DobCopyStep oneTooMany(&counts);
  EXPECT_FALSE(oneTooMany.WithinLimits());
  EXPECT_EQ(counts.depth, 1);
}

}  // namespace copy_step_test
