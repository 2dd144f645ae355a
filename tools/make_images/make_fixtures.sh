#!/bin/sh
# Makes the image fixtures of tests/text_images/fixtures with ImageMagick (Debian package
# imagemagick), each with ImageMagick's own decoding beside it as NAME.rgb (8-bit red, green,
# blue triples, rows from the top) for the tests to compare against.
# Usage: tools/make_images/make_fixtures.sh
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/tests/text_images/fixtures"
mkdir -p "$out"
cd "$out"
im=convert


# GIF: a full 256-entry table in every accepted file (more than 128 colours).
$im -size 48x32 -seed 7 plasma:red-blue -colors 256 gif256.gif
$im -size 48x32 -seed 7 plasma:red-blue -colors 256 -set comment "made for the tests" -delay 10 gif_ext.gif
$im gif256.gif -interlace GIF gif_interlaced.gif
$im -size 48x32 -seed 7 plasma:red-blue -colors 16 gif16.gif
$im -size 320x240 -seed 3 plasma: -colors 256 +dither gif_large.gif
$im -size 61x47 -seed 5 xc: +noise Random -colors 256 gif_noise.gif

# BMP: 24-bit rows of every pad size (3 * width mod 4 = 3, 2, 1, 0), an 8-bit file with a
# full palette, and two kinds the 24-bit loader must refuse.
for size in 5x3 6x4 7x5 8x2; do
    $im -size "$size" -seed 11 xc: +noise Random -type TrueColor "BMP3:bmp24_$size.bmp"
done
$im -size 48x32 -seed 7 plasma:red-blue -type TrueColor BMP3:bmp24.bmp
$im -size 48x32 -seed 7 plasma:red-blue -colors 256 -type Palette -compress None BMP3:bmp8.bmp
$im -size 48x32 -seed 7 plasma:red-blue -colors 256 -type Palette -compress RLE BMP3:bmp8_rle.bmp
$im -size 8x4 -seed 11 xc: +noise Random -alpha set -channel A -evaluate set 50% +channel \
    -define bmp3:alpha=true BMP3:bmp32.bmp

# PCX: 8-bit with a palette, at an even and an odd width.
$im -size 48x32 -seed 7 plasma:red-blue -colors 256 -type Palette pcx8.pcx
$im -size 47x31 -seed 7 plasma:red-blue -colors 256 -type Palette pcx8_odd.pcx

for f in gif256.gif gif_ext.gif gif_interlaced.gif gif_large.gif gif_noise.gif \
         bmp24_5x3.bmp bmp24_6x4.bmp bmp24_7x5.bmp bmp24_8x2.bmp bmp24.bmp bmp8.bmp pcx8.pcx pcx8_odd.pcx; do
    $im "$f" -depth 8 "rgb:${f%.*}.rgb"
done
