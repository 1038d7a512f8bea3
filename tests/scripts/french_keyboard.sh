#!/usr/bin/env bash
# Runs a test program on a real X server (Xvfb) whose keyboard is French. This Xvfb ignores
# keymaps set once it runs (setxkbmap, xkbcomp), so the layout is its start-up one: a copy of the
# system's keyboard descriptions in which the default layout is the French one.
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r /usr/share/X11/xkb "$work/xkb"
printf 'default partial alphanumeric_keys modifier_keys\nxkb_symbols "basic" {\n    include "fr(basic)"\n};\n' \
  >"$work/xkb/symbols/us"
export QT_QPA_PLATFORM=xcb
# libxkbcommon-x11 hands strndup names that are not NUL-terminated within the length it gives
# (it reads no further, but the sanitizer's strict string check measures the whole string).
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
# The X platform's one-time allocations in GLib and D-Bus (the accessibility bridge looking for a
# session bus), whose stacks end inside those libraries, join the project's list of such leaks.
if [ -n "${LSAN_OPTIONS:-}" ]; then
  listed=
  IFS=: read -ra options <<<"$LSAN_OPTIONS"
  for option in "${options[@]}"; do
    case $option in suppressions=*) listed=${option#suppressions=} ;; esac
  done
  { if [ -n "$listed" ]; then cat "$listed"; fi; echo "leak:libdbus-1.so"; echo "leak:libglib-2.0.so"; } >"$work/lsan.supp"
  export LSAN_OPTIONS="$LSAN_OPTIONS:suppressions=$work/lsan.supp"
fi
xvfb-run -a -s "-screen 0 1280x1024x24 -xkbdir $work/xkb" "$program"
