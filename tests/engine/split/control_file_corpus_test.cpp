// The control-file split of a long real document, checked by independent tools: overlapping and
// out-of-order ranges give exactly the fragments and page orders named, and in update mode
// every link and bookmark of every fragment leads to the fragment holding its page.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/engine/split/control_file_fixture.h"

namespace {

using controltest::ControlFileTest;
using splittest::FilesIn;
using splittest::Quoted;

constexpr const char* kGeotopo = "geotopo-117-pages-outlines.pdf";

struct Fragment {
  std::string name;
  std::vector<int> pages;  // 1-based, in order
};

std::string Line(const std::string& ranges, const std::string& name) {
  return ranges + "\t" + name;
}

TEST_F(ControlFileTest, GeotopoOverlappingAndOutOfOrderRanges) {
  if (!HaveTools()) GTEST_SKIP() << "qpdf and pdftotext are needed to read the fragments";
  const std::string sourcePath = testsupport::CorpusPath(kGeotopo);
  const std::vector<std::string> sourceTexts = splittest::PageTexts(sourcePath);
  ASSERT_EQ(sourceTexts.size(), 117u);
  DobDoc source = OpenPath(sourcePath);

  const std::vector<Fragment> fragments = {
      {"a.pdf", {10, 11, 12, 3}},
      {"b.pdf", {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},  // overlaps a.pdf
      {"sub/c.pdf", {117, 100, 101, 102, 1}},
      {"d.pdf", {2, 1, 2, 117, 116, 115}},
  };
  WriteControl({Line("10-12,3", "a.pdf"), Line("5-15", "b.pdf"),
                Line(" 117, 100-102,1", "sub/c.pdf"), Line("2,1,2,117,116-116,115", "\"d.pdf\"")});
  ASSERT_EQ(Run(source, Out()), 0u);

  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"a.pdf", "b.pdf", "d.pdf", "sub"}));
  EXPECT_EQ(FilesIn(Out() + "/sub"), std::vector<std::string>{"c.pdf"});
  int32_t pages = 0;
  for (const Fragment& fragment : fragments) {
    const std::string path = Out() + "/" + fragment.name;
    EXPECT_TRUE(splittest::QpdfAccepts(path)) << fragment.name;
    const std::vector<std::string> texts = splittest::PageTexts(path);
    ASSERT_EQ(texts.size(), fragment.pages.size()) << fragment.name;
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i], sourceTexts[fragment.pages[i] - 1])
          << fragment.name << " page " << i << " (source page " << fragment.pages[i] << ")";
    }
    pages += static_cast<int32_t>(fragment.pages.size());
  }
  EXPECT_EQ(job_->pagesDone, pages);
  EXPECT_EQ(job_->filesDone, 4);
}

// For every fragment (path:first:count, 0-based pages), every outline item and every link that
// jumps inside the source must name, relative to the fragment, the fragment holding the target
// page, and the page's index there (through that fragment's own name tree for names).
constexpr const char* kCrossLinkCheck = R"(import os, sys
import pikepdf
from pikepdf import NameTree

def named(pdf, name):
    value = NameTree(pdf.Root.Names.Dests)[name]
    return value.D if isinstance(value, pikepdf.Dictionary) else value

def outline(pdf):
    out = []
    def walk(node):
        item = node.get('/First')
        while item is not None:
            out.append(item)
            walk(item)
            item = item.get('/Next')
    if '/Outlines' in pdf.Root:
        walk(pdf.Root.Outlines)
    return out

source = pikepdf.open(sys.argv[1])
index = {p.obj.objgen: i for i, p in enumerate(source.pages)}

def source_target(item):
    dest = item.get('/Dest')
    if dest is None:
        action = item.get('/A')
        if action is None or action.get('/S') != '/GoTo':
            return None
        dest = action.D
    if not isinstance(dest, pikepdf.Array):
        dest = named(source, str(dest))
    return index[dest[0].objgen]

frags = []
for arg in sys.argv[2:]:
    path, first, count = arg.rsplit(':', 2)
    frags.append((path, int(first), int(count)))

opened = {}
def fragment(path):
    path = os.path.normpath(path)
    if path not in opened:
        opened[path] = pikepdf.open(path)
    return opened[path]

problems = 0
checked = 0
def check(path, what, item, page):
    global problems, checked
    holder = [f for f in frags if f[1] <= page < f[1] + f[2]][0]
    want = os.path.relpath(holder[0], os.path.dirname(path))
    action = item.A
    spec = action.F
    f = str(spec.F) if isinstance(spec, pikepdf.Dictionary) else str(spec)
    dest = action.D
    if isinstance(dest, pikepdf.Array):
        got = int(dest[0])
    else:
        target = fragment(os.path.join(os.path.dirname(path), f))
        got = int(named(target, str(dest))[0])
    checked += 1
    if action.S != '/GoToR' or f != want or got != page - holder[1]:
        print(path, what, 'expected', want, page - holder[1], 'got', action.S, f, got)
        problems += 1

expected_outline = [source_target(item) for item in outline(source)]
for path, first, count in frags:
    pdf = fragment(path)
    items = outline(pdf)
    if len(items) != len(expected_outline):
        print(path, 'has', len(items), 'outline items, the source', len(expected_outline))
        problems += 1
        continue
    for n, (page, item) in enumerate(zip(expected_outline, items)):
        if page is not None:
            check(path, 'outline item %d' % n, item, page)
    for k in range(count):
        src = source.pages[first + k].obj.get('/Annots') or []
        got = pdf.pages[k].obj.get('/Annots') or []
        if len(src) != len(got):
            print(path, 'page', k, 'has', len(got), 'annotations, the source', len(src))
            problems += 1
            continue
        for a, (s, g) in enumerate(zip(src, got)):
            if s.get('/Subtype') != '/Link':
                continue
            page = source_target(s)
            if page is not None:
                check(path, 'page %d link %d' % (k, a), g, page)
print('checked', checked, 'jumps in', len(frags), 'fragments')
sys.exit(1 if problems or checked == 0 else 0)
)";

TEST_F(ControlFileTest, GeotopoUpdateModeFragmentsPointAtEachOther) {
  if (!doctest::HaveTool("qpdf") ||
      doctest::RunCommand("/usr/bin/python3 -c 'import pikepdf'") != 0) {
    GTEST_SKIP() << "qpdf and python3-pikepdf are needed to check the fragments";
  }
  const std::string sourcePath = testsupport::CorpusPath(kGeotopo);
  DobDoc source = OpenPath(sourcePath);
  job_ = NewJob();
  job_->updateMode = 1;
  // Out of order, one fragment in a folder of its own.
  WriteControl({Line("81-117", "part3.pdf"), Line("1-40", "part1.pdf"),
                Line("41-80", "sub/part2.pdf")});
  ASSERT_EQ(Run(source, Out()), 0u);
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"part1.pdf", "part3.pdf", "sub"}));

  std::string arguments;
  for (const auto& [name, first, count] :
       std::vector<std::tuple<std::string, int, int>>{
           {"part1.pdf", 0, 40}, {"sub/part2.pdf", 40, 40}, {"part3.pdf", 80, 37}}) {
    const std::string path = Out() + "/" + name;
    EXPECT_TRUE(splittest::QpdfAccepts(path)) << name;
    arguments += " " + Quoted(path + ":" + std::to_string(first) + ":" + std::to_string(count));
  }
  const std::string script = Work() + "/check.py";
  testsupport::WriteFile(script, kCrossLinkCheck);
  std::string output;
  EXPECT_EQ(doctest::RunCommand("/usr/bin/python3 " + Quoted(script) + " " + Quoted(sourcePath) +
                                    arguments,
                                &output),
            0)
      << output;
}

}  // namespace
