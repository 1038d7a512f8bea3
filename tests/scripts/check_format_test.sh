#!/usr/bin/env bash
# scripts/check-format accepts a file laid out as .clang-format says, refuses the same file with
# one line laid out otherwise (naming it), and --fix gives back the accepted layout.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cat > "$tmp/good.cpp" <<'CPP'
#include <cstdint>

namespace kalvio {

int64_t Twice(int64_t value) { return value * 2; }

} // namespace kalvio
CPP
"$root/scripts/check-format" "$tmp/good.cpp" || { echo "a well laid out file was refused"; exit 1; }

sed 's/int64_t Twice(int64_t value) { return value \* 2; }/int64_t Twice( int64_t value ){return value*2;}/' \
  "$tmp/good.cpp" > "$tmp/planted.cpp"
if cmp -s "$tmp/good.cpp" "$tmp/planted.cpp"; then echo "the misformatted line was not planted"; exit 1; fi
if out=$("$root/scripts/check-format" "$tmp/planted.cpp" 2>&1); then
  echo "a misformatted line was accepted"; exit 1
fi
grep -q "planted.cpp:5" <<<"$out" || { echo "the refusal does not name the line: $out"; exit 1; }

"$root/scripts/check-format" --fix "$tmp/planted.cpp"
cmp "$tmp/good.cpp" "$tmp/planted.cpp" || { echo "--fix did not restore the layout"; exit 1; }
echo "check-format: accepts, refuses, fixes"
