#!/usr/bin/env bash
# The viewer with the plug-in on an X display (run under xvfb-run), used from start to finish as
# a new user would:
# 1. the first paint is the whole view: the window drawn before any action equals the window
#    after the toolbar's New below the toolbar (no light strip beside the page);
# 2. a rectangle dragged and kept (OK), saved; Zoom In twice and Zoom Out twice from the View
#    menu, then a double click on the rectangle opens its properties (a screenshot shows them),
#    OK, saved again: both files are the same, byte for byte;
# 3. View Commands open beside the window, then File > Quit: the program ends, status 0, and no
#    window of it is left; the same in a second run with the window's close box.
# Screenshots stay in SHOTS-DIR (session-*.png).
# Usage: session_xvfb_test.sh QUORVEXVIEWER SOURCE.pdf SHOTS-DIR
set -euo pipefail
here=$(dirname "$0")
source "$here/../../support/x_session.sh"
viewer=$(realpath "$1") source=$(realpath "$2") shots=$(realpath -m "$3")
check="$here/window_shots.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work"
unset QT_QPA_PLATFORM
mkdir -p "$shots"

initial=$(windows)  # the root window
"$viewer" "$source" 2>"$work/stderr" & pid=$!
fail() { echo "$1" >&2; cat "$work/stderr" >&2; kill "$pid" 2>/dev/null || true; exit 1; }
# The window's layout without a window manager: the window at the screen's top left, the menu
# bar's titles and the toolbar's buttons (New with its fly-out's arrow, ..., View Commands)
# below it, the page below the tab bar.
newButton="20 38" arrow="50 38" viewCommands="172 38"
fileMenu="20 8" viewMenu="58 8"
# A menu's items are rows of the menu's window (the newest window shown); the click on a row
# closes the menu.
menu_row() {
  local before menu x y
  before=$(windows)
  xdotool mousemove $1 click 1
  menu=$(wait_new_window "$before") || return 1
  eval "$(xdotool getwindowgeometry --shell "$menu")"
  x=$((X + WIDTH / 2)) y=$((Y + HEIGHT * (2 * $2 - 1) / (2 * $3)))
  xdotool mousemove "$x" "$y" click 1
  wait_hidden "$menu"
}
drag() {
  xdotool mousemove "$1" "$2" mousedown 1 sleep 0.3 mousemove $(( ($1 + $3) / 2 )) $(( ($2 + $4) / 2 )) \
    sleep 0.2 mousemove "$3" "$4" sleep 0.3 mouseup 1
}
# OK on the dialog whose name matches $1 (kept in $2 when given), and waits for it to go.
press_ok() {
  local dialog
  dialog=$(wait_window "$1") || return 1
  wait_for drawn_and_still "$dialog" "$work/dialog.png" || return 1
  [ -z "${2:-}" ] || import -window root "$2"
  focus "$dialog" || return 1
  xdotool key Return
  wait_gone "$1"
}
# Save through the fly-out (its second row) into $1.
save_as() {
  local chooser
  menu_row "$arrow" 2 3 || return 1
  chooser=$(wait_window '^Save co-ordinate file as$') || return 1
  focus "$chooser" || return 1
  xdotool type --delay 20 "$1"
  xdotool key Return
  wait_file "$1" || return 1
  # The chooser's modal run ends after the file is written: clicks before that are refused.
  wait_gone '^Save co-ordinate file as$'
}

window=$(wait_window '^quorvexviewer$') || fail "no viewer window"
first="$shots/session-first-paint.png" after="$shots/session-after-new.png"
wait_for drawn_and_still "$window" "$first" || fail "the viewer window is not drawn"
# Clicked, then away from the button (its tool tip would cover the page view). New enables
# buttons of the toolbar: the window changes, then is still.
xdotool mousemove $newButton click 1 mousemove 1100 700
wait_for looks_other_than "$window" "$first" "$after" || fail "New changed nothing"
wait_for drawn_and_still "$window" "$after" || fail "the viewer window is not drawn after New"
# Right of the page, the view's grey.
/usr/bin/python3 "$check" same-below "$first" "$after" \
    60 750,500 880,500 || fail "the first paint is not the paint after New"

drag 200 300 350 450
press_ok 'Rectangle Tool Properties$' || fail "no properties dialog after a drag"
save_as "$work/before.crd" || fail "the rectangle was not saved"
for step in "1 2" "1 2" "2 2" "2 2"; do
  menu_row "$viewMenu" $step || fail "the View menu did not open"
done
xdotool mousemove 275 375 click --repeat 2 --delay 80 1
press_ok 'Rectangle Tool Properties$' "$shots/session-properties-after-zoom.png" ||
  fail "no properties dialog after a double click"
save_as "$work/after.crd" || fail "the rectangle was not saved again"
cmp "$work/before.crd" "$work/after.crd" ||
  { cat "$work/before.crd" "$work/after.crd" >&2; fail "zooming and opening the properties changed the rectangle"; }

# View Commands opened, then the viewer ended by $1 ("quit" or "close box").
end_with_view_commands() {
  local status=0
  xdotool mousemove $viewCommands click 1
  commands=$(wait_window '^View Commands$') || fail "View Commands did not open"
  wait_for drawn_and_still "$commands" "$work/commands.png" || fail "View Commands is not drawn"
  import -window root "$shots/session-view-commands-before-${1// /-}.png"
  if [ "$1" = quit ]; then
    menu_row "$fileMenu" 3 3 || fail "the File menu did not open"
  else
    /usr/bin/python3 "$here/../../support/x_close_window.py" "$window" || fail "no close request"
  fi
  ended_within "$pid" 50 || fail "the viewer still runs after $1 with View Commands open"
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status after $1"
  [ "$(windows)" = "$initial" ] || fail "windows left after $1"
}
end_with_view_commands quit

"$viewer" --run ZNKT:KQVA:New "$source" 2>"$work/stderr" & pid=$!
window=$(wait_window '^quorvexviewer$') || fail "no viewer window the second time"
wait_for drawn_and_still "$window" "$work/second.png" || fail "the viewer window is not drawn again"
end_with_view_commands "close box"
echo "first paint whole; the rectangle unchanged by zooming and its properties; Quit and the close box ended the viewer"
