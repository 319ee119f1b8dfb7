#!/usr/bin/env bash
# Runs the built quorvexcl on command lines that fail, as a script would: each ends with its
# number's status, its last "quorvexcl: error" line names what failed (the input, a coordinate or
# control file, the output) with the system's reason or what was refused, and it leaves nothing
# new behind.
# Usage: failed_files.sh QUORVEXCL CORPUS_DIR FIXTURES_DIR
set -u
exe=$1
corpus=$2
fixtures=$3
geo="$corpus/geotopo-117-pages-outlines.pdf"
encrypted="$corpus/libreoffice-encrypted.pdf"
xref="$fixtures/refused-xref-stream.pdf"
. "$(dirname "$0")/script_setup.sh"

# Every run starts in a folder holding a folder, a file and a link whose name needs quoting.
# Also a file where a control file's subfolder would go, a link that leads nowhere, a coordinate
# file and control files.
prepare() {
  mkdir -p "$run/existing-folder"
  printf 'keep' >"$run/afile"
  printf 'keep' >"$run/existing-folder/blocker"
  ln -s "$xref" "$run/it's here.pdf"
  ln -s nowhere "$run/dangling"
  printf 'splitontextchange 60 720 400 690\r\n' >"$run/change.crd"
  printf '1-2\tone.pdf\n' >"$run/lines.txt"
  printf '1-2\tblocker/one.pdf\n' >"$run/blocked.txt"
  printf 'x\tbad.pdf\n' >"$run/bad-line.txt"
  printf '\n200-300\tbeyond.pdf\n' >"$run/beyond.txt"
}

# run NAME NUMBER LAST-LINE TEXT ARGS...: the status is NUMBER's low byte (255 when that is 0),
# the last error line is LAST-LINE, standard error also holds TEXT ("-" for no further check),
# and the folder holds what prepare() made, unchanged.
run() {
  local name=$1 number=$2 last=$3 text=$4
  shift 4
  run="$work/$name"
  mkdir -p "$run"
  prepare
  local before
  before=$(cd "$run" && find . | LC_ALL=C sort)
  (cd "$run" && "$exe" -h "" "$@" >"$work/$name.stdout" 2>"$work/$name.stderr")
  local status=$? want=$((number & 255))
  [ "$want" -ne 0 ] || want=255
  [ "$status" -eq "$want" ] || fail "$name: status $status, expected $want"
  local got
  got=$(grep '^quorvexcl: error ' "$work/$name.stderr" | tail -1)
  [ "$got" = "$last" ] || fail "$name: last line '$got', expected '$last'"
  if [ "$text" != "-" ]; then
    grep -qF -- "$text" "$work/$name.stderr" || fail "$name: standard error lacks '$text'"
  fi
  [ "$(cd "$run" && find . | LC_ALL=C sort)" = "$before" ] ||
    fail "$name: it made $(cd "$run" && find . | LC_ALL=C sort | tr '\n' ' ')"
  [ "$(cat "$run/afile")" = keep ] || fail "$name: afile was changed"
}

missing="No such file or directory"
run coordinate-x 403 "quorvexcl: error 403: IO Error (coordinate file: rules.crd): $missing" - \
  -i "$geo" -x rules.crd -o out/
run coordinate-t 403 "quorvexcl: error 403: IO Error (coordinate file: rules.crd): $missing" - \
  -t "$geo" rules.crd out/
# A watched folder whose coordinate file cannot be read is refused before it starts.
run coordinate-wc 403 "quorvexcl: error 403: IO Error (coordinate file: rules.crd): $missing" - \
  -wc rules.crd in out busy done error
run control-file 403 "quorvexcl: error 403: IO Error (control file: list.txt): $missing" - \
  -i "$geo" -c list.txt -o out/
# No output name is a bad command line, in every mode that writes one.
for args in "-r 1-2" "-k 1" "-pr 1-2" "-ex" "-m 1-1"; do
  # shellcheck disable=SC2086
  run "no-output ${args}" 105 "quorvexcl: error 105: Bad command line." "Must specify -o flag" \
    -i "$geo" -o '' $args
done
# Text written to a folder: as named, with nothing made (out/ did not exist).
run text-into-slash 403 "quorvexcl: error 403: IO Error (output: out/): Is a directory" - \
  -i "$geo" -o out/ -pr 1-9
run text-into-folder 419 \
  "quorvexcl: error 419: File already exists (output: existing-folder): Is a directory" - \
  -i "$geo" -o existing-folder -ex
run page-into-slash 403 "quorvexcl: error 403: IO Error (output: new/p.txt/): Is a directory" - \
  -i "$geo" -o new/p.txt/ -pa 1
# A folder that cannot be made (a file stands in its place) and an existing output file.
run folder-not-made 410 \
  "quorvexcl: error 410: Directory could not be created. (output: afile/sub): Not a directory" - \
  -i "$geo" -o afile/sub/ -k 1
run text-folder-not-made 410 \
  "quorvexcl: error 410: Directory could not be created. (output: afile/sub): Not a directory" - \
  -i "$geo" -o afile/sub/t.txt -ex
run existing-output 419 "quorvexcl: error 419: File already exists (output: afile): File exists" \
  "Tried to create a file that already exists  afile" -i "$geo" -o afile -r 1-2
# A status log that cannot be opened ends the run before anything is made.
run log-missing-folder 403 \
  "quorvexcl: error 403: IO Error (status log: no/such/run.log): No such file or directory" - \
  -h no/such/run.log -i "$geo" -o out/ -k 1
run log-is-folder 403 "quorvexcl: error 403: IO Error (status log: existing-folder): Is a directory" \
  - -i "$geo" -o out/ -m 1-1 -h existing-folder
run log-whole-line 403 \
  "quorvexcl: error 403: IO Error (status log: no/such/run.log): No such file or directory" - \
  -xx "$geo" out/ -h no/such/run.log
# An output folder that is a file, or a link that leads nowhere, in every mode that takes one.
notdir="quorvexcl: error 410: Directory could not be created. (output: afile): Not a directory"
gone="quorvexcl: error 410: Directory could not be created. (output: dangling): No such file or directory"
for args in "-m 1-1" "-x change.crd" "-c lines.txt"; do
  # shellcheck disable=SC2086
  run "folder-is-file ${args}" 410 "$notdir" - -i "$geo" -o afile $args
  # shellcheck disable=SC2086
  run "folder-is-dangling ${args}" 410 "$gone" - -i "$geo" -o dangling $args
done
run folder-is-file-xx 410 "$notdir" - -xx "$geo" afile
run folder-is-file-t 410 "$notdir" - -t "$geo" change.crd afile
run folder-is-file-k 410 "$notdir" - -i "$geo" -o afile/ -k 1
run folder-is-dangling-k 410 "$gone" - -i "$geo" -o dangling/ -k 1
# A control file's subfolder with a file in its place; lines that cannot be used name the
# control file and the line.
run control-subfolder-blocked 410 \
  "quorvexcl: error 410: Directory could not be created. (output: existing-folder/blocker): Not a directory" \
  - -i "$geo" -c blocked.txt -o existing-folder
run control-bad-line 108 \
  "quorvexcl: error 108: Control file is malformed. (control file: bad-line.txt, line 1): Page ranges that do not read before the TAB" \
  $'line 1 "x\tbad.pdf"' -i "$geo" -c bad-line.txt
run control-beyond 108 \
  "quorvexcl: error 108: Control file is malformed. (control file: beyond.txt, line 2): Pages outside the document: 200-300 (the document has 117 pages)" \
  - -i "$geo" -c beyond.txt
# A page range without an input is a bad command line.
run range-no-input 105 "quorvexcl: error 105: Bad command line." "Must specify -i flag" \
  -o x.pdf -r 1-2
# An input that cannot be read gives the system's reason.
run input-is-folder 403 "quorvexcl: error 403: IO Error (input: existing-folder): Is a directory" - \
  -i existing-folder -o out/ -k 1
run input-is-folder-ex 403 \
  "quorvexcl: error 403: IO Error (input: existing-folder): Is a directory" - \
  -i existing-folder -o t.txt -ex
if [ "$(id -u)" -ne 0 ]; then
  # Root reads any file.
  cp "$geo" "$work/unreadable.pdf" && chmod 000 "$work/unreadable.pdf"
  run input-unreadable 403 \
    "quorvexcl: error 403: IO Error (input: $work/unreadable.pdf): Permission denied" - \
    -i "$work/unreadable.pdf" -o out/ -m 1-1
fi
# A page range past the end names the document's page count.
run range-past-end 11006 \
  "quorvexcl: error 11006: Page is not in range of input pages. (input: $geo)" \
  "Pages outside the document  110-120 (the document has 117 pages)" -i "$geo" -o p.pdf -r 110-120
run range-past-end-s 11006 \
  "quorvexcl: error 11006: Page is not in range of input pages. (input: $geo)" \
  "Pages outside the document  118-118 (the document has 117 pages)" -s "$geo" p.pdf 118-118
# What a 103 refused, and a qpdf command for the input's own name (quoted when it needs it).
run xref-stream 103 \
  "quorvexcl: error 103: Cross-reference streams are not supported (input: $xref)" \
  "qpdf writes a copy this program reads: qpdf --object-streams=disable $xref out.pdf" \
  -i "$xref" -o out/ -k 1
run xref-stream-quoted 103 \
  "quorvexcl: error 103: Cross-reference streams are not supported (input: it's here.pdf)" \
  "qpdf --object-streams=disable 'it'\\''s here.pdf' out.pdf" -i "it's here.pdf" -o out/ -m 1-1
run encrypted 103 \
  "quorvexcl: error 103: Encrypted PDF files are not supported (input: $encrypted)" \
  "qpdf --decrypt --object-streams=disable $encrypted out.pdf" -i "$encrypted" -o t.txt -ex
# The first report's number and first line are as before.
grep -qx 'Error: Not implemented yet. (103)  from source code trailer.cpp line [0-9]*' \
  "$work/xref-stream.stderr" || fail "xref-stream: first line '$(head -1 "$work/xref-stream.stderr")'"
grep -qx 'Error: IO Error (403)  from source code pf_file.cpp line [0-9]*' \
  "$work/coordinate-wc.stderr" || fail "coordinate-wc: first line '$(head -1 "$work/coordinate-wc.stderr")'"

[ "$failures" -eq 0 ] || exit 1
echo "all failed-file command lines passed"
