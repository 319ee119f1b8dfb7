# Helpers of the window tests that drive a program on an X display with xdotool (sourced).

# The first visible window whose name matches $1, waited for up to 30 seconds.
wait_window() {
  local found=""
  for _ in $(seq 300); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}

# Without a window manager the keyboard focus is set by hand, and checked: on a loaded machine
# the window may take a while to take it.
focus() {
  for _ in $(seq 50); do
    xdotool windowfocus "$1" 2>/dev/null || true
    sleep 0.2
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
  done
  return 1
}

# The visible windows' ids, sorted.
windows() { xdotool search --onlyvisible --name '' 2>/dev/null | sort; }

# Waits up to $2 tenths of a second for process $1 to end; 0 when it did.
ended_within() {
  for _ in $(seq "$2"); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  ! kill -0 "$1" 2>/dev/null
}
