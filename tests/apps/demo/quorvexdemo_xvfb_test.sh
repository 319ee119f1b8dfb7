#!/usr/bin/env bash
# The demo as a user meets it, on an X display (run under xvfb-run): the server registered with
# quorvex-register, the form shown, a screenshot, Enter (the default button "Run..."), a second
# screenshot, Escape; the program ends with status 0.
# Usage: quorvexdemo_xvfb_test.sh QUORVEXDEMO QUORVEX-REGISTER SERVER.so BEFORE.png AFTER.png
set -euo pipefail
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
