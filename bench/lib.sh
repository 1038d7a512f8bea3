# Sourced by every bench script: where the build measured is and how it is made.
#   KALVIO_BUILD     the build folder (default: build-rel beside the sources)
#   KALVIO_NO_BUILD  when set (to anything), measures that build as it is: nothing installed
#                    nor built
# Otherwise installs what is missing and builds Release: only the tool and the clip generator.
# Each script prints its figures, and its ratio on the last line.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${KALVIO_BUILD:-$root/build-rel}"
if [ -z "${KALVIO_NO_BUILD:-}" ]; then
  "$root/scripts/install-deps"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"$(nproc)" --target kalvio-cli kalvio-makeclips >/dev/null
fi
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now() { date +%s%N; }
