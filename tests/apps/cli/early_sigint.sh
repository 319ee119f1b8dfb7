#!/usr/bin/env bash
# A script's "prog &" starts the program with SIGINT ignored, so a SIGINT that comes before main
# has blocked it is lost, and the split runs to its end. The program's start (the loader's work
# before main) must be short enough that a SIGINT 10 ms after the background job started stops
# the split: status 104. Only the status is asserted. A busy machine may leave the new process
# waiting for a core longer than that now and then (the 10 ms are counted by sleep(1), itself a
# new process, which stretches them alike), so the attempt is made up to eight times; a program
# whose start takes longer loses the signal in every one. A status of 130 tells a signal that came
# before the shell's child had even set it ignored, let alone started the program: not counted.
# Usage: early_sigint.sh QUORVEXCL CORPUS_DIR
set -u
exe=$1
corpus=$2
# 117 pages into single pages: far longer than 10 ms, so the signal always meets a running split.
source_pdf="$corpus/geotopo-117-pages-outlines.pdf"
. "$(dirname "$0")/script_setup.sh"

statuses=()
for attempt in 1 2 3 4 5 6 7 8; do
  out="$work/out$attempt"
  mkdir -p "$out"
  bash -c '"$@" 2>/dev/null & pid=$!; sleep 0.01; kill -INT "$pid"; wait "$pid"' _ \
    "$exe" -h "$work/log" -i "$source_pdf" -o "$out/" -k 1
  status=$?
  statuses+=("$status")
  [ "$status" -eq 104 ] && break
done
[ "${statuses[-1]}" -eq 104 ] ||
  fail "a SIGINT 10 ms after the start did not stop the split: statuses ${statuses[*]}"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "a SIGINT 10 ms after the start stopped the split (attempts: ${statuses[*]})"
