#!/bin/sh
# Makes the Ogg/Theora test clips with FFmpeg (Debian package ffmpeg, libtheora encoder), each
# with FFmpeg's own decoding of its first video stream beside it as NAME.yuv (planar, picture
# region, every frame in order) for the tests to compare with. Frames coded as repeats of the
# previous picture (empty packets) are left out of it.
# Usage: tools/make_ogg_fixtures.sh OUTDIR   (does nothing when OUTDIR is already complete)
set -eu
out=${1:?usage: make_ogg_fixtures.sh OUTDIR}
mkdir -p "$out"
cd "$out"
exec 9>"$out/.lock"
flock 9
[ -f done.stamp ] && exit 0

ff="ffmpeg -nostdin -hide_banner -loglevel error -y"
src="-f lavfi -i testsrc2=size=160x96:rate=25"
# A second picture that cannot be mistaken for the first.
other="-f lavfi -i testsrc=size=96x64:rate=25"
tone="-f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.4"
# A short keyframe interval so that skipped frames are mostly inter frames that need their
# predecessors decoded.
theora="-c:v libtheora -q:v 7 -g 30"

# One page per frame, so that a cut can fall between frames.
$ff $src -frames:v 10 $theora -page_duration 1 t420.ogg
$ff $src -frames:v 10 -pix_fmt yuv422p $theora t422.ogg
$ff $src -frames:v 10 -pix_fmt yuv444p $theora t444.ogg
# Picture region smaller than the frame: 330x250 is coded as 336x256.
$ff -f lavfi -i testsrc2=size=330x250:rate=25 -frames:v 4 $theora odd.ogg
# Vorbis first, Theora second.
$ff $src $tone -frames:v 10 -map 1:a -map 0:v $theora -c:a libvorbis audio_first.ogg
# Two Theora streams: the 160x96 one is identified first.
$ff $src $other -frames:v 6 -map 0:v -map 1:v $theora two_theora.ogg
# No video at all.
$ff $tone -c:a flac audio_only.ogg
# 30000/1001 frames per second; the encoder codes some of these small frames as repeats.
$ff -f lavfi -i testsrc2=size=64x48:rate=30000/1001 -frames:v 4 $theora ntsc.ogg

for f in t420 audio_first two_theora ntsc odd; do
    $ff -i "$f.ogg" -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt yuv420p "$f.yuv"
done
$ff -i t422.ogg -fps_mode passthrough -f rawvideo -pix_fmt yuv422p t422.yuv
$ff -i t444.ogg -fps_mode passthrough -f rawvideo -pix_fmt yuv444p t444.yuv

# Not an Ogg file at all.
printf 'RIFF\000\000\000\000AVI LIST' > not_ogg.bin
touch done.stamp
