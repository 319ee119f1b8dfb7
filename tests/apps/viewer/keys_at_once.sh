#!/usr/bin/env bash
# Zoom keys and arrow keys typed faster than the window takes them: every arrow key scrolls in
# the layout of the zoom it follows, so the window ends as when the same keys are taken one by
# one (each drawn and laid out before the next). Each burst is run both ways (--keys-at-once
# queues every key before the first is taken) and the two windows must be the same, status bar,
# scroll bars and page alike; the same zoom keys without the arrow keys end elsewhere, so the
# arrow keys did scroll. The windows are kept in SHOTS-DIR (keys-at-once-*.png).
# Usage: keys_at_once.sh QUORVEXVIEWER SOURCE.pdf SHOTS-DIR
set -euo pipefail
viewer=$(realpath "$1") source=$(realpath "$2") shots=$(realpath -m "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work" QT_QPA_PLATFORM=offscreen
mkdir -p "$shots"
fail() { echo "$1" >&2; cat "$work/stderr" >&2 2>/dev/null || true; exit 1; }

# Each burst: its name, then COUNT KEY pairs, all sent to the page.
bursts=(
  "out-down-in-right 12 Ctrl+- 15 Down 5 Ctrl++ 9 Right 1 Ctrl+- 1 Ctrl++"
  "at-the-limit      30 Ctrl++ 40 Down 30 Right 3 Ctrl+- 1 Ctrl++"
  "in-and-back       4 Ctrl+- 20 Down 4 Ctrl++ 10 Right 2 Ctrl+0 6 Up"
)
for burst in "${bursts[@]}"; do
  read -r name rest <<<"$burst"
  set -- $rest
  keys=() zooms=()
  while [ $# -gt 0 ]; do
    for _ in $(seq "$1"); do
      keys+=(--key "page:$2")
      case $2 in Ctrl*) zooms+=(--key "page:$2") ;; esac
    done
    shift 2
  done
  shot="$shots/keys-at-once-$name"
  "$viewer" --zoom 1600 "${keys[@]}" --screenshot "$shot-one-by-one.png" "$source" \
      >"$work/one-by-one" 2>"$work/stderr" || fail "$name: one by one: status $?"
  "$viewer" --zoom 1600 "${keys[@]}" --keys-at-once --screenshot "$shot.png" "$source" \
      >"$work/at-once" 2>"$work/stderr" || fail "$name: at once: status $?"
  "$viewer" --zoom 1600 "${zooms[@]}" --screenshot "$work/zooms.png" "$source" \
      >/dev/null 2>"$work/stderr" || fail "$name: zoom keys alone: status $?"
  [ "$(tail -1 "$work/at-once")" = "$(tail -1 "$work/one-by-one")" ] ||
    fail "$name: the status bar says \"$(tail -1 "$work/at-once")\", one by one \"$(tail -1 "$work/one-by-one")\""
  [ "$(wc -l <"$work/at-once")" -eq 1 ] || fail "$name: at once, not one status line"
  cmp -s "$shot.png" "$shot-one-by-one.png" ||
    fail "$name: the keys at once end on another view than one by one (see $shot.png)"
  ! cmp -s "$shot-one-by-one.png" "$work/zooms.png" || fail "$name: the arrow keys did not scroll"
done
echo "keys typed at once end on the view the same keys end on one by one"
