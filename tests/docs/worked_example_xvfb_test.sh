#!/usr/bin/env bash
# The assistant guide's worked example done again as a person does it (on the X display that
# xvfb-run gives): its pictures land in OUT for a person to look at, and the saved coordinate
# file and the split's fragments must be the ones the guide shows.
# Usage: worked_example_xvfb_test.sh QUORVEXVIEWER QUORVEXCL BOOK.pdf OUT GUIDE.md
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/../../docs/guides/worked-example" "$1" "$2" "$3" "$4"
/usr/bin/python3 "$here/guides_test.py" example "$5" "$4"
