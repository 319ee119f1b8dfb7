#!/usr/bin/env bash
# SIGTERM and SIGINT end a page shot being written: the viewer stops between two bands of rows,
# leaves nothing under the shot's name nor any part of it, says so on standard error and exits 1
# (what was asked for was not written). The page is 14400 x 14400 points at 1600 % (230400
# pixels square): the shot is far from done when the signal comes, and a viewer that let the
# signal wait would run on (the test's time limit then ends it).
# Usage: page_shot_signals.sh QUORVEXVIEWER
set -euo pipefail
viewer=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUORVEX_HOME="$work/home" TMPDIR="$work" QT_QPA_PLATFORM=offscreen
fail() { echo "$1" >&2; cat "$work/stderr" >&2 2>/dev/null || true; exit 1; }

python3 - "$work/large.pdf" <<'PY'
import sys
content = b"2 w 0 0 0 RG 100 100 m 14300 14300 l S"
objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] /Contents 4 0 R >>",
           b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)]
pdf, offsets = b"%PDF-1.4\n", []
for number, body in enumerate(objects, 1):
    offsets.append(len(pdf))
    pdf += b"%d 0 obj\n%s\nendobj\n" % (number, body)
xref = len(pdf)
pdf += b"xref\n0 5\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % o for o in offsets)
pdf += b"trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
open(sys.argv[1], "wb").write(pdf)
PY

for signal in TERM INT; do
  out="$work/out-$signal"
  mkdir -p "$out"
  "$viewer" --zoom 1600 --page-shot "$out/shot.png" "$work/large.pdf" 2>"$work/stderr" & pid=$!
  # Until the shot is being written: the viewer holds a file open in the shot's folder (not yet
  # under any name there).
  writing() { ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF -- "-> $out/"; }
  until writing; do
    kill -0 "$pid" 2>/dev/null || fail "SIG$signal: the viewer ended before the shot began"
    sleep 0.1
  done
  kill -"$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 1 ] || fail "SIG$signal: exit status $status, not 1"
  [ -z "$(ls -A "$out")" ] || fail "SIG$signal: left behind: $(ls -A "$out")"
  grep -qF "$out/shot.png: the page view was not written: stopped" "$work/stderr" ||
    fail "SIG$signal: standard error does not say the shot was stopped"
done
echo "SIGTERM and SIGINT stopped the page shot; nothing was left behind"
