# Helpers of the window tests that drive a program on an X display with xdotool (sourced).
#
# A test waits for the state it needs next (a window, its focus, a menu, a file), never for a
# fixed time: a loaded machine can hold a program up for longer than any pause. The conditions are
# checked every 50 ms; a wait fails only after X_WAIT_SECONDS, long enough for any machine.
: "${X_WAIT_SECONDS:=60}"

# Runs "$@" every 50 ms until it succeeds, for up to X_WAIT_SECONDS of the clock (a check may
# itself take a while on a loaded machine); 0 when it did. What the
# successful run prints is the answer.
wait_for() {
  local end=$((SECONDS + X_WAIT_SECONDS))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.05
  done
}

# The first visible window whose name matches $1; 1 when there is none.
window_named() {
  local found
  found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
  [ -n "$found" ] && echo "$found"
}
no_window_named() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# The first visible window whose name matches $1, waited for.
wait_window() { wait_for window_named "$1"; }
# Until no visible window's name matches $1.
wait_gone() { wait_for no_window_named "$1"; }

# The visible windows' ids, sorted.
windows() { xdotool search --onlyvisible --name '' 2>/dev/null | sort; }

# The first visible window that is not in the list $1 (of `windows`); 1 when there is none.
window_besides() {
  local found
  found=$(comm -13 <(echo "$1") <(windows) | head -1)
  [ -n "$found" ] && echo "$found"
}
# A window shown after the list $1 was taken (a menu, a fly-out, a message box), waited for.
wait_new_window() { wait_for window_besides "$1"; }
# Until the visible windows are again the list $1 (a menu or a box closed).
windows_are() { [ "$(windows)" = "$1" ]; }
wait_windows() { wait_for windows_are "$1"; }

# Until the window $1 is no longer shown (a menu closed by a click on one of its rows).
window_hidden() { ! grep -qx "$1" <<<"$(windows)"; }
wait_hidden() { wait_for window_hidden "$1"; }

# Presses the keys $@ and answers the window they open (a menu, or the next menu after Right).
key_opening() {
  local before
  before=$(windows)
  xdotool key "$@"
  wait_new_window "$before"
}

# Without a window manager the keyboard focus is set by hand, and checked: on a loaded machine
# the window may take a while to take it.
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
take_focus() {
  has_focus "$1" && return 0
  xdotool windowfocus "$1" 2>/dev/null || true
  has_focus "$1"
}
focus() { wait_for take_focus "$1"; }

# Until the file $1 exists and is not empty.
wait_file() { wait_for test -s "$1"; }
# Until the folder $1 holds at least $2 PDF files (anywhere below it).
pdf_count_reaches() { [ "$(find "$1" -name '*.pdf' | wc -l)" -ge "$2" ]; }
wait_pdfs() { wait_for pdf_count_reaches "$1" "$2"; }

# Until process $1 has ended; 0 when it did.
process_ended() { ! kill -0 "$1" 2>/dev/null; }
# Waits up to $2 tenths of a second for process $1 to end; 0 when it did. For a program that must
# end within a given time of a request (a signal, Exit).
ended_within() {
  local tries=$(($2 * 2))
  until process_ended "$1"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

# The window $1 drawn and still: its picture, kept in $2, has more than two colours (more than an
# empty background) and is the picture of the previous call but for a text caret's blink (a few
# dozen pixels). For `wait_for`.
drawn_and_still() {
  local last="$2.last" changed
  import -window "$1" "$2" 2>/dev/null || return 1
  if [ "$(convert "$2" -format %k info: 2>/dev/null || echo 0)" -le 2 ]; then
    rm -f "$last"
    return 1
  fi
  changed=$(compare -metric AE "$last" "$2" null: 2>&1 || true)
  if [ -f "$last" ] && [[ "$changed" =~ ^[0-9]+$ ]] && [ "$changed" -le 64 ]; then
    rm -f "$last"
    return 0
  fi
  cp "$2" "$last"
  return 1
}

# The window $1 as the picture $2 shows it, or not (looks_other_than): its picture now is kept in
# $3. For `wait_for`.
looks_as() {
  import -window "$1" "$3" 2>/dev/null || return 1
  [ "$(compare -metric AE "$2" "$3" null: 2>&1)" = 0 ]
}
looks_other_than() {
  import -window "$1" "$3" 2>/dev/null || return 1
  [ "$(compare -metric AE "$2" "$3" null: 2>&1)" != 0 ]
}
