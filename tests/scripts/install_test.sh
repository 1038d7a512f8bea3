#!/usr/bin/env bash
# cmake --install of the build given: the two programs, the desktop entry that offers to open AVI
# files with Kalvio, its icon and the software centre's description, each where a desktop looks;
# the entry and the description pass the desktop's own validators; the installed kalvio-cli runs.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work" cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }

root="$work/usr"
for f in bin/kalvio bin/kalvio-cli share/applications/kalvio.desktop \
  share/icons/hicolor/scalable/apps/kalvio.svg share/metainfo/org.example.kalvio.Kalvio.metainfo.xml; do
  [ -f "$root/$f" ] || fail "$f is not installed"
done
[ -x "$root/bin/kalvio" ] && [ -x "$root/bin/kalvio-cli" ] || fail "the programs are not executable"

entry="$root/share/applications/kalvio.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
grep -qx 'MimeType=video/vnd.avi;video/x-msvideo;video/avi;video/msvideo;video/dv;' "$entry" || fail "the entry's MIME types"
grep -qx 'Exec=kalvio %F' "$entry" || fail "the entry's Exec line"
grep -qx 'Icon=kalvio' "$entry" || fail "the entry's icon"
appstreamcli validate --no-net "$root/share/metainfo/org.example.kalvio.Kalvio.metainfo.xml" ||
  fail "appstreamcli rejects the metainfo"

usage=$("$root/bin/kalvio-cli" 2>&1 || true)
grep -q "^usage: kalvio-cli" <<<"$usage" || fail "the installed kalvio-cli does not run: $usage"
echo "installed and valid"
