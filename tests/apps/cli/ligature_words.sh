#!/usr/bin/env bash
# Words set with ligature glyphs, as the built quorvexcl finds them from a shell: the text
# extraction (-pr, -ex) and a coordinate-file rule that looks for "Definition", on the fixture
# whose fonts name their glyphs (/Differences) and map codes to several units (ToUnicode), and on
# the corpus's 117-page TeX document, whose fonts name their glyphs only. pdftotext is the
# reference reader.
# Usage: ligature_words.sh QUORVEXCL CORPUS_DIR
set -u
exe=$1
corpus=$2
geo="$corpus/geotopo-117-pages-outlines.pdf"
fixture="$(cd "$(dirname "$0")/../../fixtures/real-world" && pwd)/glyph-names-ligatures.pdf"
. "$(dirname "$0")/script_setup.sh"
if ! command -v pdftotext >/dev/null || ! command -v pdfinfo >/dev/null || ! command -v iconv >/dev/null; then
  echo "pdftotext, pdfinfo and iconv are needed"
  exit 77
fi

# extract NAME ARGS...: runs quorvexcl with -o $work/NAME.txt and writes it as UTF-8 to NAME.utf8.
extract() {
  local name=$1
  shift
  "$exe" -h "$work/$name.log" "$@" -o "$work/$name.txt" || fail "$name: status $?"
  iconv -f UTF-16LE -t UTF-8 "$work/$name.txt" >"$work/$name.utf8" || fail "$name: not UTF-16LE"
}
# occurrences TEXT FILE
occurrences() { grep -o -- "$1" "$2" | wc -l; }

# The fixture: every word as pdftotext reads it, ligatures of glyph names and of CMaps alike,
# "Definition" as often as pdftotext finds it. (pdftotext also shows the 40 units of one
# destination, which the map keeps to 32.)
extract fixture -i "$fixture" -pr 1-2
pdftotext "$fixture" "$work/fixture.ref"
for word in Definition Auflage offen efficient Raffles Weiß Café Profile Smile😀 ffix Versa It’s \
    ﬁrst ZZ fggure fhigh Baffle ABC ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF; do
  grep -qF -- "$word" "$work/fixture.utf8" || fail "fixture -pr: '$word' missing"
done
want=$(occurrences Definition "$work/fixture.ref")
got=$(occurrences Definition "$work/fixture.utf8")
[ "$want" -eq 4 ] && [ "$got" -eq "$want" ] || fail "fixture: Definition $got times, pdftotext $want"

# The 117-page document: its title page, its sharp s, and "Definition" on the pages where
# pdftotext reads it (the pages whose font for it is beyond their tenth font keep raw codes).
extract geo-first -i "$geo" -ex
grep -qF "0. Auflage, 31. Dezember 2016" "$work/geo-first.utf8" || fail "geo -ex: no Auflage"
extract geo -i "$geo" -pr 1-117
grep -qF "Weiß, Ringbindung" "$work/geo.utf8" || fail "geo -pr: no Weiß"
want=$(pdftotext "$geo" - | grep -o Definition | wc -l)
got=$(occurrences Definition "$work/geo.utf8")
[ "$got" -ge 100 ] && [ "$got" -le "$want" ] || fail "geo: Definition $got times, pdftotext $want"

# A rule looking for "Definition" starts a fragment at every page that shows it: each fragment
# after the first opens with a page on which pdftotext reads the word, and the fragments hold
# the 117 pages.
printf 'splitiftextispresent 0 0 0 0 "Definition"\n' >"$work/definition.crd"
mkdir -p "$work/split"
"$exe" -h "$work/split.log" -i "$geo" -o "$work/split/" -x "$work/definition.crd" ||
  fail "split: status $?"
fragments=$(ls "$work/split" | wc -l)
[ "$fragments" -ge 55 ] || fail "split: $fragments fragments"
pages=0
for file in "$work"/split/*.pdf; do
  pages=$((pages + $(pdfinfo "$file" | awk '/^Pages:/ {print $2}')))
  [ "$(basename "$file")" = geotopo-117-pages-outlines.pdf ] && continue
  pdftotext -l 1 "$file" - | grep -q Definition || fail "split: $(basename "$file") opens without it"
done
[ "$pages" -eq 117 ] || fail "split: $pages pages in the fragments"

[ "$failures" -eq 0 ] || exit 1
echo "ligature words: all checks passed"
