#!/bin/bash
# The server's dynamic symbol table defines exactly its four entry points.
set -u
got=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
want='DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer '
if [ "$got" != "$want" ]; then
  echo "exported: $got"
  exit 1
fi
