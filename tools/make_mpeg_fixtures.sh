#!/bin/sh
# Makes the MPEG test clips with FFmpeg (Debian package ffmpeg), each with FFmpeg's own decoding
# beside it as NAME.yuv (planar, display size, every frame in order) for the tests to compare with.
# Usage: tools/make_mpeg_fixtures.sh OUTDIR   (does nothing when OUTDIR is already complete)
set -eu
out=${1:?usage: make_mpeg_fixtures.sh OUTDIR}
mkdir -p "$out"
cd "$out"
exec 9>"$out/.lock"
flock 9
[ -f done.stamp ] && exit 0

ff="ffmpeg -nostdin -hide_banner -loglevel error -y"
# Moving test pattern; sizes that are not macroblock multiples check coded against display size.
src="-f lavfi -i testsrc2=size=170x136:rate=25"
tone="-f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.5"

$ff $src -frames:v 10 -c:v mpeg1video -g 6 -bf 2 -q:v 4 -f mpeg1video m1v_es.m1v
$ff $src -frames:v 10 -c:v mpeg1video -g 6 -bf 2 -q:v 4 -f mpeg m1v_system.mpg
$ff -t 0.48 $src -t 0.48 $tone -frames:v 12 -map 0:v -map 1:a -c:v mpeg2video -g 6 -bf 2 -q:v 4 \
    -c:a mp2 -f vob m2v_program.mpg
# The audio stream is mapped first, so it takes the first PID.
$ff -t 0.48 $src -t 0.48 $tone -frames:v 12 -map 1:a -map 0:v -c:v mpeg2video -g 6 -bf 2 -q:v 4 \
    -c:a mp2 -f mpegts m2v_transport.ts
$ff $src -frames:v 12 -c:v mpeg2video -g 6 -bf 2 -q:v 4 -f mpeg2video m2v_es.m2v
$ff $src -frames:v 8 -c:v mpeg2video -flags +ilme+ildct -top 1 -g 6 -bf 2 -q:v 4 -f mpeg2video m2v_interlaced.m2v
$ff $src -frames:v 8 -pix_fmt yuv422p -c:v mpeg2video -g 6 -bf 2 -q:v 4 -f mpeg2video m2v_422.m2v
$ff -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v 3 -c:v mpeg2video -g 12 -bf 2 -q:v 6 \
    -f mpeg2video m2v_1080.m2v
# A long group of pictures for frame dropping: closed, so every picture from the second intra
# picture on depends on nothing before it.
$ff $src -frames:v 30 -c:v mpeg2video -g 12 -bf 2 -flags +cgop -sc_threshold 1000000000 -q:v 4 -f mpeg2video m2v_gop.m2v

# Damaged starts: zero bytes before an elementary stream, five bytes before a transport stream.
printf '\000\000\000\000\000' | cat - m1v_es.m1v > m1v_zeros.m1v
printf 'VORN!' | cat - m2v_transport.ts > m2v_offset5.ts

for f in m1v_es.m1v m1v_system.mpg m2v_program.mpg m2v_transport.ts m2v_es.m2v m2v_interlaced.m2v \
         m2v_1080.m2v m2v_gop.m2v m1v_zeros.m1v m2v_offset5.ts; do
    $ff -i "$f" -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt yuv420p "${f%.*}.yuv"
done
$ff -i m2v_422.m2v -fps_mode passthrough -f rawvideo -pix_fmt yuv422p m2v_422.yuv
touch done.stamp
