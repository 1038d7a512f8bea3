# Sourced by every bench script: where the build measured is and how it is made.
#   KALVIO_BUILD     the build folder (default: build-rel beside the sources)
#   KALVIO_NO_BUILD  when set (to anything), measures that build as it is: nothing installed
#                    nor built
#   KALVIO_BUILD_LOCK  the lock every build of this tree takes (default /tmp/kalvio-build.lock)
# Otherwise installs what is missing and builds Release, under the lock: only the tool, the clip
# generator and the programs of bench/tools.
# Each script prints its figures, and its ratio on the last line.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${KALVIO_BUILD:-$root/build-rel}"
if [ -z "${KALVIO_NO_BUILD:-}" ]; then
  "$root/scripts/install-deps"
  lock="${KALVIO_BUILD_LOCK:-/tmp/kalvio-build.lock}"
  flock "$lock" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  flock "$lock" cmake --build "$build" -j"$(nproc)" \
    --target kalvio-cli kalvio-makeclips kalvio-bench-listing kalvio-bench-longclip kalvio-bench-viewseek \
    kalvio kalvio-bench-firstwindow >/dev/null
fi
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
now() { date +%s%N; }
