#!/usr/bin/env bash
# The installed tree as a user gets it: installs the build into a temporary prefix, then runs
# every program from there (never from the build tree, which is hidden behind a moved copy):
# quorvexcl splits a corpus file into single pages and by bookmarks; quorvexviewer --headless
# finds and loads its plug-in and opens the assistant's guide through its Help item;
# quorvexgui without a display prints its one line; quorvex-register registers and
# unregisters the installed server under a private QUORVEX_HOME; quorvexcl --help and
# quorvex-register --help name the installed user guide; the worked example's book.pdf lies
# beside the guides and splits as the assistant guide says; the guides pass qpdf --check;
# the desktop entries pass desktop-file-validate; a quiet quorvexcl maps no Qt library, and one
# that shows its window maps the installed graphical back end. With GUI_HELP=1 (run under
# xvfb-run) the installed quorvexgui also opens its main dialog and its Help hands the
# installed guide to xdg-open. quorvexcl's manual page is installed, and groff shows it without
# a warning.
# Usage: installed_tree.sh BUILD CORPUS BINDIR LIBDIR PLUGINDIR GUIDEDIR GUIDES(0/1) MANDIR
#          QT_MODULE(the graphical back end's path below the prefix, or "none") DESKTOP(list)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 corpus=$2 bindir=$3 libdir=$4 plugindir=$5 guidedir=$6 guides=$7 mandir=$8
qt_module=$9
desktop=${10:-}
[ "$qt_module" != none ] || qt_module=
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix with space"
export QUORVEX_HOME="$work/home" TMPDIR="$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }
bin="$prefix/$bindir"

# The layout.
expected=("$bindir/quorvexcl" "$bindir/quorvexgui" "$bindir/quorvexviewer" "$bindir/quorvexdemo"
          "$bindir/quorvex-register" "$libdir/libquorvex-com.so" "$plugindir/KQVAssist.api")
if [ "$guides" = 1 ]; then
  expected+=("$guidedir/Quorvex_User_Guide.pdf" "$guidedir/Quorvex_Assistant_User_Guide.pdf"
             "$guidedir/book.pdf")
fi
for program in $desktop; do
  expected+=("share/applications/$program.desktop" "share/icons/hicolor/scalable/apps/$program.svg")
done
expected+=("$mandir/man1/quorvexcl.1")
[ -z "$qt_module" ] || expected+=("$qt_module")
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ "$failures" -eq 0 ] && pass "layout: ${#expected[@]} files"
# No installed program or library looks for libraries in the build tree.
for file in "${expected[@]}"; do
  case $file in *.desktop|*.svg|*.pdf|*.1) continue ;; esac
  if readelf -d "$prefix/$file" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "$file keeps a search path into the build tree"
  fi
done

cd "$work"
# quorvexcl: single pages and bookmarks.
source="$corpus/geotopo-117-pages-outlines.pdf"
mkdir pages marks
if "$bin/quorvexcl" -i "$source" -o pages/ -k 1 >"$work/cl.log" 2>&1; then
  count=$(find pages -name 'geotopo-117-pages-outlines_*.pdf' | wc -l)
  [ "$count" -eq 117 ] && pass "quorvexcl single pages: 117 files" ||
    fail "quorvexcl single pages: $count files"
  qpdf --check pages/geotopo-117-pages-outlines_117.pdf >/dev/null ||
    fail "qpdf --check on the last single page"
else
  fail "quorvexcl -k 1: $(cat "$work/cl.log")"
fi
if "$bin/quorvexcl" -i "$source" -o marks/ -m 1-1 >"$work/cl.log" 2>&1; then
  count=$(find marks -iname '*.pdf' | wc -l)  # the chapters' fragments end in .PDF
  [ "$count" -gt 1 ] && pass "quorvexcl bookmarks: $count files" ||
    fail "quorvexcl bookmarks: $count files"
else
  fail "quorvexcl -m 1-1: $(cat "$work/cl.log")"
fi

# The Qt libraries come with the graphical back end's module only, which a quiet run (here with
# a display there) never opens; a run that shows its window opens the installed module.
# qt_mapped ARGS...: the Qt libraries and modules the loader mapped into quorvexcl run so.
qt_mapped() {
  rm -f "$work"/ld.*
  QT_QPA_PLATFORM=offscreen timeout 120 env LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" \
    "$bin/quorvexcl" "$@" >"$work/cl.log" 2>&1 || echo "status $?"
  cat "$work"/ld.* | grep -oE 'file=.*(libQt6[A-Za-z]*|quorvex-ui-qt)[^ ]*' | sort -u || true
}
mkdir quiet shown
mapped=$(qt_mapped -h "$work/quiet.log" -i "$source" -o quiet/ -k 1)
[ -z "$mapped" ] && pass "a quiet quorvexcl maps no Qt library" ||
  fail "a quiet quorvexcl maps: $mapped"
if [ -n "$qt_module" ]; then
  mapped=$(qt_mapped -i "$corpus/pdflatex-4-pages-classic.pdf" -o shown/ -k 1)
  if grep -qF "file=$prefix/$bindir/" <<<"$mapped" && grep -q '/quorvex-ui-qt\.so$' <<<"$mapped"
  then
    pass "quorvexcl with its window opens the installed graphical back end"
  else
    fail "quorvexcl with its window: $mapped"
  fi
fi

# quorvexviewer: the plug-in comes from the installed folder, --plug-ins still overrides, and
# the assistant's Help opens its installed guide in the viewer.
"$bin/quorvexviewer" --headless "$source" >"$work/viewer.txt" 2>&1 || true
if grep -q 'VORN PDF Quorvex Assistant \[ZNKT:KQVA:Root\]' "$work/viewer.txt"; then
  pass "quorvexviewer --headless lists the plug-in's menu"
else
  fail "quorvexviewer --headless: no plug-in menu: $(cat "$work/viewer.txt")"
fi
mkdir empty-plug-ins
"$bin/quorvexviewer" --plug-ins empty-plug-ins --headless "$source" >"$work/viewer.txt" 2>&1 || true
grep -q 'ZNKT:KQVA' "$work/viewer.txt" && fail "--plug-ins did not override the installed folder"
if [ "$guides" = 1 ]; then
  "$bin/quorvexviewer" --headless --run ZNKT:KQVA:Help >"$work/viewer.txt" 2>&1 || true
  if grep -qF "document $prefix/$bindir/../$guidedir/Quorvex_Assistant_User_Guide.pdf:" \
       "$work/viewer.txt"; then
    pass "the assistant's Help opens the installed guide"
  else
    fail "the assistant's Help: $(cat "$work/viewer.txt")"
  fi
  # --help says where the installed guides are.
  guide=$("$bin/quorvexviewer" --help | sed -n "s/^The assistant's user guide: //p")
  [ -f "$guide" ] && pass "quorvexviewer --help names the installed guide $guide" ||
    fail "quorvexviewer --help names no installed guide: '$guide'"
  guide=$("$bin/quorvexdemo" --help | sed -n "s/^User guide: //p")
  [ -f "$guide" ] && pass "quorvexdemo --help names the installed guide $guide" ||
    fail "quorvexdemo --help names no installed guide: '$guide'"

  # The assistant guide's worked example as a reader does it from the installed tree: book.pdf
  # from beside the guide, copied into a folder of the reader's own; the coordinate file the
  # guide shows; its split gives the fragments the guide lists.
  markdown="$here/../../docs/guides/assistant-guide.md"
  mkdir example
  cp "$prefix/$guidedir/book.pdf" example/
  sed -n '/^## Worked example/,$ s/^    \([a-zA-Z]* [0-9.]* [0-9.]* [0-9.]* [0-9.]*\)$/\1/p' \
    "$markdown" >example/book.crd
  sed -n '/^## Worked example/,$ s/^    \(out\/.*\) ([0-9]* pages\{0,1\})$/\1/p' "$markdown" |
    sort >"$work/listed.txt"
  if (cd example && "$bin/quorvexcl" -i book.pdf -o out/ -x book.crd) >"$work/cl.log" 2>&1; then
    (cd example && find out -name '*.pdf' | sort) >"$work/written.txt"
    if [ -s "$work/listed.txt" ] && cmp -s "$work/listed.txt" "$work/written.txt"; then
      pass "the worked example with the installed book.pdf: $(wc -l <"$work/written.txt") fragments"
    else
      fail "the worked example wrote $(tr '\n' ',' <"$work/written.txt"), the guide lists $(tr '\n' ',' <"$work/listed.txt")"
    fi
  else
    fail "the worked example's split: $(cat "$work/cl.log")"
  fi
fi

# quorvexgui without a display: one line, status 1.
status=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/quorvexgui" 2>&1 >/dev/null) ||
  status=$?
if [ "$status" -eq 1 ] && [ "$(echo "$out" | wc -l)" -eq 1 ] && [[ $out == quorvexgui:* ]]; then
  pass "quorvexgui without a display: $out"
else
  fail "quorvexgui without a display: status $status: $out"
fi

# quorvex-register: the installed server into the private class keys and out again (the
# registry file writes a blank as %20).
server="$prefix/$libdir/libquorvex-com.so"
classes="$QUORVEX_HOME/config/registry/classes.reg"
stored="=sz:${server// /%20}"
if "$bin/quorvex-register" "$server" >"$work/reg.log" 2>&1 && grep -qxF "$stored" "$classes"; then
  pass "quorvex-register registers the installed server"
else
  fail "quorvex-register: $(cat "$work/reg.log")"
fi
if "$bin/quorvex-register" -u "$server" >"$work/reg.log" 2>&1 && ! grep -qF "$stored" "$classes"
then
  pass "quorvex-register -u unregisters it"
else
  fail "quorvex-register -u: $(cat "$work/reg.log")"
fi

# --help of the installed command-line programs: usage on standard output, status 0, and the
# installed guide's path (on the display of GUI_HELP too: no window, no dialog).
guide_line="User guide: $prefix/$guidedir/Quorvex_User_Guide.pdf"
for program in quorvexcl quorvex-register; do
  status=0
  timeout 30 "$bin/$program" --help >"$work/help.txt" 2>"$work/help.err" || status=$?
  if [ "$status" -ne 0 ] || ! head -1 "$work/help.txt" | grep -q "^Usage: $program " ||
     [ -s "$work/help.err" ]; then
    fail "$program --help: status $status: $(head -c 300 "$work/help.err")"
  elif [ "$guides" = 1 ] && [ "$(tail -1 "$work/help.txt")" != "$guide_line" ]; then
    fail "$program --help: '$(tail -1 "$work/help.txt")', expected '$guide_line'"
  else
    pass "$program --help: $(tail -1 "$work/help.txt")"
  fi
done

# quorvexcl's manual page: groff shows it without a warning, with the switches of --help and
# the installed guide's folder.
page="$prefix/$mandir/man1/quorvexcl.1"
if [ -f "$page" ] && command -v groff >/dev/null; then
  warnings=$(groff -man -Tascii -ww -z "$page" 2>&1)
  shown=$(groff -man -Tascii -rLL=2000n -P-cbou "$page" 2>&1)
  if [ -n "$warnings" ]; then
    fail "groff warns of quorvexcl.1: $warnings"
  elif ! grep -qF -- "-i in.pdf -o out/ -k 1" <<<"$shown" ||
       ! grep -qF -- "--version" <<<"$shown" || ! grep -qF "$guidedir/" <<<"$shown"; then
    fail "quorvexcl.1 shows: $(head -c 600 <<<"$shown")"
  else
    pass "man quorvexcl: $(grep -m1 -A1 '^NAME' <<<"$shown" | tail -1 | sed 's/^ *//')"
  fi
elif [ -f "$page" ]; then
  echo "note: groff is not installed (scripts/install-deps installs it)"
fi

# The guides and the desktop entries.
if [ "$guides" = 1 ]; then
  for guide in Quorvex_User_Guide Quorvex_Assistant_User_Guide; do
    qpdf --check "$prefix/$guidedir/$guide.pdf" >"$work/qpdf.log" 2>&1 &&
      pass "qpdf --check $guide.pdf" || fail "qpdf --check $guide.pdf: $(cat "$work/qpdf.log")"
  done
fi
if [ -n "$desktop" ]; then
  if command -v desktop-file-validate >/dev/null; then
    for program in $desktop; do
      entry="$prefix/share/applications/$program.desktop"
      desktop-file-validate "$entry" >"$work/dfv.log" 2>&1 &&
        pass "desktop-file-validate $program.desktop" ||
        fail "desktop-file-validate $program.desktop: $(cat "$work/dfv.log")"
      # Exec names the installed program, quoted since the prefix holds a blank.
      grep -qF "Exec=\"$prefix/$bindir/$program\"" "$entry" ||
        fail "$program.desktop: $(grep '^Exec=' "$entry")"
    done
  else
    echo "note: desktop-file-validate is not installed (scripts/install-deps installs it)"
  fi
fi

# The windowed program from the prefix, on a display: its main dialog opens and Help hands the
# installed guide to the desktop's opener (a fake xdg-open that records its argument).
if [ "${GUI_HELP:-0}" = 1 ] && [ "$guides" = 1 ]; then
  mkdir opener
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s/opened"\n' "$work" >opener/xdg-open
  chmod +x opener/xdg-open
  . "$here/../support/x_session.sh"
  PATH="$work/opener:$PATH" "$bin/quorvexgui" & pid=$!
  if ! window=$(wait_window '^VORN PDF Quorvex '); then
    fail "the installed quorvexgui opened no main dialog"
  else
    pass "the installed quorvexgui opens its main dialog"
    focus "$window" || fail "the installed quorvexgui's dialog takes no focus"
    xdotool key alt+h
    wait_file "$work/opened" || true
    opened=$(cat "$work/opened" 2>/dev/null || true)
    if [ "$opened" = "$bin/../$guidedir/Quorvex_User_Guide.pdf" ]; then
      pass "Help hands the installed guide to xdg-open"
    else
      fail "Help opened '$opened'"
    fi
    xdotool key alt+x
  fi
  wait_for process_ended "$pid" || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
