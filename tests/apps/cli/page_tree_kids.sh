#!/usr/bin/env bash
# Runs the built quorvexcl in every mode over the ten-page fixtures "PAGE01" .. "PAGE10" whose
# page trees hold wrong inner /Count entries (a node claiming a page more at depth 1, 2 or 3, two
# siblings whose errors cancel), and checks with pdftotext that every page lands where the mode
# puts it: each bookmark ("B01", "B03" ...) starts its fragment at its own page, and every page is
# split once. (Kids of every kind are kid_kinds.sh's.)
# Usage: page_tree_kids.sh QUORVEXCL FIXTURES_DIR
set -u
exe=$1
fixtures=$2
command -v pdftotext >/dev/null || exit 77
. "$(dirname "$0")/script_setup.sh"
crd="$work/rules.crd"
# Text no page holds: the coordinate file splits nothing, every page goes into one fragment.
printf 'splitiftextcontainedinbox 200 800 420 770 "NOWHERE"\n' >"$crd"

# The pages of a fragment as "01 02 ...".
pages() { pdftotext "$1" - 2>/dev/null | tr -d '\f' | sed -n 's/^PAGE//p' | tr '\n' ' '; }
# The fragments of a folder as "name=pages;" in name order.
listing() {
  local f
  for f in $(cd "$1" && ls | LC_ALL=C sort); do printf '%s=%s;' "$f" "$(pages "$1/$f")"; done
}
span() { local k out=""; for k in $(seq -w "$1" "$2" | sed 's/^\(.\)$/0\1/'); do out+="$k "; done; printf '%s' "$out"; }

bookmarks_all="B01.PDF=$(span 1 2);B03.PDF=$(span 3 3);B04.PDF=$(span 4 5);B06.PDF=$(span 6 7);B08.PDF=$(span 8 9);B10.PDF=$(span 10 10);"

# check NAME FILE STATUSES EXPECTED ARGS...: the run (output folder out/, or out.pdf / out.txt
# where ARGS name one; ARGS -xx: the paper-size split into out/) exits with one of STATUSES ("0"
# or "0 249") and leaves EXPECTED.
check() {
  local name=$1 file=$2 statuses=$3 expected=$4
  shift 4
  local run="$work/$name"
  mkdir -p "$run/out"
  # The paper-size split takes the whole command line.
  if [ "$1" = -xx ]; then
    (cd "$run" && "$exe" -h "" -xx "$fixtures/$file.pdf" out/ >stdout 2>stderr)
  else
    (cd "$run" && "$exe" -h "" -i "$fixtures/$file.pdf" "$@" >stdout 2>stderr)
  fi
  local status=$? ok=no s
  for s in $statuses; do [ "$status" -eq "$s" ] && ok=yes; done
  [ $ok = yes ] || fail "$name: status $status, expected $statuses ($(head -c 300 "$run/stderr"))"
  local got
  if [ -f "$run/out.txt" ]; then
    got=$(iconv -f UTF-16LE -t UTF-8 "$run/out.txt" | grep -o 'PAGE[0-9]*' | sed 's/PAGE//' | tr '\n' ' ')
  elif [ -f "$run/out.pdf" ]; then
    got=$(pages "$run/out.pdf")
  else
    got=$(listing "$run/out")
  fi
  [ "$got" = "$expected" ] || fail "$name: got '$got', expected '$expected'"
}

singles() {
  local k out=""
  for k in $(seq 1 10); do out+="$1_$k.pdf=$(span "$k" "$k");"; done
  # Sorted by name, as listing gives them.
  printf '%s' "$out" | tr ';' '\n' | grep . | LC_ALL=C sort | sed 's/$/;/' | tr -d '\n'
}

# Every mode over every fixture. A wrong /Count is reported (11001) by the run.
for file in count-lie-depth-1 count-lie-depth-2 count-lie-depth-3 count-lies-cancel-depth-1 \
    count-lies-cancel-depth-2; do
  statuses="0 249"
  check "$file-m" $file "$statuses" "$bookmarks_all" -o out/ -m 1-9
  check "$file-m-ne" $file "$statuses" "$bookmarks_all" -o out/ -m 1-9 -ne
  check "$file-k" $file "$statuses" "$(singles "$file")" -o out/ -k 1
  check "$file-x" $file "$statuses" "$file.pdf=$(span 1 10);" -o out/ -x "$crd"
  check "$file-xx" $file "$statuses" "1_${file}_UnknownP_1.pdf=$(span 1 10);" -xx
  check "$file-r" $file "$statuses" "$(span 4 10)" -o out.pdf -r 4-10
  check "$file-pr" $file "$statuses" "$(span 3 7)" -o out.txt -pr 3-7
  printf '1-2\ta.pdf\n3-10\tb.pdf\n' >"$work/$file.txt"
  check "$file-c" $file "$statuses" "a.pdf=$(span 1 2);b.pdf=$(span 3 10);" -o out/ -c "$work/$file.txt"
done
# In update mode each bookmark leads to the first page of its own fragment, in every fragment.
targets() {
  python3 - "$1" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
objects = dict(re.findall(rb"(\d+) 0 obj(.*?)endobj", data, re.S))
out = []
for title, action in re.findall(rb"/Title \((B\d\d)\).*?/A (\d+) 0 R", data):
    go = objects[action]
    spec = re.search(rb"/F (\d+) 0 R", go).group(1)
    name = re.search(rb"/F \((.*?)\)", objects[spec]).group(1)
    page = re.search(rb"/D \[ (\d+)", go).group(1)
    out.append(b"%s>%s@%s" % (title, name, page))
print(b" ".join(out).decode())
PY
}
want_targets="B01>B01.PDF@0 B03>B03.PDF@0 B04>B04.PDF@0 B06>B06.PDF@0 B08>B08.PDF@0 B10>B10.PDF@0"
for file in count-lie-depth-3 count-lies-cancel-depth-1 count-lies-cancel-depth-2; do
  for fragment in B01.PDF B06.PDF; do
    got=$(targets "$work/$file-m-ne/out/$fragment" 2>&1)
    [ "$got" = "$want_targets" ] || fail "$file-m-ne: bookmarks of $fragment lead to '$got'"
  done
done
# A single bookmark on page 6: the pages before it go to untitled.pdf, not the whole file.
check one-bookmark count-lie-depth-2-one-bookmark "0 249" \
  "B06.PDF=$(span 6 10);untitled.pdf=$(span 1 5);" -o out/ -m 1-9

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "all page-tree runs passed"
