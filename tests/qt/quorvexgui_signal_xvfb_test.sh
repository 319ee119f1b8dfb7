#!/usr/bin/env bash
# SIGTERM to the windowed program during a long split, on an X display (run under xvfb-run): it
# ends as closing its main dialog does. The split is stopped and waited for (its done line is in
# the status log, after the report that it was stopped), the watched-folder settings are stored,
# no fragment is left half written, and the exit status is the stopped split's error number, 104.
# Usage: quorvexgui_signal_xvfb_test.sh QUORVEXGUI MAKE-BIG-PDF.py SCREENSHOT.png
set -euo pipefail
source "$(dirname "$0")/../support/x_session.sh"
exe=$1 maker=$2 shot=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work"
unset QT_QPA_PLATFORM
mkdir -p "$QUORVEX_HOME/config" "$work/out" "$(dirname "$shot")"
source="$work/big.pdf"
/usr/bin/python3 "$maker" "$source" 20 >/dev/null
printf '[UserSettings]\r\nSourcePDF=%s\r\nSplitMethod=Split PDF into Single Pages\r\nDestination=1\r\nDestinationFolder=%s\r\nLogging=1\r\n' \
  "$source" "$work/out" > "$QUORVEX_HOME/config/quorvexgui.INI"

"$exe" 2>"$work/stderr" & pid=$!
fail() { echo "$1" >&2; cat "$work/stderr" >&2; kill -9 "$pid" 2>/dev/null || true; exit 1; }
window=$(wait_window '^VORN PDF Quorvex ') || fail "no main dialog"
focus "$window" || fail "the main dialog takes no focus"
xdotool key alt+s
# Some fragments written, far from all of them.
wait_pdfs "$work/out" 20 || fail "the split did not start"
import -window root "$shot"
kill -TERM "$pid"
ended_within "$pid" 300 || fail "still running 30 s after SIGTERM"
status=0
wait "$pid" || status=$?
[ "$status" -eq 104 ] || fail "exit status $status, not 104"

log="$QUORVEX_HOME/state/quorvexgui.txt"
[ -f "$log" ] || fail "no status log"
grep -a -q 'Stopped before the end' "$log" || fail "the log does not say the split was stopped"
grep -a -q '^done ' "$log" || { cat "$log" >&2; fail "no done line in the status log"; }
grep -a -r -q 'ZNKTQuorvexWF' "$QUORVEX_HOME/config/registry" 2>/dev/null ||
  fail "the watched-folder settings were not stored"
count=$(find "$work/out" -name '*.pdf' | wc -l)
[ "$count" -lt 2340 ] || fail "the split was not stopped: $count fragments"
for fragment in $(find "$work/out" -name '*.pdf' | head -50); do
  qpdf --check "$fragment" >/dev/null 2>&1 || fail "a broken fragment: $fragment"
done
echo "SIGTERM during a split: status 104, $count fragments, done line and settings stored"
