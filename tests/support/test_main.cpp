// Shared main of the test programs: the memory tracker is initialised as every deliverable
// does at start; tests that need it uninitialised say so themselves.
#include <gtest/gtest.h>

#include "pdflib/memory/mm.h"

int main(int argc, char** argv) {
  MMLeakInit();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
