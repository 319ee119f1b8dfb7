#!/usr/bin/env bash
# The windowed program's Output Base Filename from a typed source, on an X display (run under
# xvfb-run): the source's path typed key by key with xdotool, then Tab, Alt+S (a screenshot
# shows the base name after the split): the single pages are named after the whole file name, not
# after the first keys of the path. Again with Enter after the typing: the stored base name is the
# file's.
# Usage: quorvexgui_typed_source_xvfb_test.sh QUORVEXGUI FOUR-PAGES.pdf SCREENSHOT.png
set -euo pipefail
source "$(dirname "$0")/../support/x_session.sh"
exe=$(realpath "$1") source=$(realpath "$2") shot=$(realpath -m "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work"
unset QT_QPA_PLATFORM
mkdir -p "$QUORVEX_HOME/config" "$work/out" "$(dirname "$shot")"
profile="$QUORVEX_HOME/config/quorvexgui.INI"
base=$(basename "$source" .pdf)_
cd "$work"

pid=""
fail() {
  echo "$1" >&2
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  cat "$profile" >&2 2>/dev/null || true
  exit 1
}
# Starts the program with an empty source and base name, and types the source's path into its
# edit (the first Tab stop after the method list).
start_and_type() {
  printf '[UserSettings]\r\nSplitMethod=Split PDF into Single Pages\r\nDestination=1\r\nDestinationFolder=%s\r\nLogging=1\r\n' \
    "$work/out" >"$profile"
  "$exe" & pid=$!
  # The title is the last thing the dialog's set-up gives it: from then on the dialog is whole.
  window=$(wait_window '^VORN PDF Quorvex ') || fail "no main window"
  focus "$window" || fail "the main window takes no focus"
  xdotool key Tab
  xdotool type --delay 30 "$source"
}
ended() {
  ended_within "$pid" 100 || fail "$1 did not end the program"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "$1: exit status $status"
  pid=""
}

start_and_type
xdotool key Tab alt+s
# The split's end is the done line of the status log.
wait_for grep -a -q '^done ' "$QUORVEX_HOME/state/quorvexgui.txt" 2>/dev/null ||
  fail "the split did not end"
import -window root "$shot"
names=$(cd "$work/out" && ls | tr '\n' ' ')
[ "$names" = "${base}1.pdf ${base}2.pdf ${base}3.pdf ${base}4.pdf " ] ||
  fail "typed source, Tab, Split: fragments $names"
focus "$window" || fail "the main window takes no focus after the split"
xdotool key alt+x
ended "Alt+X"
grep -qx "BaseFilename=$base"$'\r' "$profile" || fail "Tab: base name not stored"

# Enter in the source's edit reaches Exit: the base name stored is the whole file's.
start_and_type
xdotool key Return
ended "Enter"
grep -qx "BaseFilename=$base"$'\r' "$profile" || fail "Enter: base name not stored"
echo "typed source: fragments and stored base name after the whole file name"
