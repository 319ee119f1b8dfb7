#!/usr/bin/env bash
# The built quorvexcl watching five folders (-w -k 1), fed as a person or a script would: files
# moved in whole, a file written slowly, names it must leave alone, a truncated PDF, a stop
# file, and a SIGTERM in the middle of an input. Every dropped file must end byte-identical in
# done or error; nothing may stay in busy.
# Usage: watched_folders.sh QUORVEXCL CORPUS_DIR MAKE_BIG_PDF
set -u
exe=$1
corpus=$2
make_big=$3
geo="$corpus/geotopo-117-pages-outlines.pdf"
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work/tmp"
# The program without a window, whatever display the tests run on.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$TMPDIR" "$work/stage"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# wait_for PATH SECONDS: true once PATH exists.
wait_for() {
  local tries=$(($2 * 10))
  while [ "$tries" -gt 0 ]; do
    [ -e "$1" ] && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# drop NAME SOURCE: puts a whole copy of SOURCE into the input folder at once, with an old
# modification time (as a file moved in from elsewhere has).
drop() {
  cp -p "$2" "$work/stage/$1"
  touch -d '1 minute ago' "$work/stage/$1"
  mv "$work/stage/$1" "$w/in/$1"
}

start() {
  w=$1
  mkdir -p "$w/in" "$w/out" "$w/busy" "$w/done" "$w/error"
  "$exe" -w -k 1 -i "$w/in" -o "$w/out" -b "$w/busy" -d "$w/done" -e "$w/error" \
    2>"$w/stderr" &
  pid=$!
}

finish() {
  wait "$pid"
  status=$?
  pid=
}

# --- a run ended by a stop file ---
start "$work/a"
drop report.pdf "$geo"
wait_for "$w/done/report.pdf" 60 || fail "report.pdf never reached done"
count=$(ls "$w/out/report" 2>/dev/null | grep -c '^report[0-9]*\.pdf$')
[ "$count" -eq 117 ] || fail "out/report holds $count fragments, expected 117"
for n in 1 117; do
  qpdf --check "$w/out/report/report$n.pdf" >/dev/null 2>&1 || fail "report$n.pdf fails qpdf --check"
done
drop report.pdf "$geo"
wait_for "$w/done/report_2.pdf" 60 || fail "the second report.pdf is not done/report_2.pdf"
head -c 20000 "$geo" >"$work/truncated.pdf"
drop truncated.pdf "$work/truncated.pdf"
wait_for "$w/error/truncated.pdf" 60 || fail "a truncated PDF did not go to error"
drop SCAN.PDF "$geo"
wait_for "$w/done/SCAN.PDF" 60 || fail "SCAN.PDF was not taken"
mkfifo "$w/in/pipe.pdf"
cp -p "$geo" "$work/stage/back"
mv "$work/stage/back" "$w/in/a\\b.pdf"
# Written slowly, in pieces: it must be taken only once whole, that is never while its last
# write is less than two seconds old. Before each piece the writer looks whether the file is
# still there; when it is gone early, what the program saw decides: taken within two seconds of
# a write is a fault; a writer that a loaded machine held up for longer wrote too slowly to test
# anything, and the file is written again under a new name.
size=$(stat -c %s "$geo")
piece=$((size / 6 + 1))
slow=
for attempt in 1 2 3 4 5; do
  name="slow$attempt.pdf"
  whole=1
  for i in 0 1 2 3 4 5; do
    if [ "$i" -gt 0 ]; then
      sleep 0.5
      if [ ! -e "$w/in/$name" ]; then
        # Read after the look: the file went at most this long after its last write.
        seen=$(date +%s%N)
        whole=0
        age=$(((seen - written) / 1000000))
        [ "$age" -ge 2000 ] || fail "$name was taken ${age} ms after a write, before it was whole"
        break
      fi
    fi
    dd if="$geo" bs="$piece" skip="$i" count=1 2>/dev/null >>"$w/in/$name"
    written=$(date -r "$w/in/$name" +%s%N 2>/dev/null || date +%s%N)
  done
  if [ "$whole" -eq 1 ]; then
    slow=$name
    break
  fi
  echo "note: $name was written too slowly (a loaded machine); written again" >&2
done
if [ -z "$slow" ]; then
  fail "no attempt wrote the slow file within two seconds per piece"
else
  wait_for "$w/done/$slow" 60 || fail "$slow never reached done"
  cmp -s "$geo" "$w/done/$slow" || fail "$slow was taken before it was whole"
fi
touch "$w/in/stop.die"
finish
[ ! -e "$w/in/stop.die" ] || fail "stop.die was not deleted"
[ -p "$w/in/pipe.pdf" ] || fail "the FIFO did not stay in the input folder"
[ -e "$w/in/a\\b.pdf" ] || fail "the name with a backslash did not stay in the input folder"
for f in report.pdf report_2.pdf SCAN.PDF ${slow:+"$slow"}; do
  cmp -s "$geo" "$w/done/$f" || fail "done/$f is not the dropped file"
done
cmp -s "$work/truncated.pdf" "$w/error/truncated.pdf" || fail "error/truncated.pdf changed"
[ -z "$(ls -A "$w/busy")" ] || fail "busy is not empty: $(ls -A "$w/busy")"
# The first error number decides the status, also when a stop file ended the run.
number=$(grep -o 'from source code' "$w/stderr" >/dev/null && sed -n 's/^quorvexcl: error \([0-9]*\):.*/\1/p' "$w/stderr")
[ -n "$number" ] || fail "no error number on standard error: $(head -c 400 "$w/stderr")"
if [ -n "$number" ]; then
  want=$((number % 256))
  [ "$want" -ne 0 ] || want=255
  [ "$status" -eq "$want" ] || fail "stop-file run ended with $status, expected $want (error $number)"
fi
# The last line names the input whose split failed first, where it was then.
tail -n 1 "$w/stderr" | grep -qF "(Input file: $w/busy/truncated.pdf)" ||
  fail "the last line does not name the failed input: $(tail -n 1 "$w/stderr")"
[ ! -e "$w/out/truncated" ] || fail "the failed input left its empty subfolder out/truncated"

# --- SIGTERM in the middle of an input ---
big="$work/stage/big.pdf"
/usr/bin/python3 "$make_big" "$big" 10 >/dev/null || fail "make-big-pdf failed"
touch -d '1 minute ago' "$big"
cp -p "$big" "$work/stage/big.keep"
start "$work/b"
mv "$big" "$w/in/big.pdf"
# Wait until fragments are being written, then stop the program.
tries=1200
while [ "$tries" -gt 0 ] && [ "$(ls "$w/out/big" 2>/dev/null | wc -l)" -lt 20 ]; do
  sleep 0.05
  tries=$((tries - 1))
done
kill -TERM "$pid"
finish
[ "$status" -eq 104 ] || fail "SIGTERM run ended with $status, expected 104"
[ "$(tail -n 1 "$w/stderr")" = "quorvexcl: error 104: User pressed cancel. (Input file: $w/busy/big.pdf)" ] ||
  fail "the last line after SIGTERM does not name the stopped input: $(tail -n 1 "$w/stderr")"
cmp -s "$work/stage/big.keep" "$w/error/big.pdf" || fail "the stopped input is not in error, whole"
[ -z "$(ls -A "$w/busy")" ] || fail "busy is not empty after SIGTERM"
written=$(ls "$w/out/big" | grep -c '^big[0-9]*\.pdf$')
[ "$written" -lt 1170 ] || fail "SIGTERM came after the end: the test did not stop a split"
others=$(ls -A "$w/out/big" | grep -vc '^big[0-9]*\.pdf$')
[ "$others" -eq 0 ] || fail "half-written files left in the output: $(ls -A "$w/out/big" | grep -v '^big[0-9]*\.pdf$')"
last=$(ls "$w/out/big" | sed 's/^big\([0-9]*\)\.pdf$/\1/' | sort -n | tail -1)
qpdf --check "$w/out/big/big$last.pdf" >/dev/null 2>&1 || fail "the last fragment big$last.pdf is not whole"

# --- a stop file while an input is in hand: that input is finished and filed first ---
start "$work/c"
cp -p "$work/stage/big.keep" "$work/stage/big.pdf"
mv "$work/stage/big.pdf" "$w/in/big.pdf"
wait_for "$w/busy/big.pdf" 60 || fail "big.pdf never reached busy"
touch "$w/in/stop.die"
finish
[ "$status" -eq 0 ] || fail "stop-file run with no error ended with $status"
cmp -s "$work/stage/big.keep" "$w/done/big.pdf" || fail "the input in hand was not finished into done"
written=$(ls "$w/out/big" | grep -c '^big[0-9]*\.pdf$')
[ "$written" -eq 1170 ] || fail "the input in hand gave $written fragments, expected 1170"

# --- done and error folders that are not there ---
# The done folder is made; a file where the error folder belongs keeps the failed input in busy,
# reported with the system's reason, where it is and where it was going.
w="$work/d"
mkdir -p "$w/in"
printf 'not a folder' >"$w/error"
"$exe" -w -k 1 -i "$w/in" -o "$w/out" -b "$w/busy" -d "$w/done" -e "$w/error" 2>"$w/stderr" &
pid=$!
drop bad.pdf "$work/truncated.pdf"
drop good.pdf "$geo"
wait_for "$w/done/good.pdf" 60 || fail "good.pdf did not reach the done folder made for it"
reported="source: $w/busy/bad.pdf (it stays in the busy folder)  dest: $w/error/bad.pdf"
tries=1200
while [ "$tries" -gt 0 ] && ! grep -qF "$reported" "$w/stderr"; do
  sleep 0.05
  tries=$((tries - 1))
done
touch "$w/in/stop.die"
finish
grep -qF "$reported" "$w/stderr" || fail "no report of the input left in busy: $(head -c 800 "$w/stderr")"
grep -qF "Error moving file to 'error' folder.  number = 20  Not a directory" "$w/stderr" ||
  fail "the failed move does not give the system's reason: $(head -c 800 "$w/stderr")"
! grep -qF "(419)" "$w/stderr" || fail "the failed move is reported as a name already taken"
cmp -s "$work/truncated.pdf" "$w/busy/bad.pdf" || fail "the input that could not be filed is not in busy, whole"
[ "$(cat "$w/error")" = "not a folder" ] || fail "the file in the error folder's place changed"

if [ "$failures" -ne 0 ]; then
  echo "$failures watched-folder checks failed" >&2
  exit 1
fi
echo "all watched-folder checks passed"
