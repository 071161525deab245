#!/usr/bin/env bash
# Renders the PNG sizes of the application icons from their SVGs (librsvg2-bin). The PNGs are
# kept in the repository so that building needs no SVG renderer; run this after changing an SVG.
set -euo pipefail
cd "$(dirname "$0")"
for name in vidorra quillon; do
  for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "icons/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$name.svg" -o "icons/${size}x${size}/$name.png"
  done
done
