#!/usr/bin/env bash
# Signals that come faster than a program can act on them, as an impatient person's Ctrl+C does:
# the viewer and the demo end at once on the second, with status 104 and, as their last line on
# standard error, the error line that quorvexcl ends with ("<program>: error 104: ..."). (The
# windowed program's third signal takes the path quorvexcl's does, tested in-process: a third
# signal of the same kind sent while the first is pending would be one signal.) On the X display
# the test runs on (xvfb-run), else offscreen.
# Usage: quick_signals.sh QUORVEXVIEWER QUORVEXDEMO FILE.pdf
set -euo pipefail
viewer=$1 demo=$2 pdf=$3
work=$(mktemp -d)
pid=""
trap '[ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
if [ -n "${DISPLAY:-}" ]; then unset QT_QPA_PLATFORM; else export QT_QPA_PLATFORM=offscreen; fi
failures=0
fail() { echo "FAIL: $1" >&2; cat "$work/stderr" >&2; failures=$((failures + 1)); }

# Until the program's signal watch runs: the first thread it makes (both signals are blocked in
# main before it, so a signal sent from then on is taken alike).
watching() {
  local tries=100
  while [ "$tries" -gt 0 ]; do
    [ "$(ls "/proc/$pid/task" 2>/dev/null | wc -l)" -ge 2 ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
    tries=$((tries - 1))
  done
  return 1
}

# quick NAME PROGRAM [ARGS...]: SIGINT and SIGTERM, both pending when the program runs on.
quick() {
  local name=$1
  shift
  "$@" 2>"$work/stderr" &
  pid=$!
  watching || { fail "$name: no signal watch"; kill -9 "$pid"; wait "$pid" || true; pid=""; return; }
  kill -STOP "$pid"
  kill -INT "$pid"
  kill -TERM "$pid"
  kill -CONT "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 104 ] || fail "$name: status $status, not 104"
  local want="$name: error 104: User pressed cancel."
  [ "$(tail -n 1 "$work/stderr")" = "$want" ] ||
    fail "$name: the last line of standard error is not \"$want\""
}

quick quorvexviewer "$viewer" "$pdf"
quick quorvexdemo "$demo"
[ "$failures" -eq 0 ] || exit 1
echo "the viewer and the demo end at once on a second signal with the error 104 line"
