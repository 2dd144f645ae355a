#!/bin/sh
# Builds data/hello.chr from DejaVu Sans (Debian package fonts-dejavu-core) with FreeType
# (libfreetype-dev). Usage: tools/make_font/make_font.sh [PREVIEW.pgm]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
size=11
tool=$(mktemp -d)
trap 'rm -rf "$tool"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra -o "$tool/make_font" "$here/make_font.cpp" $(pkg-config --cflags --libs freetype2)
"$tool/make_font" "$font" "$size" "$root/data/hello.chr" "$@"
