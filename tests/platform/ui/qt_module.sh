#!/usr/bin/env bash
# The graphical back end is a module the programs open only when they show a window: a quiet
# run, --help and a run without a display map no Qt library, even where a display is there (the
# loader's own record, LD_DEBUG=files, tells every library mapped). With Qt (QT=1): a run that
# shows a window does map it; a program whose module is missing says so in one line naming it,
# and then quorvexcl goes on without a window while quorvexgui and quorvexdemo end with 1; a
# module beside the program is found there.
# Usage: qt_module.sh QUORVEXCL QUORVEXGUI QUORVEXDEMO CORPUS QT(0/1)
set -u
cl=$1 gui=$2 demo=$3 corpus=$4 qt=$5
source_pdf="$corpus/pdflatex-4-pages-classic.pdf"
. "$(dirname "$0")/../../apps/cli/script_setup.sh"

# run_mapping PROGRAM ARGS...: runs it; its status in $status, its standard error in $work/err,
# and the Qt libraries and modules the loader mapped into it in $mapped (one per line).
run_mapping() {
  rm -f "$work"/ld.*
  status=0
  timeout 120 env LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$@" >"$work/out" 2>"$work/err" ||
    status=$?
  [ -n "$(cat "$work"/ld.* 2>/dev/null)" ] || fail "$*: the loader recorded nothing"
  mapped=$(cat "$work"/ld.* 2>/dev/null |
           grep -oE 'file=[^ ]*(libQt6[A-Za-z]*|quorvex-ui-qt)[^ ]*' | sort -u)
}

# no_qt WHAT PROGRAM ARGS...: the run maps no Qt library and ends with status 0.
no_qt() {
  local what=$1
  shift
  run_mapping "$@"
  [ -z "$mapped" ] || fail "$what maps Qt: $(echo $mapped)"
  [ "$status" -eq 0 ] || fail "$what: status $status: $(head -c 300 "$work/err")"
}

# A display is there (the offscreen platform needs no server), yet nothing is shown.
mkdir -p "$work/quiet" "$work/plain"
QT_QPA_PLATFORM=offscreen no_qt "a quiet split" \
  "$cl" -h "$work/quiet.log" -i "$source_pdf" -o "$work/quiet/" -k 1
[ "$(ls "$work/quiet" | wc -l)" -eq 4 ] || fail "the quiet split wrote $(ls "$work/quiet" | wc -l) files"
QT_QPA_PLATFORM=offscreen no_qt "quorvexcl --help" "$cl" --help
QT_QPA_PLATFORM=offscreen no_qt "quorvexdemo --help" "$demo" --help
# No display: the split goes on without a window.
no_qt "a split without a display" "$cl" -i "$source_pdf" -o "$work/plain/" -k 1
run_mapping "$gui"
[ -z "$mapped" ] || fail "quorvexgui without a display maps Qt: $(echo $mapped)"
[ "$status" -eq 1 ] || fail "quorvexgui without a display: status $status"

if [ "$qt" = 1 ]; then
  # A split from switches shows its window and progress dialog, then ends by itself.
  mkdir "$work/shown"
  QT_QPA_PLATFORM=offscreen run_mapping "$cl" -i "$source_pdf" -o "$work/shown/" -k 1
  grep -q 'quorvex-ui-qt.so' <<<"$mapped" && grep -q 'libQt6Widgets' <<<"$mapped" ||
    fail "a split with its window maps no graphical back end: $(echo $mapped)"
  [ "$status" -eq 0 ] || fail "a split with its window: status $status: $(head -c 300 "$work/err")"
  [ "$(ls "$work/shown" | wc -l)" -eq 4 ] || fail "the split with its window wrote $(ls "$work/shown" | wc -l) files"

  # The programs copied where no module is: beside them nor in ../lib/quorvex.
  mkdir -p "$work/copy/bin" "$work/missing"
  cp "$cl" "$gui" "$demo" "$work/copy/bin/"
  copied_cl="$work/copy/bin/${cl##*/}"
  QT_QPA_PLATFORM=offscreen run_mapping "$copied_cl" -i "$source_pdf" -o "$work/missing/" -k 1
  [ -z "$mapped" ] || fail "quorvexcl without its module maps Qt: $(echo $mapped)"
  [ "$status" -eq 0 ] || fail "quorvexcl without its module: status $status"
  [ "$(ls "$work/missing" | wc -l)" -eq 4 ] ||
    fail "quorvexcl without its module wrote $(ls "$work/missing" | wc -l) files"
  [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '^quorvexcl: .*quorvex-ui-qt\.so.*without a window$' "$work/err" ||
    fail "quorvexcl without its module said: $(cat "$work/err")"
  for program in "$gui" "$demo"; do
    name=${program##*/}
    QT_QPA_PLATFORM=offscreen run_mapping "$work/copy/bin/$name"
    [ "$status" -eq 1 ] || fail "$name without its module: status $status"
    [ -z "$mapped" ] || fail "$name without its module maps Qt: $(echo $mapped)"
    [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "^$name: .*quorvex-ui-qt\.so.*missing" "$work/err" ||
      fail "$name without its module said: $(cat "$work/err")"
  done

  # A module beside the program is taken.
  module=$(dirname "$cl")/../lib/quorvex/quorvex-ui-qt.so
  cp "$module" "$work/copy/bin/"
  mkdir "$work/beside"
  QT_QPA_PLATFORM=offscreen run_mapping "$copied_cl" -i "$source_pdf" -o "$work/beside/" -k 1
  grep -q 'file=/.*/copy/bin/quorvex-ui-qt\.so' <<<"$mapped" ||
    fail "the module beside the program was not taken: $(echo $mapped)"
  [ "$status" -eq 0 ] && ! grep -q quorvex-ui-qt "$work/err" ||
    fail "quorvexcl with its module beside it: status $status: $(head -c 300 "$work/err")"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures checks of the graphical back end's module failed" >&2
  exit 1
fi
echo "all checks of the graphical back end's module passed"
