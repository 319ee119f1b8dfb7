#!/usr/bin/env bash
# Several quorvexcl processes at once, as a batch script starts them: they share one status log,
# where every record of every process must arrive whole, and they share the per-user temporary
# root, where no run may leave its job folder behind.
# Usage: processes.sh QUORVEXCL CORPUS_DIR
set -u
exe=$1
corpus=$2
geo="$corpus/geotopo-117-pages-outlines.pdf"
outlines="$corpus/outlines-4-pages.pdf"
. "$(dirname "$0")/script_setup.sh"

# count FILE TEXT: lines of FILE that begin with TEXT.
count() {
  grep -c -- "^$2" "$1"
}

log="$work/shared.log"
printf 'older content\r\n' >"$log"
# Four splits of some length (two in update mode, holding their fragments in their job
# folders) and one that fails at once, all writing the same log.
runs=5
for n in 1 2 3 4; do
  mkdir -p "$work/out$n"
  update=()
  [ $((n % 2)) -eq 0 ] && update=(-ne)
  "$exe" -h "$log" -i "$geo" -o "$work/out$n/" -m 1-9 "${update[@]}" 2>"$work/err$n" &
done
"$exe" -h "$log" -i "$work/missing.pdf" -o "$work/out1/" -k 1 2>"$work/err5" &
wait

[ "$(head -c 13 "$log")" = "older content" ] || fail "the old content was written over"
[ "$(count "$log" 'VORN Quorvex status log')" -eq "$runs" ] || fail "$(count "$log" 'VORN Quorvex status log') log heads, expected $runs"
[ "$(grep -c -- $'^[0-9]*/[0-9]*/[0-9]* [0-9:]*\r$' "$log")" -eq "$runs" ] || fail "not $runs date lines"
[ "$(count "$log" 'start splitting by bookmarks:  ')" -eq 4 ] || fail "not 4 start lines"
[ "$(count "$log" 'done splitting by bookmarks:  ')" -eq 4 ] || fail "not 4 done lines"
[ "$(count "$log" 'start splitting into pages:  ')" -eq 0 ] || fail "a start line for the missing input"
[ "$(count "$log" 'done splitting into pages:  ')" -eq 1 ] || fail "no done line for the missing input"
[ "$(count "$log" 'Error: IO Error (403)  from source code')" -eq 1 ] || fail "the missing input's report is not whole"
# Nothing but those records: every line is one of them, or a part of the error report.
strays=$(grep -v -c -E $'^(older content|VORN Quorvex status log|[0-9]+/[0-9]+/[0-9]+ [0-9:]+|(start|done) splitting (by bookmarks|into pages):  [0-9/]+ [0-9:.]+|Error: IO Error \\(403\\)  from source code .*|.*missing\\.pdf.*|)\r?$' "$log")
[ "$strays" -eq 0 ] || fail "$strays broken lines in the shared log: $(head -c 2000 "$log")"
for n in 1 2 3 4; do
  [ "$(ls "$work/out$n" | wc -l)" -gt 1 ] || fail "run $n wrote no fragments"
  [ ! -s "$work/err$n" ] || fail "run $n: $(head -c 300 "$work/err$n")"
done

# A script's "prog &" starts the program with SIGINT ignored. A SIGINT as soon as its main has
# begun is taken as a later one is: it ends a watched folder (which would otherwise run for ever),
# and it stops a split with 104, every fragment written whole (should the kill come too late for
# that on a busy machine, the split must have ended cleanly with every page).
# blocks_end_signals PID: the program (not the shell before its exec) blocks SIGINT and SIGTERM,
# the first thing its main does. Shell built-ins only, so that the kill follows closely.
blocks_end_signals() {
  local key value name= mask=
  { while read -r key value; do
      case $key in Name:) name=$value ;; SigBlk:) mask=$value ;; esac
    done <"/proc/$1/status"; } 2>/dev/null || return 1
  [ "$name" = "${exe##*/}" ] && [ -n "$mask" ] && [ $((0x$mask & 0x4002)) -eq $((0x4002)) ]
}
# early_sigint ARGS...: runs the program so, with one early SIGINT; its status in $status.
early_sigint() {
  (trap '' INT; exec "$exe" "$@" 2>"$work/early.err") &
  local pid=$!
  for _ in $(seq 20000); do blocks_end_signals "$pid" && break; done
  kill -INT "$pid" 2>/dev/null
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "early SIGINT was lost: $* still runs"
    kill -9 "$pid"
  fi
  wait "$pid"
  status=$?
}
mkdir -p "$work"/early/{in,out,busy,done,error}
early_sigint -h "$work/early.log" -w -k 1 -i "$work/early/in" -o "$work/early/out" \
  -b "$work/early/busy" -d "$work/early/done" -e "$work/early/error"
[ "$status" -eq 0 ] || fail "early SIGINT to a watched folder: status $status"
early_sigint -h "$work/early.log" -i "$geo" -o "$work/early/out/" -k 1 -ne
fragments=$(ls "$work/early/out" | wc -l)
if [ "$status" -ne 104 ] && { [ "$status" -ne 0 ] || [ "$fragments" -ne 117 ]; }; then
  fail "early SIGINT to a split: status $status with $fragments fragments: $(head -c 300 "$work/early.err")"
fi
for f in "$work"/early/out/*; do
  [ -e "$f" ] || continue
  [[ ${f##*/} =~ ^geotopo-117-pages-outlines_[0-9]+\.pdf$ ]] || fail "early SIGINT: stray file $f"
  qpdf --check "$f" >/dev/null 2>&1 || fail "early SIGINT: $f is not whole"
done

# Every run removed its own job folder, update-mode ones too.
root="$TMPDIR/VORN PDF Quorvex-$(id -u)"
[ -d "$root" ] || fail "no temporary root at $root"
[ -z "$(ls -A "$root" 2>/dev/null)" ] || fail "job folders left: $(ls "$root" | head)"

# A run that ended without cleaning up (a kill) leaves its job folder, empty or
# holding update-mode fragments; the next run removes it with them, but keeps a folder that holds
# anything else (a fragment a report named) and the folder of a live process.
mkdir -p "$work/w/in"
"$exe" -w -k 1 -i "$work/w/in" -o "$work/w/out" -b "$work/w/busy" -d "$work/w/done" \
  -e "$work/w/error" 2>/dev/null &
watcher=$!
tries=1200
while [ "$tries" -gt 0 ] && ! compgen -G "$root/$watcher-*" >/dev/null; do
  sleep 0.05
  tries=$((tries - 1))
done
kill -KILL "$watcher"
wait "$watcher" 2>/dev/null
killed=$(compgen -G "$root/$watcher-*")
[ -n "$killed" ] || fail "the killed watched folder left no job folder named after its process"
mkdir "$root/$watcher-0badf00e" "$root/$$-0badf00f" "$root/$watcher-0badf00d" \
  "$root/$watcher-0badf00c"
printf 'the only copy' >"$root/$watcher-0badf00e/held.pdf"
printf 'held' >"$root/$watcher-0badf00d/0-a.pdf"
printf 'held' >"$root/$watcher-0badf00d/1-b.pdf"
printf 'kept' >"$root/$watcher-0badf00c/kept-0-c.pdf"
for i in 1 2 3; do
  "$exe" -h "$work/more.log" -i "$outlines" -o "$work/out1/" -k 1 -ne || fail "short run $i failed"
done
[ -z "$killed" ] || [ ! -e "$killed" ] || fail "the killed run's empty job folder was not removed"
[ ! -e "$root/$watcher-0badf00d" ] || fail "the killed run's held fragments were not removed"
[ "$(cat "$root/$watcher-0badf00e/held.pdf" 2>/dev/null)" = "the only copy" ] ||
  fail "a job folder holding a file was touched"
[ "$(cat "$root/$watcher-0badf00c/kept-0-c.pdf" 2>/dev/null)" = "kept" ] ||
  fail "a kept fragment was removed"
[ -d "$root/$$-0badf00f" ] || fail "the job folder of a live process was removed"
rm -rf "$root/$watcher-0badf00e" "$root/$$-0badf00f" "$root/$watcher-0badf00c"
[ -z "$(ls -A "$root" 2>/dev/null)" ] || fail "job folders left after short runs: $(ls "$root" | head)"

if [ "$failures" -ne 0 ]; then
  echo "$failures checks of processes at once failed" >&2
  exit 1
fi
echo "all checks of processes at once passed"
