#!/usr/bin/env bash
# The about box keeps the keyboard, on an X display without a window manager (run under
# xvfb-run): opened from the windowed program (Alt+A), its licence is opened from the About page
# with the keyboard and closed with Escape or Enter; the about box then has the focus again, and
# Escape or Enter, pressed at once with no click between, closes it. The same for Escape with the
# focus left on a link of the page. A screenshot shows the about box after its licence closed.
# Usage: about_box_keys_xvfb_test.sh QUORVEXGUI SCREENSHOT.png
set -euo pipefail
source "$(dirname "$0")/../../support/x_session.sh"
exe=$(realpath "$1") shot=$(realpath -m "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work"
unset QT_QPA_PLATFORM
mkdir -p "$(dirname "$shot")"
cd "$work"

"$exe" 2>"$work/stderr" & pid=$!
fail() {
  echo "$1" >&2
  cat "$work/stderr" >&2 || true
  kill -9 "$pid" 2>/dev/null || true
  exit 1
}
window=$(wait_window '^VORN PDF Quorvex ') || fail "no main window"
# Opens the about box and moves the focus $1 Tab stops on: 2 is the web-site link, 5 the
# "View license" button. The about box's title is the last thing its set-up gives it.
open_about() {
  focus "$window" || fail "the main window takes no focus"
  xdotool key alt+a
  about=$(wait_window '^About VORN') || fail "Alt+A opened no about box"
  focus "$about" || fail "the about box takes no focus"
  for _ in $(seq "$1"); do
    xdotool key Tab
  done
}

for keys in "Escape Escape" "Return Return"; do
  set -- $keys
  open_about 5
  xdotool key space
  licence=$(wait_window 'License Agreement') || fail "no licence from the View license button"
  # The licence takes the keyboard as it shows.
  wait_for has_focus "$licence" || fail "the licence takes no focus"
  xdotool key "$1"
  wait_gone 'License Agreement' || fail "$1 left the licence open"
  wait_for has_focus "$about" || fail "after the licence ($1) the about box has no focus"
  [ "$1 $2" = "Escape Escape" ] && import -window root "$shot"
  xdotool key "$2"
  wait_gone '^About VORN' || fail "$2 after the licence ($1) left the about box open"
done

# The focus on a link of the page: Escape still reaches the about box.
open_about 2
xdotool key Escape
wait_gone '^About VORN' || fail "Escape with the focus on a link left the about box open"

kill -0 "$pid" 2>/dev/null || fail "the program ended"
focus "$window" || fail "the main window takes no focus at the end"
xdotool key alt+x
wait_for process_ended "$pid" || fail "Alt+X did not end the program"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "the about box keeps the keyboard after its licence and with the focus on its page"
