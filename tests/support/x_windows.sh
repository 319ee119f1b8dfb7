# Shell helpers for tests that drive windows on an X display with xdotool (source this file).
# Without a window manager nothing raises or focuses a window, so the tests do it by hand.

# Prints the first visible window whose name matches the pattern, waited for up to 30 s.
wait_window() {
  local found=""
  for _ in $(seq 300); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}

# Gives the window the keyboard focus and checks that it took it: on a loaded machine the
# window may take a while.
focus() {
  for _ in $(seq 50); do
    xdotool windowfocus "$1" 2>/dev/null || true
    sleep 0.2
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
  done
  return 1
}
