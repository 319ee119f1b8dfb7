// A pikepdf script that checks the named destinations of update-mode fragments against their
// source: each fragment defines exactly the names whose page it holds (and first received), at
// the page's index there, and every jump by name or by page of every fragment lands.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/external_tools.h"
#include "tests/support/fixtures.h"
#include "tests/support/pikepdf_script_parts.h"

namespace splittest {

// Arguments: the source, then path=pages for each fragment in the order written, pages being
// the 0-based source pages it holds, comma-separated, in its own order.
inline const std::string kNameTreeCheck = std::string(testsupport::kPikepdfImports) + R"(
source = pikepdf.open(sys.argv[1])
index = {p.obj.objgen: i for i, p in enumerate(source.pages)}
frags = []
for arg in sys.argv[2:]:
    path, pages = arg.rsplit('=', 1)
    frags.append((os.path.normpath(path), [int(p) for p in pages.split(',') if p != '']))

def tree(pdf):
    if '/Names' not in pdf.Root or '/Dests' not in pdf.Root.Names:
        return {}
    out = {}
    for name, value in NameTree(pdf.Root.Names.Dests).items():
        out[name] = value.D if isinstance(value, pikepdf.Dictionary) else value
    return out

# The source page of each source name that names one.
source_names = {}
for name, dest in tree(source).items():
    if isinstance(dest, pikepdf.Array) and len(dest) and getattr(dest[0], 'is_indirect', False) \
            and dest[0].objgen in index:
        source_names[name] = index[dest[0].objgen]

def holder(page):
    for path, pages in frags:
        if page in pages:
            return path, pages.index(page)
    return None

problems = []
opened = {}
def fragment(path):
    if path not in opened:
        opened[path] = pikepdf.open(path)
    return opened[path]

names_of = {}
for path, pages in frags:
    got = {}
    for name, dest in tree(fragment(path)).items():
        got[name] = int(dest[0]) if isinstance(dest, pikepdf.Array) and len(dest) else None
    want = {}
    for name, page in source_names.items():
        h = holder(page)
        if h is not None and h[0] == path:
            want[name] = h[1]
    if got != want:
        problems.append('%s names %s, expected %s'
                        % (path, sorted(got.items()), sorted(want.items())))
    names_of[path] = got

def file_name(text):
    raw = bytes(text)
    if raw.startswith(b'\xfe\xff'):
        return raw[2:].decode('utf-16-be')
    return raw.decode('utf-8')

unheld = [p for p in range(len(source.pages)) if holder(p) is None]
jumps = 0
def check(path, what, item):
    global jumps
    action = item.get('/A')
    while action is not None:
        if action.get('/S') == '/GoToR':
            spec = action.F
            f = file_name(spec.F if isinstance(spec, pikepdf.Dictionary) else spec)
            dest = action.D
            jumps += 1
            page = source_names.get(str(dest)) if not isinstance(dest, pikepdf.Array) else None
            h = holder(page) if page is not None else None
            target = os.path.normpath(os.path.join(os.path.dirname(path), f)) if f else ''
            if f == '':
                # Only a jump to a page that no fragment received leads nowhere.
                if h is not None or (isinstance(dest, pikepdf.Array) and not unheld):
                    problems.append('%s %s leads nowhere' % (path, what))
            elif target not in names_of:
                problems.append('%s %s names %s, no fragment' % (path, what, f))
            elif isinstance(dest, pikepdf.Array):
                if not 0 <= int(dest[0]) < len(fragment(target).pages):
                    problems.append('%s %s: page %d beyond %s' % (path, what, int(dest[0]), f))
            elif h is None or h[0] != target or str(dest) not in names_of[target]:
                problems.append('%s %s: %s not defined in %s' % (path, what, str(dest), f))
        action = action.get('/Next')

for path, pages in frags:
    pdf = fragment(path)
    def walk(node):
        item = node.get('/First')
        while item is not None:
            check(path, 'bookmark ' + str(item.Title), item)
            walk(item)
            item = item.get('/Next')
    if '/Outlines' in pdf.Root:
        walk(pdf.Root.Outlines)
    for k, page in enumerate(pdf.pages):
        for a, annot in enumerate(page.obj.get('/Annots') or []):
            check(path, 'page %d link %d' % (k, a), annot)
for line in problems:
    print(line)
print('checked', jumps, 'jumps and', sum(len(n) for n in names_of.values()), 'names')
sys.exit(1 if problems or jumps == 0 else 0)
)";

// Runs kNameTreeCheck from workFolder over the source and the fragment arguments
// (" 'path=pages'" each) and expects it to pass.
inline void ExpectNameTreesHold(const std::string& workFolder, const std::string& sourcePath,
                                const std::string& arguments) {
  // The script exits with failure if it finds any problem, and also if it counted no GoToR jump at
  // all, so a set of fragments without cross-file links fails too. A page held by several
  // fragments has its names expected only in the first fragment listed that holds it, because
  // holder() returns the first match. A name is expected at the page's index inside that fragment.
  // A GoToR with an empty file name passes only when it jumps by page and some source page went to
  // no fragment.
  testsupport::ExpectPikepdfCheckPasses(workFolder, "names.py", kNameTreeCheck, sourcePath,
                                        arguments);
}

}  // namespace splittest
