#!/usr/bin/env bash
# The command-line program's dialogs on an X display (run under xvfb-run), as a person meets
# them: while the about box is up, File, Exit from the window's menu does nothing (a screenshot
# shows the box over the window); once the box is closed the program still runs, and File, Exit
# ends it. SIGTERM while the about box is up, and while the first error report of Debug, Open a
# file is up, ends the program within 5 seconds.
# Usage: quorvexcl_modal_xvfb_test.sh QUORVEXCL SCREENSHOT.png
set -euo pipefail
source "$(dirname "$0")/../../support/x_session.sh"
exe=$(realpath "$1") shot=$(realpath -m "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work"
unset QT_QPA_PLATFORM
mkdir -p "$(dirname "$shot")"
cd "$work"

pid=""
fail() {
  echo "$1" >&2
  cat "$work/stderr" >&2 || true
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  exit 1
}
start() {
  "$exe" 2>"$work/stderr" & pid=$!
  window=$(wait_window '^VORN Quorvex$') || fail "no main window"
  focus "$window" || fail "the main window takes no focus"
}
open_about() {
  focus "$window" || fail "the main window takes no focus"
  xdotool key alt+question
  about=$(wait_window '^About VORN') || fail "Alt+? opened no about box"
}
close_about() {
  focus "$about" || fail "the about box takes no focus"
  xdotool key Escape
  wait_gone '^About VORN' || fail "Escape left the about box open"
}

# File, Exit while the about box is up.
start
open_about
shown=$(windows | wc -l)
xdotool windowfocus "$window" 2>/dev/null || true
xdotool key alt+f x
# The about box's Escape comes after those keys, and so does its end on the program's queue: an
# Exit taken would be on its way by then. Showing the about box again goes through that queue
# once more, which a program on its way out no longer does.
close_about
open_about
import -window root "$shot"
[ "$(windows | wc -l)" -eq "$shown" ] || fail "File, Exit opened a menu under the about box"
kill -0 "$pid" 2>/dev/null || fail "File, Exit reached the window under the about box"
xdotool search --onlyvisible --name '^VORN Quorvex$' >/dev/null 2>&1 ||
  fail "the window went under the about box"
close_about
kill -0 "$pid" 2>/dev/null || fail "the program ended with the about box"
xdotool search --onlyvisible --name '^VORN Quorvex$' >/dev/null 2>&1 ||
  fail "no window after the about box"
focus "$window" || fail "the main window takes no focus after the about box"
key_opening alt+f >/dev/null || fail "Alt+F opened no menu"
xdotool key x
wait_for process_ended "$pid" || fail "File, Exit did not end the program"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "File, Exit: exit status $status"

# SIGTERM with a dialog up: the program ends within 5 seconds; its exit status.
terminate() {
  kill -TERM "$pid"
  ended_within "$pid" 50 || fail "SIGTERM with $1 up: still running 5 s later"
  status=0
  wait "$pid" || status=$?
}

start
open_about
terminate "the about box"
[ "$status" -eq 0 ] || fail "SIGTERM with the about box up: exit status $status"

# SIGTERM while Debug, Open a file shows the first of its two error reports. Debug is the fourth
# menu; its last entry is Open a file.
start
key_opening alt+f >/dev/null || fail "Alt+F opened no menu"
for _ in 1 2 3; do
  key_opening Right >/dev/null || fail "Right opened no next menu"
done
xdotool key Up Return
report=$(wait_window '^Error$') || fail "Open a file showed no error report"
terminate "an error report"
[ "$status" -ne 0 ] || fail "SIGTERM with an error report up: exit status 0 after an error"
grep -q 'c:/test/test.pdf' "$work/stderr" || fail "the second report went nowhere"
pid=""
echo "File, Exit blocked under the about box; SIGTERM ends the program with a dialog up"
