#!/usr/bin/env bash
# The viewer's window under Xvfb: screenshots kept in the build tree, red only with an overlay,
# run-start crosses on the page's ink at 150 %, page sizes equal to QPdfDocument's.
# usage: window_shots.sh QUORVEXVIEWER CORPUS-DIR SHOTS-DIR
# Every run shares one X server: the one on $DISPLAY (the tests start the script under
# xvfb-run), or one started here when there is none.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@"
fi
viewer=$1 corpus=$2 shots=$3
mkdir -p "$shots"
run() { "$viewer" "$@" 2>"$shots/stderr.txt"; }
check=$(dirname "$0")/window_shots.py

for name in pdflatex-4-pages-classic rotated-4-pages; do
  pdf=$corpus/$name.pdf
  for page in 1 2; do
    run --page "$page" --screenshot "$shots/$name-$page-window.png" \
        --page-shot "$shots/$name-$page-plain.png" "$pdf"
    run --page "$page" --run ZNKT:KQVA:New --run "ZNKT:KQVA:Show Text" \
        --page-shot "$shots/$name-$page-text.png" "$pdf"
    run --page "$page" --zoom 150 --run ZNKT:KQVA:New --run "ZNKT:KQVA:Show Run Start" \
        --page-shot "$shots/$name-$page-runs150.png" --display-list "$shots/$name-$page-runs150.txt" "$pdf"
    run --page "$page" --zoom 150 --page-shot "$shots/$name-$page-plain150.png" "$pdf"
    /usr/bin/python3 "$check" red-none "$shots/$name-$page-plain.png"
    /usr/bin/python3 "$check" red-some "$shots/$name-$page-text.png"
    /usr/bin/python3 "$check" red-some "$shots/$name-$page-runs150.png"
    /usr/bin/python3 "$check" crosses "$shots/$name-$page-plain150.png" "$shots/$name-$page-runs150.txt"
  done
done
# The overlay's text runs on past the page's right edge, over the grey of the page view.
pdf=$corpus/pdflatex-4-pages-classic.pdf
run --run ZNKT:KQVA:New --run "ZNKT:KQVA:Show Text" --page-shot "$shots/text-beyond.png" \
    --display-list "$shots/text-beyond.txt" "$pdf"
/usr/bin/python3 "$check" red-beyond-page "$shots/text-beyond.png" "$shots/text-beyond.txt"

# On an 800x600 screen the first window fits.
xvfb-run -a -n 290 -s "-screen 0 800x600x24 -noreset" "$viewer" --screenshot "$shots/window-800x600.png" "$pdf" \
    2>"$shots/stderr.txt"
/usr/bin/python3 "$check" fits "$shots/window-800x600.png" 800 600

# Paging keys turn the page whichever child has the focus; the status bar follows.
run --key tabs:End --key scroll:PgUp --key page:Home --key toolbar:PgDown --key tabs:PgDown \
    --key scroll:Home --key page:PgUp "$pdf" > "$shots/paging.txt"
diff -u - "$shots/paging.txt" <<'EOF'
tabs End: Page 4 of 4 | 100%
scroll PgUp: Page 3 of 4 | 100%
page Home: Page 1 of 4 | 100%
toolbar PgDown: Page 2 of 4 | 100%
tabs PgDown: Page 3 of 4 | 100%
scroll Home: Page 1 of 4 | 100%
page PgUp: Page 1 of 4 | 100%
EOF

# So do the zoom keys, through the zoom steps, back to the start zoom (the one --zoom gave) with
# Ctrl+0; Shift and the keypad make no difference, Ctrl with another key and keys without Ctrl
# are no zoom keys. The page is drawn at the zoom shown.
run --zoom 150 --key page:Ctrl++ --key tabs:Ctrl+= --key scroll:Ctrl+- --key toolbar:Ctrl+- \
    --key page:Ctrl+- --key page:Ctrl+0 --key page:Ctrl+Shift+= --key scroll:Ctrl+Num++ \
    --key tabs:Ctrl+Num+- --key page:Ctrl+9 --key page:+ --key page:Alt++ --key page:Ctrl+0 \
    --key page:Ctrl+0 --key page:End \
    --page-shot "$shots/zoom-keys-150.png" "$pdf" > "$shots/zoom-keys.txt"
diff -u - "$shots/zoom-keys.txt" <<'EOF'
page Ctrl++: Page 1 of 4 | 188%
tabs Ctrl+=: Page 1 of 4 | 234%
scroll Ctrl+-: Page 1 of 4 | 188%
toolbar Ctrl+-: Page 1 of 4 | 150%
page Ctrl+-: Page 1 of 4 | 120%
page Ctrl+0: Page 1 of 4 | 150%
page Ctrl+Shift+=: Page 1 of 4 | 188%
scroll Ctrl+Num++: Page 1 of 4 | 234%
tabs Ctrl+Num+-: Page 1 of 4 | 188%
page Ctrl+9: Page 1 of 4 | 188%
page +: Page 1 of 4 | 188%
page Alt++: Page 1 of 4 | 188%
page Ctrl+0: Page 1 of 4 | 150%
page Ctrl+0: Page 1 of 4 | 150%
page End: Page 4 of 4 | 150%
EOF
run --zoom 150 --page 4 --page-shot "$shots/zoom-150.png" "$pdf"
cmp "$shots/zoom-keys-150.png" "$shots/zoom-150.png" ||
  { echo "the page after the zoom keys differs from the page shown at 150 %"; exit 1; }

# Menus and toolbar as the window shows them: without a file, and after New.
here=$(dirname "$0")
run --dump-menus "$corpus/pdflatex-4-pages-classic.pdf" > "$shots/menus.txt"
diff -u "$here/window_menus.txt" "$shots/menus.txt"
run --run ZNKT:KQVA:New --dump-menus "$corpus/pdflatex-4-pages-classic.pdf" > "$shots/menus-new.txt"
diff -u "$here/window_menus_new.txt" "$shots/menus-new.txt"

for pdf in "$corpus"/*.pdf; do
  case $pdf in *encrypted*) continue ;; esac
  run --check-sizes "$pdf" || { echo "sizes differ: $pdf"; cat "$shots/stderr.txt"; exit 1; }
done
echo "window shots in $shots"
