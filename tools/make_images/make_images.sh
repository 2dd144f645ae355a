#!/bin/sh
# Builds the player's images in data/gfx from the drawing program beside this script, with
# FreeType (libfreetype-dev) and DejaVu Sans (fonts-dejavu-core) for the logo's lettering.
# Usage: tools/make_images/make_images.sh [PREVIEW_DIR]   (PPM previews, also enlarged PNGs
# when ImageMagick is installed)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
fonts=/usr/share/fonts/truetype/dejavu
tool=$(mktemp -d)
trap 'rm -rf "$tool"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra -o "$tool/make_images" "$here/make_images.cpp" $(pkg-config --cflags --libs freetype2)
mkdir -p "$root/data/gfx"
"$tool/make_images" "$fonts/DejaVuSans-Bold.ttf" "$fonts/DejaVuSans.ttf" "$root/data/gfx" "$@"
if [ $# -gt 0 ] && command -v convert >/dev/null; then
    for f in "$1"/*.ppm; do convert "$f" -scale 800% "${f%.ppm}.png"; done
fi
