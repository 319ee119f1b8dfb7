// Atoms made once per atom table: whatever order documents come and go in, the atoms given
// are the document's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pdflib/actions/da_support.h"
#include "tests/pdflib/actions/da_fixture.h"

namespace da_support_test {

struct TwoAtoms {
  SBAtom first = 0, second = 0;
};

ErrorNumber MakeTwoAtoms(DobDoc document, TwoAtoms* atoms) {
  ErrorNumber err = DAMakeAtom(document, "KeptFirst", &atoms->first);
  if (err == 0) err = DAMakeAtom(document, "KeptSecond", &atoms->second);
  return err;
}

// Each document first meets a different number of other names, so the same two names have
// other numbers in each.
void Prefill(DobDoc document, int names) {
  for (int i = 0; i < names; ++i) datest::Atom(document, ("Other" + std::to_string(i)).c_str());
}

void ExpectOwnAtoms(DobDoc document, const char* when) {
  TwoAtoms atoms;
  ASSERT_EQ((DAMakeAtomsOnce<MakeTwoAtoms>(document, &atoms)), 0u) << when;
  EXPECT_EQ(atoms.first, datest::Atom(document, "KeptFirst")) << when;
  EXPECT_EQ(atoms.second, datest::Atom(document, "KeptSecond")) << when;
}

TEST(AtomsMadeOnce, EachDocumentGetsItsOwnAtomsWhileDocumentsComeAndGo) {
  // Documents closed and made anew one after another: a new one may take a closed one's place
  // in memory, and must not inherit its atoms.
  for (int round = 0; round < 6; ++round) {
    datest::NewDoc document;
    ASSERT_EQ(document.result(), 0u);
    Prefill(document.doc(), round * 3);
    ExpectOwnAtoms(document.doc(), "first time");
    ExpectOwnAtoms(document.doc(), "second time");
  }
  // Three documents asked in turn: more than are kept at once.
  std::vector<std::unique_ptr<datest::NewDoc>> open;
  for (int i = 0; i < 3; ++i) {
    open.push_back(std::make_unique<datest::NewDoc>());
    Prefill(open.back()->doc(), 5 + i);
  }
  for (int round = 0; round < 3; ++round) {
    for (const auto& document : open) ExpectOwnAtoms(document->doc(), "in turn");
  }
}

}  // namespace da_support_test
