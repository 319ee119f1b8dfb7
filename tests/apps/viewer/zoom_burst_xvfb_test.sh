#!/usr/bin/env bash
# Many keys typed quickly at the largest zoom (1600 %) on an X display (run under xvfb-run):
# Ctrl++ past the limit, arrow keys that scroll, then Ctrl+- and Ctrl++. Every key is taken, in
# order: the status bar shows each zoom the keys pass through (the viewer's status log holds every
# text the status bar showed), and the window ends as the window of a scripted run given the same
# keys ends, page part and scroll position alike. The last window is kept in SHOTS-DIR
# (zoom-burst-1600.png).
# Usage: zoom_burst_xvfb_test.sh QUORVEXVIEWER SOURCE.pdf SHOTS-DIR
set -euo pipefail
here=$(dirname "$0")
source "$here/../../support/x_session.sh"
viewer=$(realpath "$1") source=$(realpath "$2") shots=$(realpath -m "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work"
unset QT_QPA_PLATFORM
mkdir -p "$shots"

# The burst: xdotool's key names and the scripted run's, and what the status bar shows on the way.
typed=() scripted=()
add() {  # COUNT XDOTOOL-KEY SCRIPTED-KEY
  for _ in $(seq "$1"); do typed+=("$2"); scripted+=(--key "page:$3"); done
}
add 30 ctrl+plus Ctrl++    # at the limit already: nothing changes
add 40 Down Down
add 30 Right Right
add 3 ctrl+minus Ctrl+-
add 1 ctrl+plus Ctrl++
expected_log=$(printf 'Page 1 of 4 | %s\n' 1600% 1280% 1024% 819% 1024%)

"$viewer" --zoom 1600 "${scripted[@]}" --screenshot "$work/expected.png" "$source" \
    > "$work/scripted" 2>"$work/stderr" || { cat "$work/stderr"; exit 1; }
last=$(tail -1 "$work/scripted")
[ "$last" = "page Ctrl++: Page 1 of 4 | 1024%" ] ||
  { echo "the scripted run's status bar says \"$last\", not 1024%"; exit 1; }

log="$work/status.log"
"$viewer" --zoom 1600 --status-log "$log" "$source" 2>"$work/stderr" & pid=$!
fail() { echo "$1" >&2; cat "$work/stderr" >&2; kill "$pid" 2>/dev/null || true; exit 1; }
window=$(wait_window '^quorvexviewer$') || fail "no viewer window"
focus "$window" || fail "the viewer window does not take the focus"

# Until the status log's last line is $1, for up to 30 seconds.
log_ends_with() {
  for _ in $(seq 300); do
    [ -f "$log" ] && [ "$(tail -1 "$log")" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
log_ends_with "Page 1 of 4 | 1600%" || fail "the status bar never showed 1600% (log: $(cat "$log" 2>/dev/null))"

# The page takes the arrow keys, as in the scripted run, once a click has put the focus on it
# (no tool is active: the click does nothing else); then the pointer leaves the window.
xdotool mousemove --window "$window" 400 500 click 1 mousemove 1200 1000
xdotool key --delay 5 "${typed[@]}"
log_ends_with "Page 1 of 4 | 1024%" ||
  fail "after the burst the status bar does not show 1024% (log: $(tr '\n' ' ' < "$log"))"
[ "$(cat "$log")" = "$expected_log" ] ||
  fail "the status bar did not show every zoom the keys passed through: $(tr '\n' ' ' < "$log")"

# Until the window looks as the scripted one (the last view drawn), for up to 30 seconds.
final="$shots/zoom-burst-1600.png"
for _ in $(seq 150); do
  import -window "$window" "$final"
  [ "$(compare -metric AE "$work/expected.png" "$final" null: 2>&1)" = 0 ] && break
  sleep 0.2
done
[ "$(compare -metric AE "$work/expected.png" "$final" null: 2>&1)" = 0 ] ||
  fail "after the burst the window does not show what the scripted run shows (see $final)"

kill -TERM "$pid"
ended_within "$pid" 100 || fail "the viewer still runs after SIGTERM"
wait "$pid" || fail "exit status $? after SIGTERM"
echo "every key of the burst at 1600% was taken, the status bar followed each zoom"
