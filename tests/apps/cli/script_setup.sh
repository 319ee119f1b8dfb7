# Sourced by the scripts that run the built quorvexcl: a private work folder (removed at exit)
# with its own QUORVEX_HOME and TMPDIR, no display, and the failure counter with fail().
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work/tmp"
# The program without a window, whatever display the tests run on.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$TMPDIR"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
