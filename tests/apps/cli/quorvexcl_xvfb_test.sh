#!/usr/bin/env bash
# The command-line program's window on an X display (run under xvfb-run): started without a
# switch it shows its window; a screenshot with the File menu open; Alt+? opens the about box;
# File, Exit ends the program with status 0. Then a split from the command line with the window
# shown ends by itself once its fragments are written. --help on the display prints its usage and
# opens no window (an error box would wait for OK).
# Usage: quorvexcl_xvfb_test.sh QUORVEXCL SCREENSHOT.png SOURCE.pdf
set -euo pipefail
source "$(dirname "$0")/../../support/x_session.sh"
exe=$1 shot=$2 source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work"
unset QT_QPA_PLATFORM
mkdir -p "$(dirname "$shot")"

status=0
timeout 30 "$exe" --help >"$work/help" 2>"$work/stderr" || status=$?
[ "$status" -eq 0 ] && head -1 "$work/help" | grep -q '^Usage: quorvexcl ' && [ ! -s "$work/stderr" ] ||
  { echo "--help on a display: status $status: $(head -c 300 "$work/stderr")" >&2; exit 1; }

"$exe" 2>"$work/stderr" & pid=$!
fail() { echo "$1" >&2; cat "$work/stderr" >&2; kill "$pid" 2>/dev/null || true; exit 1; }
window=$(wait_window '^VORN Quorvex$') || fail "no main window"
focus "$window" || fail "the main window takes no focus"
alone=$(windows)
key_opening alt+f >/dev/null || fail "Alt+F opened no menu"
import -window root "$shot"
xdotool key Escape
wait_windows "$alone" || fail "Escape left the menu open"

focus "$window" || fail "the main window takes no focus again"
xdotool key alt+question
about=$(wait_window '^About VORN') || fail "Alt+? opened no about box"
focus "$about" || fail "the about box takes no focus"
xdotool key Escape
wait_gone '^About VORN' || fail "the about box stays"

focus "$window" || fail "the main window takes no focus after the about box"
key_opening alt+f >/dev/null || fail "Alt+F opened no menu after the about box"
xdotool key x
wait_for process_ended "$pid" || fail "File, Exit did not end the program"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"

mkdir "$work/out"
status=0
timeout 120 "$exe" -i "$source" -o "$work/out/" -k 1 2>"$work/stderr" || status=$?
[ "$status" -eq 0 ] || fail "the split with its window: exit status $status"
count=$(find "$work/out" -name '*.pdf' | wc -l)
[ "$count" -eq 117 ] || fail "the split with its window: $count fragments, not 117"
echo "window, menu, about box and File Exit: status 0; a split with the window: 117 fragments"
