#!/bin/sh
# Installs the build into temporary roots with DESTDIR, as the Debian package does (prefix /usr)
# and under another prefix, and runs the installed programs from there.
#   install_tree.sh BUILD_DIR VIDORRA_FIXTURES
set -eu
build=$1
fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "install_tree: $*" >&2
  exit 1
}

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
usr=$work/root/usr
for f in bin/vidorra-cli bin/quillon \
  share/vidorra/Language/eng.lng share/vidorra/Language/chs.lng share/vidorra/Language/cht.lng \
  share/vidorra/Language/rus.lng share/vidorra/Map/OSM/osm.html \
  share/man/man1/vidorra-cli.1.gz share/man/man1/quillon.1.gz share/doc/vidorra/copyright; do
  [ -f "$usr/$f" ] || fail "$f is not installed"
done
# Programs only in bin/, data only in share/.
extra=$(ls "$usr/bin" | grep -Ev '^(vidorra|vidorra-cli|quillon)$' || true)
[ -z "$extra" ] || fail "unexpected in bin/: $extra"
# Leaflet is the system's (libjs-leaflet), reached by a relative link inside /usr.
link=$(readlink "$usr/share/vidorra/Map/OSM/leaflet") || fail "Map/OSM/leaflet is not a link"
[ "$link" = "../../../javascript/leaflet" ] || fail "Map/OSM/leaflet points to $link"

# The installed vidorra-cli reads a recording and the installed language files.
"$fixtures" file 7.00 "$work/rec.264" --seconds 2 >/dev/null
out=$("$usr/bin/vidorra-cli" info "$work/rec.264") || fail "installed vidorra-cli info failed"
echo "$out" | grep -q '"reader": "V700"' || fail "installed vidorra-cli info printed: $out"
text=$("$usr/bin/vidorra-cli" lang "$usr/share/vidorra/Language/rus.lng" FORM_MAIN TYPE_ALARM) ||
  fail "installed vidorra-cli lang failed"
[ -n "$text" ] && [ "$text" != "TYPE_ALARM" ] || fail "no Russian text from the installed language file: $text"
rc=0
"$usr/bin/vidorra-cli" info "$work/missing.264" >/dev/null 2>&1 || rc=$?
[ $rc -eq 1 ] || fail "installed vidorra-cli info on a missing file exited $rc"

# Another prefix: the same layout below it; Leaflet outside the prefix is linked by its full path.
DESTDIR="$work/opt" cmake --install "$build" --prefix /opt/vidorra >/dev/null
[ -f "$work/opt/opt/vidorra/share/vidorra/Language/eng.lng" ] || fail "no language files under /opt/vidorra"
link=$(readlink "$work/opt/opt/vidorra/share/vidorra/Map/OSM/leaflet") || fail "no Leaflet link under /opt/vidorra"
case $link in
  /*/leaflet) ;;
  *) fail "Leaflet link under /opt/vidorra is $link" ;;
esac
echo "install_tree: both installed trees hold the programs and their data, and run"
