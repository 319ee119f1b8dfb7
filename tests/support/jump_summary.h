// A pikepdf script that checks where every jump of split fragments leads.
#pragma once

namespace testsupport {

// Prints every jump of every fragment named on the command line as "fragment what -> target",
// the target being "file page" (the page index checked against the target fragment's page
// count, names resolved through its name tree), and "BAD ..." for anything that names no
// written fragment, no page of it or an object that is not a number.
inline constexpr const char* kJumpSummaryScript = R"(import os, sys
import pikepdf
from pikepdf import NameTree

def names(pdf):
    if '/Names' not in pdf.Root or '/Dests' not in pdf.Root.Names:
        return {}
    found = {}
    for key, value in NameTree(pdf.Root.Names.Dests).items():
        found[str(key)] = value.D if isinstance(value, pikepdf.Dictionary) else value
    return found

def target(folder, action):
    file_entry = action.get('/F')
    if not isinstance(file_entry, pikepdf.Dictionary) or '/F' not in file_entry:
        return 'BAD file entry %r' % file_entry
    name = str(file_entry.F)
    path = os.path.join(folder, name)
    if name == '' or not os.path.isfile(path):
        return 'BAD no fragment %r' % name
    other = pikepdf.open(path)
    d = action.get('/D')
    if isinstance(d, pikepdf.String):
        d = names(other).get(str(d))
        if d is None:
            return 'BAD name missing in ' + name
    if not isinstance(d, pikepdf.Array) or not isinstance(d[0], int):
        return 'BAD destination %r' % d
    if not 0 <= int(d[0]) < len(other.pages):
        return 'BAD page %d of %s' % (int(d[0]), name)
    return '%s %d' % (name, int(d[0]))

def jumps(folder, what, action):
    out = []
    while action is not None:
        if action.get('/S') == '/GoToR':
            out.append(target(folder, action))
        elif action.get('/S') == '/URI':
            out.append('uri')
        else:
            out.append('BAD action %r' % action.get('/S'))
        action = action.get('/Next')
    return what + ' -> ' + (', '.join(out) if out else 'none')

for path in sys.argv[1:]:
    pdf = pikepdf.open(path)
    folder, own = os.path.split(path)
    lines = []
    def walk(item):
        while item is not None:
            if '/Dest' in item:
                lines.append('BAD /Dest left')
            lines.append(jumps(folder, 'bookmark ' + str(item.Title), item.get('/A')))
            walk(item.get('/First'))
            item = item.get('/Next')
    if '/Outlines' in pdf.Root:
        walk(pdf.Root.Outlines.get('/First'))
    for n, page in enumerate(pdf.pages):
        for annot in page.obj.get('/Annots') or []:
            lines.append(jumps(folder, 'page %d link' % n, annot.get('/A')))
    for key, d in sorted(names(pdf).items()):
        ok = isinstance(d, pikepdf.Array) and isinstance(d[0], int)
        lines.append('name %s -> %s' % (key, int(d[0]) if ok else 'BAD %r' % d))
    for line in lines:
        print(own, line)
)";


}  // namespace testsupport
