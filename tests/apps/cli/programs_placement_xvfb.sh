#!/usr/bin/env bash
# The programs' windows on a small screen (run under xvfb-run with an 800x600 screen): every
# visible window inside the screen, quorvexcl's two watcher windows at their places in the
# cascade (55,70 and 85,110), its about box, and quorvexgui's main dialog, about box and
# options. A shot of the screen is kept for each.
# Usage: programs_placement_xvfb.sh QUORVEXCL QUORVEXGUI SHOTS-DIR
set -euo pipefail
cl=$1 gui=$2 shots=$3
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work"
unset QT_QPA_PLATFORM
mkdir -p "$shots"
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

source "$(dirname "$0")/../../support/x_session.sh"
# Every visible named window inside the screen; the whole screen kept as NAME.png.
check_screen() {
  import -window root "$shots/$1.png"
  local w name x y width height
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$w")
    eval "$(xdotool getwindowgeometry --shell "$w")"
    x=$X y=$Y width=$WIDTH height=$HEIGHT
    if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + width)) -gt "$screen_w" ] ||
       [ $((y + height)) -gt "$screen_h" ]; then
      fail "$1: \"$name\" at $x,$y ${width}x$height on a ${screen_w}x$screen_h screen"
    fi
  done
}
position_of() {
  local w
  for w in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    echo "$X,$Y"
  done | sort -t, -n -k1
}
end_program() {
  kill "$pid" 2>/dev/null || true
  wait_for process_ended "$pid" || true
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}

# quorvexcl with two watched folders: its window and the two watcher windows in the cascade.
printf 'x\n' > "$work/rules.crd"
args=()
for n in 1 2; do
  mkdir -p "$work/$n"/{in,out,busy,done,error}
  args+=(-wc "$work/rules.crd" "$work/$n/in/" "$work/$n/out/" "$work/$n/busy/" "$work/$n/done/"
         "$work/$n/error/")
done
"$cl" "${args[@]}" 2>"$work/stderr" & pid=$!
wait_window '^VORN Quorvex$' >/dev/null || fail "quorvexcl: no window"
watchers_at() { [ "$(position_of '^Watched Folder$' | tr '\n' ' ')" = "$1" ]; }
wait_for watchers_at "55,70 85,110 " ||
  fail "quorvexcl: watcher windows at $(position_of '^Watched Folder$' | tr '\n' ' ')"
check_screen quorvexcl-watchers
window=$(xdotool search --onlyvisible --name '^VORN Quorvex$' | head -1)
focus "$window" || fail "quorvexcl: its window takes no focus"
xdotool key alt+question
wait_window '^About VORN' >/dev/null || fail "quorvexcl: no about box"
check_screen quorvexcl-about
end_program

# quorvexgui: its main dialog, the about box and the options.
"$gui" 2>"$work/stderr" & pid=$!
wait_window '^VORN' >/dev/null || fail "quorvexgui: no main dialog"
main=$(xdotool search --onlyvisible --name '^VORN' | head -1)
check_screen quorvexgui-main
focus "$main" || fail "quorvexgui: the main dialog takes no focus"
xdotool key alt+a
wait_window '^About VORN' >/dev/null || fail "quorvexgui: no about box"
check_screen quorvexgui-about
xdotool key Escape
wait_gone '^About VORN' || fail "quorvexgui: Escape left the about box open"
focus "$main" || fail "quorvexgui: the main dialog takes no focus again"
xdotool key alt+o
wait_window '^Options' >/dev/null || fail "quorvexgui: no options"
check_screen quorvexgui-options
end_program

[ "$failures" -eq 0 ] || exit 1
echo "every window inside the ${screen_w}x$screen_h screen; shots in $shots"
