#!/usr/bin/env bash
# bench/run-all --list prints the plan and builds, makes and runs nothing: not in a build folder
# that does not exist yet, nor in one holding a last run's times, which it shows.
#   run_all_list.sh SOURCE_DIR CORPUS_DIR
set -u
source_dir=$1
corpus=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Every program the runner builds or runs with, as a stub that says it was called; so is the
# input maker (run by absolute path from the tools folder).
mkdir -p "$work/stubs" "$work/tools"
for program in cmake make ninja qpdf mutool pdfseparate pdftotext java javac dpkg-query dpkg git \
               time; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/called"\nexit 1\n' "$program" "$work" \
    > "$work/stubs/$program"
  chmod +x "$work/stubs/$program"
done
printf 'import sys\nopen("%s/called", "a").write("make-big-pdf.py\\n")\nsys.exit(1)\n' "$work" \
  > "$work/tools/make-big-pdf.py"

list() {
  PATH="$work/stubs:$PATH" /usr/bin/python3 "$source_dir/bench/run-all" --list \
    --corpus "$corpus" --tools "$work/tools" "$@" > "$work/out" 2> "$work/err"
}

# No build folder yet.
list --build "$work/build-bench"
status=$?
cat "$work/out" "$work/err"
[ $status -eq 0 ] || fail "status $status without a build folder"
[ ! -e "$work/build-bench" ] || fail "the build folder was made: $(find "$work/build-bench")"
[ ! -e "$work/called" ] || fail "it ran: $(cat "$work/called")"
grep -Eq '^single_pages\.py +single pages +117 pages +\? +ours, qpdf' "$work/out" ||
  fail "no single-page task at 117 pages"
grep -Eq '^single_pages\.py +single pages +4680 pages +\? +ours, qpdf \(opt-in\)' "$work/out" ||
  fail "no single-page task at 4680 pages with its opt-in peer"
grep -Eq '^start_up\.py +start-up: single pages of a small file +4 pages' "$work/out" ||
  fail "the start-up task's page count is not listed"
grep -q 'holds no build yet: a run builds it first' "$work/out" || fail "no word of the build"

# A build folder with a last run's times and no inputs made: the times are shown, nothing is
# added to the folder.
mkdir -p "$work/built"
echo '[["single pages", 117, 12.4], ["single pages", 2340, 30.0]]' > "$work/built/last-times.json"
echo 'CMAKE_BUILD_TYPE:STRING=Release' > "$work/built/CMakeCache.txt"
list --build "$work/built" --sizes 117,2340 --only single_pages
status=$?
cat "$work/out" "$work/err"
[ $status -eq 0 ] || fail "status $status with a build folder"
[ "$(ls -A "$work/built" | tr '\n' ' ')" = "CMakeCache.txt last-times.json " ] ||
  fail "the build folder changed: $(ls -A "$work/built")"
[ ! -e "$work/called" ] || fail "it ran: $(cat "$work/called")"
grep -Eq '^single_pages\.py +single pages +117 pages +12 s ' "$work/out" ||
  fail "the last time at 117 pages is not shown"
grep -q '^2 tasks: 42 s in the last run' "$work/out" || fail "the plan's total is not 2 tasks, 42 s"
! grep -q 'holds no build yet' "$work/out" || fail "a build folder said to hold no build"

[ $failures -eq 0 ] && echo "run-all --list: every check holds"
[ $failures -eq 0 ]
