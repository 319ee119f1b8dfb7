#!/usr/bin/env bash
# The viewer on an X display (run under xvfb-run), as a person meets it and as a desktop ends it:
# - a file it cannot open beside one it can: one tab, and an alert with the error number and the
#   library's text (a screenshot shows it), one line on standard error; SIGTERM with the alert up
#   ends the program within 5 seconds with the failed file's status, 103;
# - the same file through File > Open: the alert, and the same one line on standard error;
# - an unsaved coordinate file with a rectangle whose properties dialog is up: SIGTERM ends the
#   program as Quit does, asking nothing, status 0;
# - SIGINT and SIGTERM at once: the second ends the program at once, status 104, and says so
#   last on standard error with the error line quorvexcl ends with.
# Usage: alert_signals_xvfb_test.sh QUORVEXVIEWER GOOD.pdf XREF-STREAM.pdf SCREENSHOT.png
set -euo pipefail
source "$(dirname "$0")/../../support/x_session.sh"
viewer=$(realpath "$1") good=$(realpath "$2") refused=$(realpath "$3") shot=$(realpath -m "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work"
unset QT_QPA_PLATFORM
mkdir -p "$(dirname "$shot")"
pid=""
fail() { echo "$1" >&2; cat "$work/stderr" >&2; [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true; exit 1; }
# Ends the program with a signal; its status in $status.
end_with() {
  kill "-$1" "$pid"
  ended_within "$pid" 50 || fail "$2: still running 5 s after SIG$1"
  status=0
  wait "$pid" || status=$?
  pid=""
}
start() {
  "$viewer" "$@" 2>"$work/stderr" & pid=$!
  main=$(wait_window '^quorvexviewer$') || fail "no viewer window"
}

# The alert over the window; the window has one tab, the good file's.
start "$good" "$refused"
alert=$(wait_new_window "$main") || fail "no alert for $refused"
wait_for drawn_and_still "$alert" "$work/alert.png" || fail "the alert is not drawn"
import -window root "$shot"
# The viewer's one line, nothing of the library's report beside it (the toolkit may add notes of
# its own).
why="quorvexviewer: \"$refused\": Error 103: Not implemented yet. (Cross-reference streams are not supported. qpdf writes a copy this program reads: qpdf --object-streams=disable $refused out.pdf)"
one_line() {
  [ "$(grep -c '^quorvexviewer: ' "$work/stderr")" -eq 1 ] && grep -qF "$why" "$work/stderr" &&
    [ "$(grep -c 'Cross-reference streams are not supported' "$work/stderr")" -eq 1 ] &&
    ! grep -q '^Error: ' "$work/stderr" ||
    fail "$1: standard error is not the one line that says why $refused did not open"
}
one_line "command line"
end_with TERM "the alert up"
[ "$status" -eq 103 ] || fail "SIGTERM with the alert up: status $status, not 103"

# File > Open (the File menu's first row) with the same file.
start "$good"
wait_for drawn_and_still "$main" "$work/main.png" || fail "the viewer window is not drawn"
before=$(windows)
xdotool mousemove 20 8 click 1
menu=$(wait_new_window "$before") || fail "the File menu did not open"
eval "$(xdotool getwindowgeometry --shell "$menu")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 6)) click 1
chooser=$(wait_window '^Open$') || fail "File > Open showed no chooser"
focus "$chooser" || fail "the chooser takes no focus"
xdotool type --delay 20 "$refused"
xdotool key Return
# The alert: a window beside the viewer's, once the chooser has gone.
alert_only() { window_besides "$main" >/dev/null && no_window_named '^Open$'; }
wait_for alert_only || fail "no alert for $refused through File > Open"
one_line "File > Open"
end_with TERM "the alert of File > Open up"
[ "$status" -eq 0 ] || fail "SIGTERM after File > Open: status $status, not 0"

# A rectangle not saved, its properties dialog up: the signal asks nothing.
start --run ZNKT:KQVA:New "$good"
wait_for drawn_and_still "$main" "$work/main.png" || fail "the viewer window is not drawn"
xdotool mousemove 200 300 mousedown 1 sleep 0.3 mousemove 275 375 sleep 0.2 mousemove 350 450 \
  sleep 0.3 mouseup 1
wait_window 'Rectangle Tool Properties$' >/dev/null || fail "no properties dialog after a drag"
end_with TERM "the properties dialog up"
[ "$status" -eq 0 ] || fail "SIGTERM with an unsaved rectangle: status $status, not 0"

# Two signals: both are pending when the program runs on, the second ends it at once.
start "$good"
kill -STOP "$pid"
kill -INT "$pid"
kill -TERM "$pid"
kill -CONT "$pid"
ended_within "$pid" 50 || fail "still running 5 s after two signals"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 104 ] || fail "two signals: status $status, not 104 (the second did not end it)"
[ "$(tail -n 1 "$work/stderr")" = "quorvexviewer: error 104: User pressed cancel." ] ||
  fail "two signals: the last line of standard error is not the error 104 line"
echo "the alert and one line say why, also through File > Open; SIGTERM ends the viewer cleanly (103, 0); a second signal at once (104)"
