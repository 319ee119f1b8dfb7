#!/usr/bin/env bash
# The zoom keys typed on an X display (run under xvfb-run) as a person types them, with the
# focus where the window puts it: Ctrl++, Ctrl+= and Ctrl with the keypad's + zoom in, Ctrl+- and
# the keypad's - zoom out, Ctrl+0 goes back to the start zoom (150 % from --zoom); with the View
# menu open (it shows the keys), its Zoom In key works in the menu too, which stays open. After each key the window must look exactly as
# the window of a scripted run given the same keys, whose status bar says the zoom ("188%"):
# status bar and page alike. The windows are kept in SHOTS-DIR (zoom-keys-*.png).
# Usage: zoom_keys_xvfb_test.sh QUORVEXVIEWER SOURCE.pdf SHOTS-DIR
set -euo pipefail
here=$(dirname "$0")
source "$here/../../support/x_session.sh"
viewer=$(realpath "$1") source=$(realpath "$2") shots=$(realpath -m "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work"
unset QT_QPA_PLATFORM
mkdir -p "$shots"
viewMenu="58 8"

# Each step: the key xdotool types, the same key for the scripted run, the status bar after it.
steps=(
  "ctrl+plus        Ctrl++     188%"
  "ctrl+equal       Ctrl+=     234%"
  "ctrl+minus       Ctrl+-     188%"
  "ctrl+minus       Ctrl+-     150%"
  "ctrl+minus       Ctrl+-     120%"
  "ctrl+0           Ctrl+0     150%"
  "ctrl+KP_Add      Ctrl+Num++ 188%"
  "ctrl+KP_Subtract Ctrl+Num+- 150%"
  "ctrl+shift+0     Ctrl+0     150%"
  "menu             Ctrl++     188%"
)

# The scripted windows first: one run per step, given every key up to it.
scripted=()
for i in "${!steps[@]}"; do
  read -r _ key status <<<"${steps[$i]}"
  scripted+=(--key "page:$key")
  "$viewer" --zoom 150 "${scripted[@]}" --screenshot "$work/expected-$i.png" "$source" \
      > "$work/status" 2>"$work/stderr" || { cat "$work/stderr"; exit 1; }
  last=$(tail -1 "$work/status")
  [ "$last" = "page $key: Page 1 of 4 | $status" ] ||
    { echo "step $i: the scripted run's status bar says \"$last\", not $status"; exit 1; }
done

"$viewer" --zoom 150 "$source" 2>"$work/stderr" & pid=$!
fail() { echo "$1" >&2; cat "$work/stderr" >&2; kill "$pid" 2>/dev/null || true; exit 1; }
window=$(wait_window '^quorvexviewer$') || fail "no viewer window"
focus "$window" || fail "the viewer window does not take the focus"

# Until the window looks as expected (the key's effect is drawn); the last look is kept.
looks_as_expected() {
  wait_for looks_as "$window" "$1" "$2"
}
# The status bar (the window's last rows) as the picture $1 shows it; the screen is kept in $2.
status_bar_as() {
  local rows
  rows="x24+0+$(($(identify -format %h "$1") - 24))"
  import -window root "$2" 2>/dev/null || return 1
  import -window "$window" -crop "$rows" "$work/bar.png" 2>/dev/null || return 1
  convert "$1" -crop "$rows" "$work/expected-bar.png"
  [ "$(compare -metric AE "$work/expected-bar.png" "$work/bar.png" null: 2>&1)" = 0 ]
}

for i in "${!steps[@]}"; do
  read -r typed _ status <<<"${steps[$i]}"
  if [ "$typed" = menu ]; then
    # Zoom In's key with the View menu open: the view zooms in (the status bar says so while the
    # menu is up); Escape then closes the menu.
    before=$(windows)
    xdotool mousemove $viewMenu click 1
    wait_new_window "$before" >/dev/null || fail "the View menu did not open"
    xdotool key ctrl+plus
    wait_for status_bar_as "$work/expected-$i.png" "$shots/zoom-keys-view-menu.png" ||
      fail "Zoom In's key with the View menu open: the status bar does not say $status"
    xdotool key Escape mousemove 1200 1000
  else
    xdotool key "$typed"
  fi
  looks_as_expected "$work/expected-$i.png" "$shots/zoom-keys-$i-${status%\%}.png" ||
    fail "after $typed (step $i) the window does not show $status as the scripted run does (see $shots/zoom-keys-$i-${status%\%}.png)"
done

kill -TERM "$pid"
ended_within "$pid" 100 || fail "the viewer still runs after SIGTERM"
wait "$pid" || fail "exit status $? after SIGTERM"
echo "every zoom key typed zoomed the view and showed its zoom in the status bar"
