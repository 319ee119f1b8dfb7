#!/usr/bin/env bash
# The viewer with the plug-in on an X display (run under xvfb-run), as a person meets it: New, a
# rectangle dragged on the page, and while its properties dialog is up the toolbar's fly-out
# "Close the active CRD file", Show Text and another drag are tried (a screenshot shows the
# dialog over the greyed viewer). OK then keeps the rectangle (no "Could not obtain rect ptr"):
# the fly-out's Save writes a coordinate file that holds it, and only it.
# Usage: modal_xvfb_test.sh QUORVEXVIEWER SOURCE.pdf SCREENSHOT.png
set -euo pipefail
source "$(dirname "$0")/../../support/x_session.sh"
viewer=$(realpath "$1") source=$(realpath "$2") shot=$(realpath -m "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work"
unset QT_QPA_PLATFORM
mkdir -p "$(dirname "$shot")"

"$viewer" --run ZNKT:KQVA:New "$source" 2>"$work/stderr" & pid=$!
fail() { echo "$1" >&2; cat "$work/stderr" >&2; kill "$pid" 2>/dev/null || true; exit 1; }
# The window's layout without a window manager: the window at the screen's top left, its
# toolbar's first button (New, with the fly-out's arrow at its right) below the menu bar, the
# page view below the tab bar.
arrow="50 38" showText="70 37"
drag() {
  xdotool mousemove "$1" "$2" mousedown 1 sleep 0.3 mousemove $(( ($1 + $3) / 2 )) $(( ($2 + $4) / 2 )) \
    sleep 0.2 mousemove "$3" "$4" sleep 0.3 mouseup 1
}
# Opens the fly-out and answers its window id; its items are three rows of equal height.
open_flyout() {
  local before
  before=$(windows)
  xdotool mousemove $arrow click 1
  wait_new_window "$before"
}
click_flyout_row() {
  local x y w h
  eval "$(xdotool getwindowgeometry --shell "$1")"
  x=$((X + WIDTH / 2)) y=$((Y + HEIGHT * (2 * $2 - 1) / 6))
  xdotool mousemove "$x" "$y" click 1
}

window=$(wait_window '^quorvexviewer$') || fail "no viewer window"
wait_for drawn_and_still "$window" "$work/window.png" || fail "the viewer window is not drawn"
alone=$(windows)
# The fly-out opens while nothing else is up.
flyout=$(open_flyout) || fail "the toolbar's fly-out did not open"
xdotool key Escape
wait_windows "$alone" || fail "Escape left the fly-out open"

drag 200 300 350 450
dialog=$(wait_window 'Rectangle Tool Properties$') || fail "no properties dialog after a drag"
wait_for drawn_and_still "$dialog" "$work/dialog.png" || fail "the properties dialog is not drawn"
# Tried under the dialog: the fly-out's arrow, its third row ("Close the active CRD file") had it
# opened, Show Text, another drag.
xdotool mousemove $arrow click 1
xdotool mousemove 113 109 click 1
xdotool mousemove $showText click 1
drag 100 600 250 700
import -window root "$shot"
focus "$dialog" || fail "the properties dialog takes no focus"
xdotool key Return
wait_gone 'Rectangle Tool Properties$' || fail "OK left the properties dialog open"
# Return came after every click above: a window they opened would be up by now, and so would an
# alert of OK; a lost rectangle also leaves Save below disabled.
[ "$(windows)" = "$alone" ] ||
  fail "a window opened under the properties dialog, or an alert after OK (the rectangle was lost)"

# Save through the fly-out: the file holds the one rectangle.
flyout=$(open_flyout) || fail "the fly-out did not open after the dialog"
click_flyout_row "$flyout" 2
chooser=$(wait_window '^Save co-ordinate file as$') || fail "Save is disabled: no rectangle left"
focus "$chooser" || fail "the chooser takes no focus"
xdotool type --delay 20 "$work/kept.crd"
xdotool key Return
wait_file "$work/kept.crd" || fail "nothing saved"
wait_gone '^Save co-ordinate file as$' || fail "the chooser stays after the file is saved"
lines=$(grep -c . "$work/kept.crd")
[ "$lines" -eq 1 ] || { cat "$work/kept.crd" >&2; fail "$lines rectangles saved, not 1"; }
grep -q '^noop ' "$work/kept.crd" || { cat "$work/kept.crd" >&2; fail "not the dragged rectangle"; }
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "the properties dialog blocked the viewer; its rectangle kept and saved"
