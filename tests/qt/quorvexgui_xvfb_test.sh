#!/usr/bin/env bash
# The windowed program as a user meets it, on an X display (run under xvfb-run): a profile for
# single pages of a 117-page PDF, a base name typed with xdotool, Alt+S, a screenshot of the
# screen, 117 fragments, Alt+X; the program ends with status 0 and stores the typed name.
# Usage: quorvexgui_xvfb_test.sh QUORVEXGUI SOURCE.pdf SCREENSHOT.png
set -euo pipefail
source "$(dirname "$0")/../support/x_session.sh"
exe=$1 source=$2 shot=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work"
unset QT_QPA_PLATFORM
mkdir -p "$QUORVEX_HOME/config" "$work/out"
printf '[UserSettings]\r\nSourcePDF=%s\r\nSplitMethod=Split PDF into Single Pages\r\nDestination=1\r\nDestinationFolder=%s\r\nLogging=1\r\n' \
  "$source" "$work/out" > "$QUORVEX_HOME/config/quorvexgui.INI"

"$exe" & pid=$!
fail() { echo "$1" >&2; kill "$pid" 2>/dev/null || true; exit 1; }
# The title is the last thing the dialog's set-up gives it: from then on the dialog is whole.
window=$(wait_window '^VORN PDF Quorvex ') || fail "no main window"
focus "$window" || fail "the main window takes no focus"
# From the method list (the first tab stop) to the base name: source, its "...", both
# destination radios, the destination and its "...".
xdotool key --delay 100 Tab Tab Tab Tab Tab Tab Tab
xdotool type --delay 50 'geo_'
xdotool key alt+s
# The split's end is the done line of the status log.
log="$QUORVEX_HOME/state/quorvexgui.txt"
wait_for grep -a -q '^done ' "$log" 2>/dev/null || fail "the split did not end"
import -window root "$shot"
count=$(find "$work/out" -name '*.pdf' | wc -l)
[ "$count" -eq 117 ] || fail "fragments: $count, not 117"
[ "$(find "$work/out" -name 'geo_*.pdf' | wc -l)" -eq 117 ] || fail "fragments not named geo_"
focus "$window" || fail "the main window takes no focus again"
xdotool key alt+x
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "exit status $status" >&2; exit 1; }
grep -q '^BaseFilename=geo_' "$QUORVEX_HOME/config/quorvexgui.INI" ||
  { echo "base name not stored" >&2; cat "$QUORVEX_HOME/config/quorvexgui.INI" >&2; exit 1; }
echo "117 fragments, status 0, base name stored"
