#!/usr/bin/env bash
# Runs the built quorvexviewer from a shell without a window (--headless), as a script or a new
# user would: --help, bad command lines, and files it cannot open beside one it can. A table of
# command lines, each with its exit status, texts its standard output and error must hold, and
# the documents it opened.
# Usage: command_lines.sh QUORVEXVIEWER CORPUS_DIR
set -u
exe=$1 corpus=$2
fixtures="$(cd "$(dirname "$0")/../../fixtures/real-world" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work"
fail() { echo "FAIL: $1" >&2; exit 1; }
good="$corpus/pdflatex-4-pages-classic.pdf"
printf 'Some notes, no PDF.\n' >"$work/notes.pdf"
structure="The file's structure is one that VORN PDF Quorvex does not read, so the assistant cannot work on it."

# run NAME STATUS STDOUT-TEXT STDERR-TEXT ARGS...: a text of "-" means the stream is empty.
run() {
  local name=$1 want=$2 out=$3 err=$4
  shift 4
  ran=$name
  "$exe" "$@" >"$work/stdout" 2>"$work/stderr"
  status=$?
  [ "$status" -eq "$want" ] || fail "$name: status $status, expected $want ($(head -c 400 "$work/stderr"))"
  for stream in stdout stderr; do
    local text=$out
    [ "$stream" = stderr ] && text=$err
    if [ "$text" = "-" ]; then
      [ ! -s "$work/$stream" ] || fail "$name: $stream not empty: $(head -c 400 "$work/$stream")"
    else
      grep -qF -- "$text" "$work/$stream" || fail "$name: $stream lacks '$text': $(head -c 400 "$work/$stream")"
    fi
  done
}
# The documents the last run opened, one name a line.
documents() { sed -n 's/^document \(.*\): [0-9]* pages.*/\1/p' "$work/stdout"; }

# --help: the usage on standard output, a line per switch, where the guide is; nothing opened.
run help 0 "Usage: quorvexviewer [SWITCH ...] [FILE.pdf ...]" - --help
for switch in FILE.pdf --plug-ins --headless --page --zoom --run --display-list --screenshot \
    --page-shot --check-sizes --key --keys-at-once --dump-menus --help --version; do
  grep -q -- "^  $switch " "$work/stdout" || fail "help: no line for $switch"
done
grep -q "^The assistant's user guide: /.*/Quorvex_Assistant_User_Guide.pdf$" "$work/stdout" ||
  fail "help: no guide line"
run help-wins 0 "Usage: quorvexviewer" - --headless "$good" --help
[ -z "$(documents)" ] || fail "help-wins: opened $(documents)"
# The spellings of every program; "/help" stays a file.
for spelling in -help '-?' '/?' --HELP; do
  run "help $spelling" 0 "Usage: quorvexviewer" - --headless "$good" "$spelling"
  [ -z "$(documents)" ] || fail "help $spelling: opened $(documents)"
done
run slash-help $((403 & 255)) "toolbar" "quorvexviewer: \"/help\": Error 403" --headless /help
# --version: one line, nothing opened.
run version 0 "quorvexviewer (VORN PDF Quorvex) " - --headless "$good" --version
[ "$(wc -l <"$work/stdout")" -eq 1 ] || fail "version: not one line: $(head -c 300 "$work/stdout")"

# A bad command line: one line naming --help, status 105 (Bad command line), nothing opened.
for args in "--bogus" "-x" "--page" "--zoom big" "--run"; do
  # shellcheck disable=SC2086
  run "bad: $args" 105 - "quorvexviewer --help lists the switches" --headless "$good" $args
  [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "bad: $args: more than one line"
done

# Files that cannot be opened beside one that can: the good one opens, each bad one is told in a
# line with its number and the library's text, and the status is the first failure's number's
# low 8 bits. Standard error holds that line per refused file and nothing else (the library's own
# report lines are not repeated before it).
# only_lines N: standard error is N lines, each the viewer's.
only_lines() {
  [ "$(wc -l <"$work/stderr")" -eq "$1" ] && [ "$(grep -c '^quorvexviewer: "' "$work/stderr")" -eq "$1" ] ||
    fail "$ran: not $1 line(s) of the viewer's own on standard error: $(head -c 600 "$work/stderr")"
}
run missing $((403 & 255)) "document $good:" \
  "quorvexviewer: \"$work/missing.pdf\": Error 403: IO Error (No such file or directory" \
  --headless "$good" "$work/missing.pdf"
only_lines 1
run not-pdf $((700 & 255)) "document $good:" \
  "quorvexviewer: \"$work/notes.pdf\": Error 700: File is missing StartXRef." \
  --headless "$work/notes.pdf" "$good"
only_lines 1
run encrypted 103 "document $good:" \
  "Error 103: Not implemented yet. (Encrypted PDF files are not supported. qpdf writes a copy this program reads: qpdf --decrypt --object-streams=disable $corpus/libreoffice-encrypted.pdf out.pdf (add --password=SECRET when the file has a password)) $structure" \
  --headless "$corpus/libreoffice-encrypted.pdf" "$good"
only_lines 1
run xref-stream 103 "document $good:" \
  "Error 103: Not implemented yet. (Cross-reference streams are not supported. qpdf writes a copy this program reads: qpdf --object-streams=disable $fixtures/refused-xref-stream.pdf out.pdf) $structure" \
  --headless "$good" "$fixtures/refused-xref-stream.pdf"
only_lines 1
[ "$(documents)" = "$good" ] || fail "xref-stream: documents $(documents)"
run first-failure-counts $((403 & 255)) "document $good:" "\"$fixtures/refused-xref-stream.pdf\"" \
  --headless "$work/missing.pdf" "$good" "$fixtures/refused-xref-stream.pdf"
only_lines 2

# After --, a name that begins with "-" is a file.
run dash-dash $((403 & 255)) "toolbar" "quorvexviewer: \"--help\": Error 403" --headless -- --help
only_lines 1
# A file that opens keeps what the library says of it (a hybrid file's warning).
run hybrid 0 "document $fixtures/hybrid-xrefstm.pdf:" "Warning: The file's objects stored only in" \
  --headless "$fixtures/hybrid-xrefstm.pdf"
run good-only 0 "document $good: 4 pages" - --headless "$good"
echo "quorvexviewer's command lines behave"
