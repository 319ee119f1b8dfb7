#!/usr/bin/env bash
# Runs the built quorvexcl where its outputs cannot be written whole: under a file-size limit
# (ulimit -f) and, where a small file system can be mounted (as root, or in a user namespace),
# on a full disk. Each run ends with 403 and a last line that names the output with the system's
# reason; the output cut short is gone (a text keeps its whole pages), no temporary file is left
# in the output folder, and the fragments finished before it stay whole.
# Usage: output_faults.sh QUORVEXCL CORPUS_DIR
set -u
exe=$1
corpus=$2
geo="$corpus/geotopo-117-pages-outlines.pdf"
. "$(dirname "$0")/script_setup.sh"

# check CONDITION REASON NAME ARGS...: runs the program in the current folder (its outputs go to
# out/, out.pdf or t.txt) under CONDITION ("limit": the file-size limit; "" none), then checks
# what is left. Its standard error goes to the work folder: on the full disk, what the run
# left there (fragments written side by side take turns at the last free blocks) may leave
# no room for it.
check() {
  local condition=$1 reason=$2 name=$3
  shift 3
  rm -rf out out.pdf t.txt
  if [ "$condition" = limit ]; then
    # 100 KiB: the first single pages fit, the whole range and the text do not.
    (ulimit -f 100 && exec "$exe" -h "" -i "$geo" "$@" >"$work/$name.stderr" 2>&1)
  else
    "$exe" -h "" -i "$geo" "$@" >"$work/$name.stderr" 2>&1
  fi
  local status=$?
  [ "$status" -eq 147 ] || fail "$name: status $status, expected 147 ($(tail -1 "$work/$name.stderr"))"
  local last named
  last=$(tail -1 "$work/$name.stderr")
  named=$(printf '%s\n' "$last" | sed -n 's/^quorvexcl: error 403: IO Error (output: \(.*\)): '"$reason"'$/\1/p')
  [ -n "$named" ] || fail "$name: last line '$last'"
  # In update mode a fragment whose update could not be saved is written again without its
  # jumps, which may fit once other fragments written beside it gave up their room; the run
  # says so.
  if [ -n "$named" ] && [ -e "$named" ] && [ "$named" != t.txt ] &&
     ! grep -qF "could not be updated: it was written without the jumps of its bookmarks and links into the split document: $named" "$work/$name.stderr"; then
    fail "$name: the output cut short is left: $named"
  fi
  if [ -d out ]; then
    [ -z "$(find out -name '.quorvex-*')" ] || fail "$name: left $(find out -name '.quorvex-*')"
    for f in out/*; do
      [ -e "$f" ] || continue
      qpdf --check "$f" >/dev/null 2>&1 || fail "$name: $f is not whole"
    done
  fi
}

# The cases of one condition, run in the current folder.
cases() {
  local condition=$1 reason=$2
  check "$condition" "$reason" "$condition single pages" -o out/ -k 1
  [ -n "$(ls out 2>/dev/null)" ] || fail "$condition single pages: the pages before are gone"
  check "$condition" "$reason" "$condition range" -o out.pdf -r 1-117
  [ ! -e out.pdf ] || fail "$condition range: out.pdf is left"
  check "$condition" "$reason" "$condition update" -o out/ -m 1-9 -ne
  check "$condition" "$reason" "$condition listing" -o t.txt -pr 1-117
  # A listing keeps its whole pages: it ends with a page's empty line.
  if [ -e t.txt ] && [ "$(tail -c 8 t.txt | od -An -tx1 | tr -d ' ')" != "0d000a000d000a00" ]; then
    fail "$condition listing: the text is cut mid-page"
  fi
}

mkdir -p "$work/limit" && cd "$work/limit" || exit 1
cases limit "File too large"

# A full disk: a 200 KiB file system of its own, where one can be mounted.
mkdir -p "$work/full"
full_disk() {
  mount -t tmpfs -o size=200k tmpfs "$work/full" || return 77
  cd "$work/full" || return 1
  cases full "No space left on device"
  cd "$work" && umount "$work/full"
  [ "$failures" -eq 0 ]
}
export -f full_disk cases check fail
export exe geo work failures
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  unshare -m bash -c full_disk
  result=$?
elif unshare -rm true 2>/dev/null; then
  unshare -rm bash -c full_disk
  result=$?
else
  result=77
fi
if [ "$result" -eq 77 ]; then
  echo "no small file system could be mounted: the full disk is not tried"
elif [ "$result" -ne 0 ]; then
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "all output faults passed"
