#!/usr/bin/env bash
# scripts/check-layers: the repository's sources pass; a copy with an include planted against the
# layers fails and names it (an upward include, and one into a library of the same layer that is
# not linked).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
check="$root/scripts/check-layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$check" "$root/src" >/dev/null || fail "the repository's sources do not pass"

plant() { # FILE INCLUDE: a copy of the sources with the include added to FILE
  rm -rf "$work/src"
  cp -r "$root/src" "$work/src"
  printf '#include "%s"\n' "$2" >>"$work/src/$1"
}

plant dv/dvcodes.cpp media/pipeline.h
if out=$("$check" "$work/src" 2>&1); then fail "an upward include passed"; fi
grep -q "^dv/dvcodes.cpp:[0-9]*: dv -> media (points up)$" <<<"$out" || fail "upward include not named: $out"

plant files/settings.cpp commands/commandclasses.h
if out=$("$check" "$work/src" 2>&1); then fail "an include of an unlinked library of the same layer passed"; fi
grep -q "^files/settings.cpp:[0-9]*: files -> commands (same layer, library not linked)$" <<<"$out" \
  || fail "same-layer include not named: $out"

echo "check-layers: 3 passed, 0 failed"
