// A pikepdf script that checks, for fragments of a source split in update mode, that every
// outline item and every link leads to the fragment holding its page.
#pragma once

namespace splittest {

// For every fragment (path:first:count, 0-based pages), every outline item and every link that
// jumps inside the source must name, relative to the fragment, the fragment holding the target
// page, and the page's index there (through that fragment's own name tree for names).
inline constexpr const char* kCrossLinkCheck = R"(import os, sys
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
    # File names are written as the system's (UTF-8) bytes.
    f = bytes(spec.F if isinstance(spec, pikepdf.Dictionary) else spec).decode('utf-8')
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

}  // namespace splittest
