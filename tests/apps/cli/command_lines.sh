#!/usr/bin/env bash
# Runs the built quorvexcl from a shell, as a script would, with a private QUORVEX_HOME and
# TMPDIR: a table of command lines, each with its exit status, a text its standard error must
# hold (or "-" for nothing at all) and a check of the files it leaves.
# Usage: command_lines.sh QUORVEXCL CORPUS_DIR
set -u
exe=$1
corpus=$2
geo="$corpus/geotopo-117-pages-outlines.pdf"
names="$(cd "$(dirname "$0")/../../fixtures/real-world" && pwd)/bookmark-names.pdf"
encrypted="$corpus/libreoffice-encrypted.pdf"
. "$(dirname "$0")/script_setup.sh"

# starts_with FILE TEXT: the file's first bytes are exactly TEXT.
starts_with() {
  cmp -s -n "${#2}" <(printf '%s' "$2") "$1"
}

# run NAME STATUS STDERR-TEXT ARGS...: runs in a fresh folder $run (the current folder).
run() {
  local name=$1 want=$2 text=$3
  shift 3
  run="$work/$name"
  mkdir -p "$run/out"
  (cd "$run" && "$exe" "$@" >"$run/stdout" 2>"$run/stderr")
  status=$?
  [ "$status" -eq "$want" ] || fail "$name: status $status, expected $want ($(head -c 300 "$run/stderr"))"
  if [ "$text" = "-" ]; then
    [ ! -s "$run/stderr" ] || fail "$name: standard error not empty: $(head -c 300 "$run/stderr")"
  else
    grep -qF -- "$text" "$run/stderr" || fail "$name: standard error lacks '$text': $(head -c 300 "$run/stderr")"
  fi
  [ ! -s "$run/stdout" ] || fail "$name: standard output not empty"
}

# Single pages named after the input, every one a sound PDF.
run pages 0 - -i "$geo" -o out/ -k 1
count=$(ls "$run/out" | grep -c '^geotopo-117-pages-outlines_[0-9]*\.pdf$')
[ "$count" -eq 117 ] || fail "pages: $count fragments, expected 117"
for n in 1 58 117; do
  f="$run/out/geotopo-117-pages-outlines_$n.pdf"
  qpdf --check "$f" >/dev/null 2>&1 || fail "pages: $f does not pass qpdf --check"
  [ "$(qpdf --show-npages "$f")" = 1 ] || fail "pages: $f is not one page"
done
bad=0
for f in "$run"/out/*.pdf; do qpdf --check "$f" >/dev/null 2>&1 || bad=$((bad + 1)); done
[ "$bad" -eq 0 ] || fail "pages: $bad fragments fail qpdf --check"

# Quiet with a status log: nothing printed, the log begins with its first record.
run quiet 0 - -h run.log -i "$geo" -o out/ -k 1
[ "$(ls "$run/out" | wc -l)" -eq 117 ] || fail "quiet: not 117 fragments"
starts_with "$run/run.log" $'VORN Quorvex status log\r\n' || fail "quiet: log head is '$(head -c 25 "$run/run.log")'"
grep -q $'^start splitting into pages:' "$run/run.log" || fail "quiet: no start line in the log"

# Page range extraction, ending the program by itself.
run range 0 - -s "$geo" part.pdf 3-5
[ "$(qpdf --show-npages "$run/part.pdf" 2>/dev/null)" = 3 ] || fail "range: part.pdf is not 3 pages"
qpdf --check "$run/part.pdf" >/dev/null 2>&1 || fail "range: part.pdf fails qpdf --check"

# Errors: status (the number's low byte), the text and the number itself.
run unknown 105 "Unrecognized command line switch" -q
grep -qF -- "'quorvexcl --help' lists the switches" "$run/stderr" || fail "unknown: no hint at --help"
run unknown-quiet 105 "Unrecognized command line switch" -h log -q
[ ! -e "$work/unknown-quiet/log" ] || fail "unknown-quiet: a reading error opened the log"
grep -qF -- "--help" "$run/stderr" || fail "unknown-quiet: no hint at --help"
# Help on standard output and nothing else: no split, no log, status 0 (-help, beginning with
# -h, would also be the quiet switch).
for spelling in --help -help; do
  mkdir -p "$work/help$spelling" && cd "$work/help$spelling"
  "$exe" -h help.log -i "$geo" -o out/ -k 1 "$spelling" >stdout 2>stderr
  status=$?
  [ "$status" -eq 0 ] || fail "$spelling: status $status"
  head -1 stdout | grep -q '^Usage: quorvexcl ' || fail "$spelling: no usage: $(head -c 200 stdout)"
  tail -1 stdout | grep -q '^User guide: ' || fail "$spelling: no guide line"
  [ ! -s stderr ] || fail "$spelling: standard error: $(head -c 200 stderr)"
  [ "$(ls)" = "$(printf 'stderr\nstdout')" ] || fail "$spelling: it also made $(ls | tr '\n' ' ')"
  cd "$work"
done
# --version: one line on standard output, nothing else made.
mkdir -p "$work/version" && cd "$work/version"
"$exe" -i "$geo" -o out/ -k 1 --version >stdout 2>stderr
status=$?
[ "$status" -eq 0 ] || fail "--version: status $status"
grep -qxE 'quorvexcl \(VORN PDF Quorvex\) [0-9]+\.[0-9]+(\.[0-9]+)?' stdout && [ "$(wc -l <stdout)" -eq 1 ] ||
  fail "--version: '$(head -c 200 stdout)'"
[ ! -s stderr ] || fail "--version: standard error: $(head -c 200 stderr)"
[ "$(ls)" = "$(printf 'stderr\nstdout')" ] || fail "--version: it also made $(ls | tr '\n' ' ')"
cd "$work"
# "." and ".." name folders, as a trailing slash does: never hidden files such as ".1.pdf".
six="$corpus/imagemagick-6-pages.pdf"
for output in . .. out/. out/..; do
  run "dot-output $output" 0 - -i "$six" -o "$output" -k 1
  folder="$run/$output"
  [ "$(cd "$folder" && ls -A | grep -c '^imagemagick-6-pages_[1-6]\.pdf$')" -eq 6 ] ||
    fail "dot-output $output: not 6 pages in $output: $(ls -A "$folder" | tr '\n' ' ')"
  [ -z "$(find "$work/dot-output $output"/.. -maxdepth 3 -name '.*.pdf')" ] ||
    fail "dot-output $output: hidden files $(find "$work/dot-output $output"/.. -maxdepth 3 -name '.*.pdf')"
  rm -f "$folder"/imagemagick-6-pages_*.pdf
done
# The last line gives the whole number and the input the run was reading.
run missing-input 147 "missing.pdf" -i missing.pdf -o out/ -k 1
[ "$(tail -1 "$run/stderr")" = "quorvexcl: error 403: IO Error (input: missing.pdf): No such file or directory" ] ||
  fail "missing-input: last line '$(tail -1 "$run/stderr")'"
grep -qF "error 403" "$run/stderr" || fail "missing-input: full number 403 not on standard error"
# An output folder that is not there yet is made, in every mode.
run missing-folder 0 - -i "$geo" -o nofolder/deeper/ -k 1
[ "$(ls "$run/nofolder/deeper" | wc -l)" -eq 117 ] || fail "missing-folder: not 117 fragments"
run bookmarks-existing 0 - -i "$geo" -o out/ -m 1-1
chapters=$(ls "$run/out")
run bookmarks-new-folder 0 - -i "$geo" -o new/ -m 1-1
[ -n "$chapters" ] && [ "$(ls "$run/new")" = "$chapters" ] ||
  fail "bookmarks-new-folder: '$(ls "$run/new" 2>&1 | head -3)', expected the fragments of out/"
for f in "$run"/new/*; do qpdf --check "$f" >/dev/null 2>&1 || fail "bookmarks-new-folder: $f"; done
run paper-new-folder 0 - -xx "$geo" new/
[ "$(ls "$run/new" | wc -l)" -ge 1 ] || fail "paper-new-folder: no fragment"
# Awkward bookmark titles in overwrite mode: equal titles keep every fragment (only the file
# from before the run is replaced), a title too long for the file system is cut, one that climbs
# out is written with "_" and reported once; every page arrives, status 0.
mkdir -p "$work/awkward/out"
printf 'before' >"$work/awkward/out/Exercises.PDF"
run awkward 0 "Fragment name leaves the output folder" -i "$names" -o out/ -m 1-1 -de
han=$(printf '\xe6\xbc\xa2%.0s' $(seq 1 83))
expected=$(printf '%s\n' Exercises.PDF Exercises_1.PDF Exercises_2.PDF Last.PDF \
  'back_.._.._x.PDF' "$han.PDF" | LC_ALL=C sort)
[ "$(cd "$run/out" && ls | LC_ALL=C sort)" = "$expected" ] ||
  fail "awkward: fragments are $(ls "$run/out" | tr '\n' ' ')"
for f in "$run"/out/*; do
  [ "$(qpdf --show-npages "$f" 2>/dev/null)" = 1 ] || fail "awkward: $f is not one page"
done
[ "$(grep -c "Fragment name leaves" "$run/stderr")" -eq 1 ] || fail "awkward: not one warning"
pdftotext "$run/out/Exercises.PDF" - 2>/dev/null | grep -q "Name 1" || fail "awkward: Exercises.PDF"
pdftotext "$run/out/Exercises_2.PDF" - 2>/dev/null | grep -q "Name 3" || fail "awkward: Exercises_2.PDF"
# A control file that names one fragment twice keeps both (the second as dup_1.pdf, one warning
# that names the line), and a name's missing folders are made, two levels deep.
mkdir -p "$work/control-twice"
printf '1-3\tdup.pdf\n4-6\tdup.pdf\n7\tsub/dir/one.pdf\n' >"$work/control-twice/c.txt"
run control-twice 0 $'line 2 "4-6\tdup.pdf", written as dup_1.pdf' -i "$geo" -c c.txt -o out/
for f in dup.pdf:3 dup_1.pdf:3 sub/dir/one.pdf:1; do
  [ "$(qpdf --show-npages "$run/out/${f%:*}" 2>/dev/null)" = "${f#*:}" ] || fail "control-twice: ${f%:*}"
done
[ "$(pdftotext -l 1 "$run/out/dup_1.pdf" - 2>/dev/null)" = "$(pdftotext -f 4 -l 4 "$geo" - 2>/dev/null)" ] ||
  fail "control-twice: dup_1.pdf does not begin with page 4"
[ "$(grep -c "already used by an earlier line" "$run/stderr")" -eq 1 ] || fail "control-twice: not one warning"
# Text extraction makes the text file's missing folders, as a split makes its output folder.
run text-new-folder 0 - -i "$geo" -o new/t.txt -ex
[ -s "$run/new/t.txt" ] || fail "text-new-folder: no text file"
run range-new-folder 0 - -i "$geo" -o new/deeper/t.txt -pr 2-3
[ -s "$run/new/deeper/t.txt" ] || fail "range-new-folder: no text file"
run encrypted 103 "Not implemented" -i "$encrypted" -o out/ -k 1
grep -qxF "Encrypted PDF files are not supported.  qpdf writes a copy this program reads: qpdf --decrypt --object-streams=disable $encrypted out.pdf (add --password=SECRET when the file has a password)" "$run/stderr" ||
  fail "encrypted: the report does not say how to decrypt"
# A control file that cannot be opened is named as the file that failed; a malformed line's 108
# is the run's one report.
run control-missing $((403 & 255)) "quorvexcl: error 403: IO Error (control file: missing.txt)" -i "$geo" -c missing.txt -o out/
printf '1\tok.pdf\nx\tbad.pdf\n' >"$work/malformed.txt"
run control-malformed 108 "Control file is malformed. (108)" -i "$geo" -c "$work/malformed.txt" -o out/
[ "$(grep -c '^Error: ' "$run/stderr")" -eq 1 ] || fail "control-malformed: not one report: $(cat "$run/stderr")"
run levels 105 "bookmark levels are inverted (first number cannot be bigger than the second)." -m 3-1
run bad-range 105 "Bad page range" -r x
run s-inverted 105 "Bad page range (second number must not be smaller than first number)." -s a b 5-2
run s-outdated 105 "This outdated -s flag must be followed by input filename" -s a b
run s-extra 105 "The outdated -s flag takes nothing after its page range (for other switches use -i $geo -o part.pdf -r 12-20)  more.pdf" -s "$geo" part.pdf 12-20 more.pdf
[ ! -e "$run/part.pdf" ] || fail "s-extra: wrote part.pdf"
# The whole-line forms take no switch but -h: the refusal names the -i/-o form that takes it.
run s-update 105 "The outdated -s flag is a whole command line and takes no switch but -h: for -ne write -ne -i $geo -o part.pdf -r 12-20  -ne" -ne -s "$geo" part.pdf 12-20
[ ! -e "$run/part.pdf" ] || fail "s-update: wrote part.pdf"
run t-replace 105 "for -de write -de -i $geo -o out/ -x rules.crd  -de" -de -t "$geo" rules.crd out/
run xx-replace 105 "a paper-size split cannot replace files or run in update mode, and has no -i/-o form  -de" -de -xx "$geo" out/
[ -z "$(ls "$run/out")" ] || fail "xx-replace: wrote into out"
run t-short 105 "-T flag is missing some parameters.  It expects -t sourcepath coordinatefilepath destpath." -t a b
# A page range is one file: an output that names a folder is refused, and nothing is made.
text="A page range is written to one file: give a file name, not a folder"
run range-folder 105 "$text  nd/" -i "$geo" -o nd/ -r 1-2
[ ! -e "$run/nd" ] || fail "range-folder: made nd"
run s-folder 105 "$text  nd/" -s "$geo" nd/ 1-2
[ ! -e "$run/nd" ] || fail "s-folder: made nd"
run range-dot 105 "$text  nd/." -i "$geo" -o nd/. -r 1-2
[ ! -e "$run/nd" ] || fail "range-dot: made nd"
run s-dot-slash 105 "$text  nd/./" -s "$geo" nd/./ 1-2
[ ! -e "$run/nd" ] || fail "s-dot-slash: made nd"
run range-existing 105 "$text  out" -i "$geo" -o out -r 1-2
[ -z "$(ls "$run/out")" ] || fail "range-existing: wrote into out"
# The whole-line forms run quietly with -h before or after them, their log opened first.
run paper-quiet 0 - -xx "$geo" new/ -h run.log
[ "$(ls "$run/new" | wc -l)" -ge 1 ] || fail "paper-quiet: no fragment"
starts_with "$run/run.log" $'VORN Quorvex status log\r\n' || fail "paper-quiet: no log"
grep -q '^done splitting with coordinate file:' "$run/run.log" || fail "paper-quiet: no done line"
run range-quiet 0 - -h run.log -s "$geo" part.pdf 3-5
[ "$(qpdf --show-npages "$run/part.pdf" 2>/dev/null)" = 3 ] || fail "range-quiet: part.pdf"
starts_with "$run/run.log" $'VORN Quorvex status log\r\n' || fail "range-quiet: no log"
# A bad command line names no input; its number is on the last line, after the pointer at --help.
run s-bad 105 "Bad page range  x" -s "$geo" part.pdf x
[ "$(tail -1 "$run/stderr")" = "quorvexcl: error 105: Bad command line." ] ||
  fail "s-bad: '$(tail -1 "$run/stderr")'"
[ "$(tail -2 "$run/stderr" | head -1)" = "quorvexcl: 'quorvexcl --help' lists the switches" ] ||
  fail "s-bad: '$(tail -2 "$run/stderr" | head -1)'"
run log-alone 105 "no action switches were given" -h log
grep -q "no action switches were given" "$run/log" || fail "log-alone: the report is not in the log"
starts_with "$run/log" $'VORN Quorvex status log\r\n' || fail "log-alone: log head"
run wc-short 105 "-wc" -wc a b
run no-token 105 "no action switches were given"
run k2 105 "-k flag only supports chunk size of 1 (-k 1)" -i a.pdf -o out/ -k 2
run w-k0 105 "-w watched folder flag only works with -k 1 flag" -w -i a -o b -b c -d d -e e
run need-o 105 "Must specify -o flag" -i a.pdf -k 1
# A path has at most 259 bytes, refused on reading beyond; the status log's may be longer.
long=$(printf 'x%.0s' $(seq 1 260))
run too-long 105 "command line path is too long (at most 259 bytes)" -i "$long" -o out/ -k 1
deep=$(printf 'a-folder-of-20-bytes/%.0s' $(seq 1 14))
mkdir -p "$work/deep-log/$deep"
run deep-log 0 - -h "$deep/run.log" -i "$geo" -o part.pdf -r 1-1
starts_with "$run/$deep/run.log" 'VORN Quorvex status log' || fail "deep-log: no log"
# The quiet scan takes "/h" only whole: a path beginning with /h does not silence a run.
run slash-home 147 "Error: IO Error" -i /home/nowhere/x.pdf -o out/ -k 1
args=()
for i in $(seq 1 500); do args+=(-ne); done
run tokens-500 106 "Too many tokens on command line" "${args[@]}"
args=()
for i in $(seq 1 499); do args+=(-ne); done
run tokens-499 105 "no action switches were given" "${args[@]}"

# A hybrid file splits by bookmarks without the outline only its cross-reference stream lists:
# the one warning reaches standard error and the status log.
fixtures="$(cd "$(dirname "$0")/../../fixtures/real-world" && pwd)"
run hybrid 0 "cross-reference stream (/XRefStm) are not read" -h run.log \
  -i "$fixtures/hybrid-xrefstm.pdf" -o out/ -m 1-9
[ "$(ls "$run/out")" = untitled.pdf ] || fail "hybrid: fragments $(ls "$run/out" | tr '\n' ' ')"
[ "$(grep -c "are not read" "$run/stderr")" -eq 1 ] || fail "hybrid: warning not once on standard error"
[ "$(grep -c "are not read" "$run/run.log")" -eq 1 ] || fail "hybrid: warning not once in the log"

# Coordinate-file split. A page whose text cannot be read is reported with its number and page,
# and every page still lands in a fragment; a coordinate file the reader refuses fails the run
# with the reader's number after its warning. The exit status is the number's low byte.
printf 'splitontextchange 60 720 400 690\r\n' >"$work/change.crd"
printf 'extracttext 10 10 5 0\r\n' >"$work/left.crd"
for i in $(seq 1 301); do echo "extracttext 0 0 0 0"; done >"$work/many.crd"
run coord-unreadable 228 "split as one without text:  page 2" \
  -h run.log -i "$fixtures/unreadable-page-token-overflow.pdf" -o out/ -x "$work/change.crd"
[ "$(ls "$run/out" | wc -l)" -eq 3 ] || fail "coord-unreadable: not 3 fragments: $(ls "$run/out")"
grep -qF "error 12004" "$run/stderr" || fail "coord-unreadable: number 12004 not on standard error"
grep -qF "(12004)" "$run/run.log" || fail "coord-unreadable: number 12004 not in the log"
grep -q '^done splitting with coordinate file:' "$run/run.log" || fail "coord-unreadable: no done line"
run coord-flate 202 "split as one without text:  page 2" \
  -t "$fixtures/unreadable-page-broken-flate.pdf" "$work/change.crd" out/
for f in "$run"/out/unreadable-page-broken-flate{,_1,_2}.pdf; do
  [ "$(qpdf --show-npages "$f" 2>/dev/null)" = 1 ] || fail "coord-flate: $f is not one page"
done
# Two unreadable pages: each is named once on standard error and once in the status log.
run coord-two 202 "split as one without text:  page 3 (12004)" \
  -h run.log -i "$fixtures/unreadable-pages-2-and-3.pdf" -o out/ -x "$work/change.crd"
for page in "page 2" "page 3 (12004)"; do
  [ "$(grep -c "without text:  $page" "$run/stderr")" -eq 1 ] ||
    fail "coord-two: '$page' not once on standard error: $(head -c 600 "$run/stderr")"
  [ "$(grep -c "without text:  $page" "$run/run.log")" -eq 1 ] ||
    fail "coord-two: '$page' not once in the log"
done
run coord-paper 0 - -xx "$fixtures/unreadable-page-broken-flate.pdf" out/
[ "$(qpdf --show-npages "$run/out/1_unreadable-page-broken-flate_UnknownP_1.pdf" 2>/dev/null)" = 3 ] ||
  fail "coord-paper: not one fragment of 3 pages"
run coord-left 107 "Rectangle (extracttext) left side must be less than right." \
  -h run.log -i "$geo" -o out/ -x "$work/left.crd"
[ -z "$(ls "$run/out")" ] || fail "coord-left: fragments written"
grep -qF "error 107" "$run/stderr" || fail "coord-left: number 107 not on standard error"
grep -qF "(107)" "$run/run.log" || fail "coord-left: number 107 not in the log"
run coord-many 102 "Coordinate file contains too many rectangles to watch for text change." \
  -i "$geo" -o out/ -x "$work/many.crd"
[ -z "$(ls "$run/out")" ] || fail "coord-many: fragments written"

if [ "$failures" -ne 0 ]; then
  echo "$failures command-line checks failed" >&2
  exit 1
fi
echo "all command-line checks passed"
