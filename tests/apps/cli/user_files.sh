#!/usr/bin/env bash
# Runs the built quorvexcl on files a user names that are not plain files: text outputs that are
# links, FIFOs, devices (nodes of the test's own) or standard output stay what they are; inputs,
# control and coordinate files that cannot seek (pipes, FIFOs) are read whole, and a FIFO nobody
# writes never keeps a stop from ending the program; every failure's last line names the file
# and its role; a text cut by a failure keeps only whole records.
# Usage: user_files.sh QUORVEXCL FIXTURES_DIR
set -u
exe=$1
fixtures=$2
book="$fixtures/running-header-book.pdf"
. "$(dirname "$0")/script_setup.sh"
cd "$work" || exit 1
cp "$book" in.pdf
utf16() { iconv -f UTF-16LE -t UTF-8 "$1"; }

# -- Text outputs that are not plain files (links, FIFOs, devices, standard output).
printf 'old' >notes.txt
ln -s notes.txt link.txt
"$exe" -h "" -i in.pdf -o link.txt -pr 1-2 2>err.txt || fail "link: status $? ($(tail -1 err.txt))"
[ -L link.txt ] || fail "link: link.txt is no longer a link"
utf16 notes.txt | grep -q '^Page 2' || fail "link: notes.txt lacks the text"

mkfifo out.fifo
(utf16 out.fifo >from-fifo.txt) &
reader=$!
"$exe" -h "" -i in.pdf -o out.fifo -pr 1-1 2>err.txt || fail "fifo: status $? ($(tail -1 err.txt))"
wait "$reader"
[ -p out.fifo ] || fail "fifo: out.fifo is no longer a FIFO"
grep -q '^Page 1' from-fifo.txt || fail "fifo: the reader did not get the text"

# The program's own standard output by name. /dev/fd/1 takes the path /dev/stdout takes (a link
# to the descriptor), but a program that renamed over it could never replace a node of /dev.
"$exe" -h "" -i in.pdf -o /dev/fd/1 -ex 2>err.txt | cat >stdout.txt
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || fail "stdout: status $status ($(tail -1 err.txt))"
utf16 stdout.txt | grep -q 'Notes on Coastal Birds' || fail "stdout: the text is not on standard output"

if mknod full c 1 7 2>/dev/null; then
  "$exe" -h "" -i in.pdf -o full -pr 1-2 2>err.txt
  status=$?
  [ "$status" -eq 147 ] || fail "device: status $status"
  [ "$(tail -1 err.txt)" = "quorvexcl: error 403: IO Error (output: full): No space left on device" ] ||
    fail "device: last line '$(tail -1 err.txt)'"
  [ -c full ] || fail "device: full is no longer a character device"
  # A status log that opens but cannot be written is named with its reason; nothing is made.
  "$exe" -h full -i in.pdf -o pages/ -k 1 2>err.txt
  status=$?
  [ "$status" -eq 147 ] || fail "status log: status $status"
  [ "$(tail -1 err.txt)" = "quorvexcl: error 403: IO Error (status log: full): No space left on device" ] ||
    fail "status log: last line '$(tail -1 err.txt)'"
  [ ! -e pages ] || fail "status log: the split ran without its log"
else
  echo "no device node can be made here: the device cases are not tried"
fi

# -- Inputs, control files and coordinate files that cannot seek.
"$exe" -h "" -i <(cat in.pdf) -o piped/ -k 1 2>err.txt || fail "piped input: status $? ($(tail -1 err.txt))"
[ "$(ls piped | wc -l)" -eq 8 ] || fail "piped input: $(ls piped | wc -l) pages"
printf '1-2\tone.pdf\n3\ttwo.pdf\n' | "$exe" -h "" -i in.pdf -c /dev/stdin -o listed/ 2>err.txt ||
  fail "control file on standard input: status $? ($(tail -1 err.txt))"
[ -f listed/one.pdf ] && [ -f listed/two.pdf ] || fail "control file on standard input: $(ls listed)"
"$exe" -h "" -i in.pdf -x <(printf 'splitontextchange 40 570 300 540\r\n') -o ruled/ 2>err.txt ||
  fail "piped coordinate file: status $? ($(tail -1 err.txt))"
[ "$(ls ruled | wc -l)" -ge 2 ] || fail "piped coordinate file: $(ls ruled)"

# A FIFO that nobody writes: the run waits for a writer, and one stop ends it at once.
mkfifo in.fifo
"$exe" -h "" -i in.fifo -o waiting/ -k 1 2>err.txt &
pid=$!
for _ in $(seq 1 100); do
  # Waiting in its pipe look, not in open(): the stop below must find it there.
  grep -q 'do_sys_poll\|poll_schedule' "/proc/$pid/task/"*/wchan 2>/dev/null && break
  grep -qs 'poll' "/proc/$pid/task/"*/wchan && break
  sleep 0.05
done
kill -TERM "$pid"
( sleep 20; kill -KILL "$pid" 2>/dev/null ) &
killer=$!
wait "$pid"
status=$?
kill "$killer" 2>/dev/null
[ "$status" -eq 104 ] || fail "unwritten FIFO: status $status after one stop ($(tail -1 err.txt))"

# -- Failures name the file that failed.
printf 'splitontextchange 40 570 300 540\r\nextracttext 300 570 40 540\r\n' >bad.crd
"$exe" -h "" -i in.pdf -x bad.crd -o bad/ 2>err.txt
status=$?
[ "$status" -eq 107 ] || fail "rectangle: status $status"
[ "$(tail -1 err.txt)" = "quorvexcl: error 107: Rectangle in coordinate is irregular. (coordinate file: bad.crd, line 2): Rectangle (extracttext) left side must be less than right" ] ||
  fail "rectangle: last line '$(tail -1 err.txt)'"
long=$(printf 'n%.0s' $(seq 1 250))
cp in.pdf "$long.pdf"
"$exe" -h "" -i "$long.pdf" -o "some/folder/" -k 1 2>err.txt
status=$?
[ "$status" -eq 148 ] || fail "long name: status $status"
[ "$(tail -1 err.txt)" = "quorvexcl: error 404: Bad filename. (output: some/folder/${long}_): Path is too long" ] ||
  fail "long name: last line '$(tail -1 err.txt)'"

# -- A text cut by a failure keeps only whole records: the extracted text of a coordinate split
# whose fragment write fails under a file-size limit, and a listing cut short.
printf 'splitontextchange 40 570 300 540\r\nextracttext 40 570 300 540\r\nextractFilename "%s"\r\n' \
  "$work/t.txt" >extract.crd
for limit in 2 4 8; do
  rm -rf cut t.txt
  (ulimit -f "$limit" && exec "$exe" -h "" -i in.pdf -x extract.crd -o cut/ 2>err.txt)
  status=$?
  [ "$status" -eq 0 ] && continue
  [ "$status" -eq 147 ] || fail "extracted text, limit $limit: status $status"
  if [ -e t.txt ]; then
    [ $(($(stat -c %s t.txt) % 2)) -eq 0 ] || fail "extracted text, limit $limit: odd length"
    [ "$(tail -c 4 t.txt | od -An -tx1 | tr -d ' ')" = "0d000a00" ] ||
      fail "extracted text, limit $limit: cut mid-line ($(stat -c %s t.txt) bytes)"
  fi
done
(ulimit -f 3 && exec "$exe" -h "" -i in.pdf -o listing.txt -pr 1-8 2>err.txt)
status=$?
[ "$status" -eq 147 ] || fail "listing: status $status"
[ -e listing.txt ] || fail "listing: no whole page kept"
[ "$(tail -c 8 listing.txt | od -An -tx1 | tr -d ' ')" = "0d000a000d000a00" ] ||
  fail "listing: cut mid-page"
[ -z "$(ls -a | grep '^\.quorvex-')" ] || fail "temporary files left: $(ls -a | grep '^\.quorvex-')"

[ "$failures" -eq 0 ] || exit 1
echo "all user files passed"
