#!/bin/sh
# Makes the bundled sample clips in samples/ from FFmpeg's synthetic sources: video only, fixed
# encoder settings, single-threaded and bit-exact so that a rerun gives the same bytes.
# Usage: tools/make_samples.sh [output directory]   (default: samples/ beside this tool)
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$here/samples"}
mkdir -p "$out"

ff() {
    ffmpeg -hide_banner -loglevel error -nostdin -y -threads 1 "$@"
}
common="-an -map_metadata -1 -fflags +bitexact -flags:v +bitexact -threads 1"

# MPEG-1 video in an MPEG-1 system stream: 352x288, 25 fps, 5 s.
ff -f lavfi -i "testsrc2=size=352x288:rate=25:duration=5" $common \
   -c:v mpeg1video -pix_fmt yuv420p -g 12 -bf 2 -qscale:v 6 \
   -f mpeg "$out/sample-mpeg1.mpg"

# MPEG-2 video in a transport stream: 480x272 (a height that is no multiple of 32), 25 fps, 4 s.
# A white box crosses the bars, 100 pixels a second (overlay's t is the time; drawbox's would be
# the box's thickness).
ff -f lavfi -i "smptebars=size=480x272:rate=25:duration=4[bars];color=white:size=64x64:rate=25[box];[bars][box]overlay=x=t*100:y=40:shortest=1" $common \
   -c:v mpeg2video -pix_fmt yuv420p -g 12 -bf 2 -qscale:v 5 \
   -mpegts_flags +initial_discontinuity -f mpegts "$out/sample-mpeg2.ts"

# Theora in Ogg: 400x300, so the coded frame (400x304) is larger than the picture, 25 fps, 4 s.
ff -f lavfi -i "mandelbrot=size=400x300:rate=25,trim=duration=4" $common \
   -c:v libtheora -pix_fmt yuv420p -g 25 -qscale:v 3 \
   -f ogg "$out/sample-theora.ogg"

# YUV4MPEG2, 4:2:0: 176x144, 12 fps, 2 s (24 frames, about 0.9 MB uncompressed).
ff -f lavfi -i "testsrc2=size=176x144:rate=12:duration=2" $common \
   -pix_fmt yuv420p -f yuv4mpegpipe "$out/sample.y4m"

ls -l "$out"/sample*
