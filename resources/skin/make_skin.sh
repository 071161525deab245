#!/usr/bin/env bash
# Draws the skin images with ImageMagick. The PNGs are kept in the repository; run this again
# after changing a colour or a glyph. Image lists hold their states side by side: normal,
# hover, pressed, disabled.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

BG=("#5a3d26" "#b78c67" "#653812" "#3c3631")
FG=("#ffffff" "#ffffff" "#ffffff" "#91a7c0")

# strip NAME W H STATES RADIUS DRAW...: one rounded cell per state with the glyph on top.
strip() {
  local name=$1 w=$2 h=$3 states=$4 radius=$5; shift 5
  local cells=()
  for ((s = 0; s < states; s++)); do
    convert -size "${w}x${h}" xc:none -fill "${BG[$s]}" \
      -draw "roundrectangle 0,0 $((w - 1)),$((h - 1)) $radius,$radius" \
      -fill "${FG[$s]}" -stroke "${FG[$s]}" "$@" "$tmp/$name-$s.png"
    cells+=("$tmp/$name-$s.png")
  done
  convert "${cells[@]}" +append -strip "$name.png"
}

strip btn_play 44 44 4 8 -strokewidth 0 -draw "polygon 17,12 17,32 33,22"
strip btn_pause 44 44 4 8 -strokewidth 0 -draw "rectangle 14,12 19,32" -draw "rectangle 25,12 30,32"
strip btn_stop 36 36 4 6 -strokewidth 0 -draw "rectangle 11,11 25,25"
strip btn_prev 36 36 4 6 -strokewidth 0 -draw "polygon 25,10 25,26 14,18" -draw "rectangle 10,10 12,26"
strip btn_next 36 36 4 6 -strokewidth 0 -draw "polygon 11,10 11,26 22,18" -draw "rectangle 24,10 26,26"
strip btn_fullscr 36 36 4 6 -fill none -strokewidth 2 \
  -draw "polyline 9,15 9,9 15,9" -draw "polyline 21,9 27,9 27,15" \
  -draw "polyline 27,21 27,27 21,27" -draw "polyline 15,27 9,27 9,21"
strip btn_capture 36 36 4 6 -strokewidth 0 -draw "rectangle 8,12 28,27" -draw "rectangle 14,9 22,12" \
  -fill none -strokewidth 2 -stroke "#00000080" -draw "circle 18,19 18,23"
strip btn_option 32 26 4 5 -strokewidth 0 -draw "rectangle 8,7 24,8" -draw "rectangle 8,12 24,13" \
  -draw "rectangle 8,17 24,18"
strip btn_normal 40 26 4 5 -strokewidth 0
strip btn_mini 30 20 4 4 -strokewidth 0
strip btn_menu 40 26 3 5 -strokewidth 0

# Caption buttons: three states, no frame in the normal state.
BG=("#00000000" "#b78c67" "#653812")
strip sysbtn_close 27 22 3 3 -strokewidth 2 -draw "line 9,6 18,15" -draw "line 18,6 9,15"
strip sysbtn_min 27 22 3 3 -strokewidth 2 -draw "line 8,14 19,14"

# Vertical scroll bar: three states; thumb cells in the upper half, rail cells in the lower.
for s in 0 1 2; do
  thumb=("#8a6a50" "#b78c67" "#653812")
  convert -size 10x20 xc:none -fill "${thumb[$s]}" -draw "roundrectangle 1,0 8,19 3,3" "$tmp/vt$s.png"
  convert -size 10x20 xc:"#2a211b" "$tmp/vr$s.png"
done
convert \( "$tmp/vt0.png" "$tmp/vt1.png" "$tmp/vt2.png" +append \) \
        \( "$tmp/vr0.png" "$tmp/vr1.png" "$tmp/vr2.png" +append \) -append -strip vscrollbar.png

# Window background, a nine-part frame: caption and tool rows (63 high) above the body.
convert -size 100x63 gradient:"#4a3324"-"#2b1d13" \( -size 100x62 xc:"#1c1714" \) -append \
  \( -size 100x25 gradient:"#2b1d13"-"#3a2819" \) -append -strip window_bkgnd.png

# Sliders: rail, the played part, the thumb (normal, hover, pressed), the sound thumb.
convert -size 12x6 xc:none -fill "#3c3631" -draw "roundrectangle 0,0 11,5 3,3" -strip slider_bk.png
convert -size 12x6 xc:none -fill "#b78c67" -draw "roundrectangle 0,0 11,5 3,3" -strip slider_pos.png
i=0
for c in "#e8d3c0" "#ffffff" "#b78c67"; do
  n=(slider_thumb slider_thumb_hover slider_thumb_pressed)
  convert -size 14x14 xc:none -fill "$c" -stroke "#653812" -draw "circle 7,7 7,1" -strip "${n[$i]}.png"
  i=$((i + 1))
done
convert -size 10x14 xc:none -fill "#e8d3c0" -stroke "#653812" -draw "roundrectangle 1,1 8,12 2,2" -strip slider_sound.png

# Tabs: normal, hover, selected.
for t in normal:"#3a2819" hover:"#b78c67" selected:"#653812"; do
  convert -size 20x24 xc:none -fill "${t#*:}" -draw "roundrectangle 0,0 19,27 4,4" -strip "tab_${t%%:*}.png"
done

# The program's icon.
convert -size 32x32 xc:none -fill "#653812" -draw "roundrectangle 0,0 31,31 6,6" \
  -fill "#ffffff" -draw "polygon 11,8 11,24 24,16" -strip logo.png
