#!/bin/sh
# Compiles the Sejda peer into the folder given (default: build-bench/sejda) on the classpath
# of Debian's pdfsam jars, and prints the classpath to run it with. Exits 1 without javac or
# pdfsam.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../../build-bench/sejda"}
command -v javac >/dev/null 2>&1 || { echo "javac is missing" >&2; exit 1; }
jars=$(dpkg -L pdfsam 2>/dev/null | grep '\.jar$' | tr '\n' ':' | sed 's/:$//') || true
[ -n "$jars" ] || { echo "pdfsam is not installed" >&2; exit 1; }
mkdir -p "$out"
javac -nowarn -d "$out" -cp "$jars" "$here/SejdaSplit.java" >&2
echo "$out:$jars"
