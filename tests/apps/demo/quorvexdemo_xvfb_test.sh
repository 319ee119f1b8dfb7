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
stop() { echo "$1" >&2; kill "$pid"; exit 1; }
window=$(wait_window '^Automation Controller Demo$') || stop "no demo window"
focus "$window" || stop "the form takes no focus"
wait_for drawn_and_still "$window" "$work/form.png" || stop "the form is not drawn"
import -window root "$before"
xdotool key Return
# The form changes (the version text), and is then still.
wait_for looks_other_than "$window" "$work/form.png" "$work/form-after.png" ||
  stop "nothing changed after Run..."
wait_for drawn_and_still "$window" "$work/form-after.png" || stop "the form is not drawn again"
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
alone=$(windows)
xdotool key Return
wait_new_window "$alone" >/dev/null || { echo "no message box after Run..." >&2; kill "$pid"; exit 1; }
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
