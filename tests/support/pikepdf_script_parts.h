// Pieces of the pikepdf scripts that check split fragments against their source with an
// independent reader. Every script takes the source, then path:first:count (0-based pages)
// for each fragment.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/external_tools.h"
#include "tests/support/fixtures.h"

namespace testsupport {

inline constexpr const char* kPikepdfImports = R"(import os, sys
import pikepdf
from pikepdf import NameTree

)";

// named(pdf, name): the destination a name of the document's name tree stands for.
inline constexpr const char* kPikepdfNamed = R"(def named(pdf, name):
    value = NameTree(pdf.Root.Names.Dests)[name]
    return value.D if isinstance(value, pikepdf.Dictionary) else value

)";

// outline(pdf): every outline item, depth first in reading order.
inline constexpr const char* kPikepdfOutline = R"(def outline(pdf):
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

)";

// frags: (path, first, count) for each fragment argument.
inline constexpr const char* kPikepdfFragments = R"(frags = []
for arg in sys.argv[2:]:
    path, first, count = arg.rsplit(':', 2)
    frags.append((path, int(first), int(count)))
)";

// source, index (a page object to its 0-based page) and source_target(item): the source page
// an outline item or link jumps to (through named(), given before), None for other actions.
inline constexpr const char* kPikepdfSourceTargets = R"(source = pikepdf.open(sys.argv[1])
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

)";

// Writes a check script into workFolder as scriptName, runs it over the source and the fragment
// arguments (each already quoted, with its leading space) and expects it to pass.
inline void ExpectPikepdfCheckPasses(const std::string& workFolder, const char* scriptName,
                                     const std::string& scriptText, const std::string& sourcePath,
                                     const std::string& arguments) {
  const std::string script = workFolder + "/" + scriptName;
  WriteFile(script, scriptText);
  std::string output;
  EXPECT_EQ(RunCommand("/usr/bin/python3 " + Quoted(script) + " " + Quoted(sourcePath) + arguments,
                       &output),
            0)
      << output;
}

}  // namespace testsupport
