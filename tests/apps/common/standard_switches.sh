#!/usr/bin/env bash
# Every program answers --help (and -help, -? and /?) and --version without a display: the usage
# or one version line on standard output, nothing on standard error, status 0, nothing made. The
# guide a usage names exists when the build made the guides.
# Usage: standard_switches.sh GUIDES(0/1) PROGRAM...
set -u
guides=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# ask PROGRAM ARGUMENT: runs it without a display in an empty folder; sets status.
ask() {
  rm -rf "$work/run" && mkdir "$work/run"
  (cd "$work/run" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
     timeout 30 "$1" "$2" >"$work/stdout" 2>"$work/stderr")
  status=$?
  [ -z "$(ls -A "$work/run")" ] || fail "$(basename "$1") $2: made $(ls -A "$work/run")"
  [ ! -s "$work/stderr" ] || fail "$(basename "$1") $2: standard error: $(head -c 300 "$work/stderr")"
}

for program in "$@"; do
  name=$(basename "$program")
  for spelling in --help -help '-?' '/?'; do
    ask "$program" "$spelling"
    [ "$status" -eq 0 ] || fail "$name $spelling: status $status"
    head -1 "$work/stdout" | grep -q "^Usage: $name\\b" ||
      fail "$name $spelling: no usage: $(head -c 200 "$work/stdout")"
    grep -q -- '--version' "$work/stdout" || fail "$name $spelling: --version not named"
  done
  guide=$(sed -n "s/^\\(The assistant's user guide\\|User guide\\): //p" "$work/stdout")
  if [ -z "$guide" ]; then
    fail "$name --help names no guide"
  elif [ "$guides" = 1 ] && [ ! -f "$guide" ]; then
    fail "$name --help names a guide that is not there: $guide"
  fi
  ask "$program" --version
  [ "$status" -eq 0 ] || fail "$name --version: status $status"
  grep -qxE "$name \\(VORN PDF Quorvex\\) [0-9]+\\.[0-9]+(\\.[0-9]+)?" "$work/stdout" &&
    [ "$(wc -l <"$work/stdout")" -eq 1 ] || fail "$name --version: '$(head -c 200 "$work/stdout")'"
  echo "ok: $name: $(cat "$work/stdout")"
done
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
