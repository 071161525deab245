#!/usr/bin/env bash
# The Linux and the Windows builds give the same answers: both run on the same recordings, in a
# folder tree with nested folders and Cyrillic and Chinese names, and every answer must be the
# same bytes: info, scan --details, frames, gps (GPX), the repaired file, the exported AVI files
# (with subtitles) and quillon's AVI.
#   tests/windows/same-answers.sh LINUX_BIN WINDOWS_BIN
# LINUX_BIN holds vidorra-cli, quillon and vidorra-fixtures; WINDOWS_BIN vidorra-cli.exe and
# quillon.exe, which run under Wine ($WINE, default wine64 or wine; $WINEPREFIX as set).
#
# Paths: every command is given paths relative to the tree's top, from there, so both programs
# print the same text for them. Where an answer holds a path the program made absolute (scan),
# the top folder's path is replaced by "<top>" in both answers. Windows joins the paths it finds
# itself with "\" (escaped "\\" in JSON): the Windows answers get "\\" turned into "/" before
# the comparison. Nothing else is changed; no answer here holds a backslash of its own (the
# recordings' text fields are plain).
set -euo pipefail
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
WINE=${WINE:-$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)}
export TZ=UTC0 LC_ALL=C.UTF-8 WINEDEBUG=${WINEDEBUG:--all}

work=$(mktemp -d "${TMPDIR:-/tmp}/vidorra-same-XXXXXXXX")
trap 'rm -rf "$work"' EXIT
top="$work/Архив записей"
mkdir -p "$top"
cd "$top"

# The recordings: a one-file and a per-channel recording two folders deep, an old version
# beside them, each in folders named in Cyrillic and Chinese.
deep="Грузовик 7/车辆 二号/2026"
mkdir -p "$deep" "老 версия"
"$linux/vidorra-fixtures" file 8.00 "$deep/" --channels 2 --seconds 4 >/dev/null
"$linux/vidorra-fixtures" file 5.02 "$deep/" --seconds 3 >/dev/null
"$linux/vidorra-fixtures" file 3.00 "老 версия/" --seconds 3 >/dev/null
mapfile -t recordings < <(find . -type f -name '*.264' | sed 's|^\./||' | sort)
[ "${#recordings[@]}" -ge 3 ] || { echo "same-answers: the fixtures wrote ${#recordings[@]} recordings" >&2; exit 1; }

failures=0 checks=0
fail() { checks=$((checks + 1)); failures=$((failures + 1)); echo "$1"; }
compare() {   # NAME LINUX_FILE WINDOWS_FILE
    if cmp -s "$2" "$3"; then
        checks=$((checks + 1))
        echo "same: $1"
    else
        fail "DIFFERENT: $1"
        diff <(head -c 4000 "$2" | od -c | head -40) <(head -c 4000 "$3" | od -c | head -40) | head -20 || true
    fi
}
# The top folder's own path (scan prints absolute paths) becomes "<top>" in both answers; Wine
# shows it on drive Z:.
normalise() {   # FILE [windows]
    if [ "${2:-}" = windows ]; then sed -e 's|\\\\|/|g' "$1" > "$1.n" && mv "$1.n" "$1"; fi
    TOP="$top" perl -pe 's/(?:[A-Za-z]:)?\Q$ENV{TOP}\E/<top>/g' "$1" > "$1.n" && mv "$1.n" "$1"
}

# One answer on standard output: NAME then the command line after the program's name.
answer() {
    local label=$1; shift
    local name=${label//\//_}
    local out="$work/out"; mkdir -p "$out"
    local ls=0 ws=0
    "$linux/vidorra-cli" -q "$@" > "$out/$name.linux" 2>"$out/$name.linux.err" || ls=$?
    "$WINE" "$windows/vidorra-cli.exe" -q "$@" > "$out/$name.windows" 2>"$out/$name.windows.err" || ws=$?
    normalise "$out/$name.linux"
    normalise "$out/$name.windows" windows
    if [ "$ls" -ne 0 ] || [ "$ws" -ne 0 ]; then
        fail "FAILED: $label (exit $ls on Linux, $ws on Windows)"
        cat "$out/$name.linux.err" "$out/$name.windows.err" >&2
        return
    fi
    [ -s "$out/$name.linux" ] || { fail "EMPTY: $label"; return; }
    compare "$label" "$out/$name.linux" "$out/$name.windows"
}

for r in "${recordings[@]}"; do
    answer "info $r" info "$r"
    answer "frames $r" frames "$r"
done
answer "scan --details" scan --details .
answer "gps (GPX) of the folder" gps "$deep" --format gpx --out -

# The day and range of the deep folder's recordings, from the first one's name.
name=$(basename "$(ls "$deep"/*.264 | head -1)")
day=$(sed -E 's/^[^_]*_([0-9]{4})([0-9]{2})([0-9]{2})_.*/\1-\2-\3/' <<<"$name")

# A repair: a recording that lost its index, one copy for each build.
for os in linux windows; do mkdir -p "repair-$os"; done
damaged=$(ls "$deep"/*.264 | tail -1)
for os in linux windows; do
    cp "$damaged" "repair-$os/$(basename "$damaged")"
    size=$(stat -c %s "$damaged")
    truncate -s $((size * 3 / 4)) "repair-$os/$(basename "$damaged")"
done
"$linux/vidorra-cli" -q repair "repair-linux/$(basename "$damaged")" >/dev/null || true
"$WINE" "$windows/vidorra-cli.exe" -q repair "repair-windows/$(basename "$damaged")" >/dev/null || true
compare "repaired $(basename "$damaged")" "repair-linux/$(basename "$damaged")" "repair-windows/$(basename "$damaged")"

# An AVI export with subtitles: the same file names and the same bytes.
mkdir -p "экспорт linux" "экспорт windows"
"$linux/vidorra-cli" -q export "$deep" --date "$day" --from 00:00:00 --to 23:59:59 --format avi --subtitles \
    --out "экспорт linux" >/dev/null
"$WINE" "$windows/vidorra-cli.exe" -q export "$deep" --date "$day" --from 00:00:00 --to 23:59:59 --format avi \
    --subtitles --out "экспорт windows" >/dev/null
exported=$(cd "экспорт linux" && find . -type f | sort)
if [ -z "$exported" ] || [ "$exported" != "$(cd "экспорт windows" && find . -type f | sort)" ]; then
    fail "DIFFERENT: exported files: $(echo $exported) / $(cd "экспорт windows" && find . -type f | sort | tr '\n' ' ')"
else
    while IFS= read -r f; do compare "export $f" "экспорт linux/$f" "экспорт windows/$f"; done <<<"$exported"
fi

# quillon converts the old recording to an AVI.
old=$(ls "老 версия"/*.264 | head -1)
"$linux/quillon" "$old" "quillon linux.avi" >/dev/null
"$WINE" "$windows/quillon.exe" "$old" "quillon windows.avi" >/dev/null
if [ -s "quillon linux.avi" ]; then
    compare "quillon AVI" "quillon linux.avi" "quillon windows.avi"
else
    fail "EMPTY: quillon AVI"
fi

passed=$((checks - failures))
echo "same-answers: $passed passed, $failures failed"
[ "$failures" -eq 0 ]
