#!/usr/bin/env bash
# The demo as a user meets it, on an X display (run under xvfb-run): the server registered with
# quorvex-register, the form shown, a screenshot, Enter (the default button "Run..."), a second
# screenshot, Escape; the program ends with status 0. Then, as a desktop ends it: SIGTERM with
# the message box "Could not start VORNQuorvex." up closes both as their close boxes do (status
# 0), and of SIGINT and SIGTERM at once the second ends the program at once (status 104).
# Usage: quorvexdemo_xvfb_test.sh QUORVEXDEMO QUORVEX-REGISTER SERVER.so BEFORE.png AFTER.png
set -euo pipefail
source "$(dirname "$0")/../../support/x_session.sh"
exe=$1 register=$2 server=$3 before=$4 after=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work"
unset QT_QPA_PLATFORM
mkdir -p "$(dirname "$before")" "$(dirname "$after")"
"$register" "$server" >/dev/null

"$exe" & pid=$!
window=""
for _ in $(seq 200); do
  window=$(xdotool search --name '^Automation Controller Demo$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no demo window" >&2; kill "$pid"; exit 1; }
sleep 0.5
xdotool windowfocus "$window"
sleep 0.3
import -window root "$before"
xdotool key Return
sleep 1
import -window root "$after"
xdotool key Escape
status=0
wait "$pid" || status=$?
"$register" -u "$server" >/dev/null
[ "$status" -eq 0 ] || { echo "quorvexdemo ended with $status" >&2; exit 1; }
# The screenshot after the click differs from the one before: the version text appeared.
if cmp -s "$before" "$after"; then echo "nothing changed after Run..." >&2; exit 1; fi

# The server is no longer registered: "Run..." shows its message box, and SIGTERM ends it all.
"$exe" & pid=$!
window=$(wait_window '^Automation Controller Demo$') || { echo "no demo window" >&2; kill "$pid"; exit 1; }
focus "$window" || { echo "the form takes no focus" >&2; kill "$pid"; exit 1; }
xdotool key Return
for _ in $(seq 100); do
  [ "$(windows | wc -l)" -gt 1 ] && break
  sleep 0.1
done
[ "$(windows | wc -l)" -gt 1 ] || { echo "no message box after Run..." >&2; kill "$pid"; exit 1; }
kill -TERM "$pid"
ended_within "$pid" 50 || { echo "still running 5 s after SIGTERM" >&2; kill -9 "$pid"; exit 1; }
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "SIGTERM with the message box up: status $status, not 0" >&2; exit 1; }

# Two signals pending when the program runs on: the second ends it at once.
"$exe" & pid=$!
wait_window '^Automation Controller Demo$' >/dev/null || { echo "no demo window" >&2; kill "$pid"; exit 1; }
kill -STOP "$pid"
kill -INT "$pid"
kill -TERM "$pid"
kill -CONT "$pid"
ended_within "$pid" 50 || { echo "still running 5 s after two signals" >&2; kill -9 "$pid"; exit 1; }
status=0
wait "$pid" || status=$?
[ "$status" -eq 104 ] || { echo "two signals: status $status, not 104" >&2; exit 1; }
