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

# Every run removed its own job folder, update-mode ones too.
root="$TMPDIR/VORN PDF Quorvex-$(id -u)"
[ -d "$root" ] || fail "no temporary root at $root"
[ -z "$(ls -A "$root" 2>/dev/null)" ] || fail "job folders left: $(ls "$root" | head)"

# A run that ended without cleaning up (a second Ctrl+C, a kill) leaves its empty job folder; the
# next run removes it, but keeps a folder that holds something and the folder of a live process.
mkdir -p "$work/w/in"
"$exe" -w -k 1 -i "$work/w/in" -o "$work/w/out" -b "$work/w/busy" -d "$work/w/done" \
  -e "$work/w/error" 2>/dev/null &
watcher=$!
tries=100
while [ "$tries" -gt 0 ] && ! compgen -G "$root/$watcher-*" >/dev/null; do
  sleep 0.1
  tries=$((tries - 1))
done
kill -KILL "$watcher"
wait "$watcher" 2>/dev/null
killed=$(compgen -G "$root/$watcher-*")
[ -n "$killed" ] || fail "the killed watched folder left no job folder named after its process"
mkdir "$root/$watcher-0badf00e" "$root/$$-0badf00f"
printf 'the only copy' >"$root/$watcher-0badf00e/held.pdf"
for i in 1 2 3; do
  "$exe" -h "$work/more.log" -i "$outlines" -o "$work/out1/" -k 1 -ne || fail "short run $i failed"
done
[ -z "$killed" ] || [ ! -e "$killed" ] || fail "the killed run's empty job folder was not removed"
[ "$(cat "$root/$watcher-0badf00e/held.pdf" 2>/dev/null)" = "the only copy" ] ||
  fail "a job folder holding a file was touched"
[ -d "$root/$$-0badf00f" ] || fail "the job folder of a live process was removed"
rm -rf "$root/$watcher-0badf00e" "$root/$$-0badf00f"
[ -z "$(ls -A "$root" 2>/dev/null)" ] || fail "job folders left after short runs: $(ls "$root" | head)"

if [ "$failures" -ne 0 ]; then
  echo "$failures checks of processes at once failed" >&2
  exit 1
fi
echo "all checks of processes at once passed"
