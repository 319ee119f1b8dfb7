// A pikepdf script that checks the navigation of update-mode fragments against their source.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/external_tools.h"
#include "tests/support/fixtures.h"
#include "tests/support/pikepdf_script_parts.h"

namespace splittest {

// For every fragment (path:first:count, 0-based pages), every outline item and every link that
// jumps inside the source must name, relative to the fragment, the fragment holding the target
// page, and the page's index there (through that fragment's own name tree for names). A
// file specification's bytes are the name as the system has it (UTF-8), or UTF-16.
inline const std::string kCrossLinkCheck =
    std::string(testsupport::kPikepdfImports) + testsupport::kPikepdfNamed +
    testsupport::kPikepdfOutline + testsupport::kPikepdfSourceTargets +
    testsupport::kPikepdfFragments + R"(
opened = {}
def fragment(path):
    path = os.path.normpath(path)
    if path not in opened:
        opened[path] = pikepdf.open(path)
    return opened[path]

# A file specification holds the name's bytes as the system has them (UTF-8 here), or UTF-16.
def file_name(text):
    raw = bytes(text)
    if raw.startswith(b'\xfe\xff'):
        return raw[2:].decode('utf-16-be')
    return raw.decode('utf-8')

problems = 0
checked = 0
def check(path, what, item, page):
    global problems, checked
    holder = [f for f in frags if f[1] <= page < f[1] + f[2]][0]
    want = os.path.relpath(holder[0], os.path.dirname(path))
    action = item.A
    file_entry = action.F
    f = file_name(file_entry.F if isinstance(file_entry, pikepdf.Dictionary) else file_entry)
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

// Runs kCrossLinkCheck from workFolder over the source and the fragment arguments
// (" 'path:first:count'" each) and expects it to pass.
inline void ExpectCrossLinksHold(const std::string& workFolder, const std::string& sourcePath,
                                 const std::string& arguments) {
  testsupport::ExpectPikepdfCheckPasses(workFolder, "check.py", kCrossLinkCheck, sourcePath,
                                        arguments);
}

}  // namespace splittest
