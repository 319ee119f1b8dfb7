#!/usr/bin/env bash
# The command-line program's Manual, Split Single PDF by Coordinate File, as a person drives it
# on an X display (run under xvfb-run): the PDF chooser, the coordinate-file chooser, then the
# output folder from a folder chooser (a screenshot keeps it, opened at the PDF's folder); the
# split writes one fragment per page number, each named after it. File, Exit then ends the
# program with status 0.
# Usage: quorvexcl_coordinate_xvfb_test.sh QUORVEXCL SCREENSHOT.png FOUR-PAGES.pdf
set -euo pipefail
source "$(dirname "$0")/../../support/x_session.sh"
exe=$(realpath "$1") shot=$(realpath -m "$2") source=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work"
unset QT_QPA_PLATFORM
mkdir -p "$(dirname "$shot")" "$work/rules" "$work/out"
# The page number at the foot of each page starts a fragment and names it.
printf 'splitontextchange 280 130 320 110\r\nprovidefilename 280 130 320 110\r\n' \
  >"$work/rules/pages.crd"
cd "$work"

"$exe" 2>"$work/stderr" & pid=$!
fail() {
  echo "$1" >&2
  cat "$work/stderr" >&2 || true
  kill -9 "$pid" 2>/dev/null || true
  exit 1
}
# Types a path into the chooser called $1 and confirms it; the chooser must then go.
answer() {
  local chooser
  chooser=$(wait_window "^$1\$") || fail "no chooser \"$1\""
  focus "$chooser" || fail "the chooser \"$1\" takes no focus"
  [ -n "${3:-}" ] && import -window root "$3"
  xdotool type --delay 20 "$2"
  xdotool key Return
  wait_gone "^$1\$" || fail "the chooser \"$1\" stays after $2"
}

window=$(wait_window '^VORN Quorvex$') || fail "no main window"
focus "$window" || fail "the main window takes no focus"
# Manual is the second menu; its fourth entry is the coordinate-file split.
key_opening alt+f >/dev/null || fail "Alt+F opened no menu"
key_opening Right >/dev/null || fail "Right opened no Manual menu"
xdotool key Down Down Down Return
answer 'Choose a PDF file' "$source"
answer 'Choose a coordinate file' "$work/rules/pages.crd"
answer 'Select a folder' "$work/out" "$shot"

wait_pdfs "$work/out" 4 || fail "no four fragments"
names=$(cd "$work/out" && ls | tr '\n' ' ')
[ "$names" = "1.pdf 2.pdf 3.pdf 4.pdf " ] || fail "fragments: $names"
for page in 1 2 3 4; do
  fragment="$work/out/$page.pdf"
  qpdf --check "$fragment" >/dev/null || fail "$page.pdf does not pass qpdf"
  [ "$(qpdf --show-npages "$fragment")" = 1 ] || fail "$page.pdf is not one page"
  [ "$(pdftotext -y 700 -H 40 -x 0 -W 600 "$fragment" - | tr -d '[:space:]')" = "$page" ] ||
    fail "$page.pdf does not hold page $page"
done

focus "$window" || fail "the main window takes no focus after the split"
key_opening alt+f >/dev/null || fail "Alt+F opened no menu after the split"
xdotool key x
wait_for process_ended "$pid" || fail "File, Exit did not end the program"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "menu, three choosers and a folder chooser: four fragments named after their pages"
