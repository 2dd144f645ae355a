#!/usr/bin/env bash
# Rebuilds the seed corpora in fuzz/corpus/ from the project's own fixtures, data files and
# samples. Big files are cut short: the fuzzer needs the structure, not the length.
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/corpus
rm -rf "$out"
mkdir -p "$out"/{fuzz_gif,fuzz_bmp,fuzz_pcx,fuzz_font,fuzz_keymap,fuzz_script,fuzz_config}

# Copies at most $3 bytes of $1 to $2.
seed() { head -c "${3:-16384}" "$1" >"$2"; }

fx=tests/text_images/fixtures
for f in "$fx"/*.gif data/gfx/*.gif; do seed "$f" "$out/fuzz_gif/$(basename "$f")"; done
for f in "$fx"/*.bmp data/gfx/*.bmp; do seed "$f" "$out/fuzz_bmp/$(basename "$f")"; done
for f in "$fx"/*.pcx; do seed "$f" "$out/fuzz_pcx/$(basename "$f")"; done
seed data/hello.chr "$out/fuzz_font/hello.chr" 1000000

# Key map inputs: a count byte, that many scan bytes, then the map file.
keys=(1E 9E 2A 10 90 AA 38 1A 9A B8 E0 38 12 92 E0 B8 1A 9A 10 90 3A BA 1E 9E E1 1D 45 E1 9D C5)
for map in data/*.map; do
  name=$(basename "$map" .map)
  { printf "\\x$(printf %02x ${#keys[@]})"; for k in "${keys[@]}"; do printf "\\x$k"; done; cat "$map"; } \
    >"$out/fuzz_keymap/$name"
  { printf '\x00'; cat "$map"; } >"$out/fuzz_keymap/$name-nokeys"
done

printf '# Alt+S then a click\n300 38 1F 9F B8\n320 mouse 5 -3 1\n330 mouse 0 0 0 -2\n400 38 2D AD B8\n' \
  >"$out/fuzz_script/alt-s"
printf '0 E0 48 E0 C8\n12 E1 1D 45 E1 9D C5 # pause\n\n24 mouse -4096 4096 7 1\n' >"$out/fuzz_script/prefixes"

printf '[VideoMode] ; screen size\r\n800,600\r\n[InterpolateUV]\r\n1\r\n[FullScrSmooth]\r\n0\r\n' \
  >"$out/fuzz_config/example"
printf '[MousePosition]\n1.5,0.25\n[KeyMap]\nqwertyus.map\n[FitScreen]\nyes\n[DropFrames]\n2\n' \
  >"$out/fuzz_config/values"
printf 'Video [VideoMode] mode\n1024,768,16\n\n[VerticalSynch]\n1\n' >"$out/fuzz_config/blank"

# Video seeds: the bundled samples cut short, plus tiny clips from FFmpeg's synthetic source so
# that every iteration stays fast. The tiny clips are fixed: one thread, bit-exact flags.
mkdir -p "$out"/{fuzz_y4m,fuzz_ogg,fuzz_mpeg}
[ -f samples/sample.y4m ] && seed samples/sample.y4m "$out/fuzz_y4m/sample" 80000
[ -f samples/sample-theora.ogg ] && seed samples/sample-theora.ogg "$out/fuzz_ogg/sample" 32768
[ -f samples/sample-mpeg1.mpg ] && seed samples/sample-mpeg1.mpg "$out/fuzz_mpeg/sample-ps" 32768
[ -f samples/sample-mpeg2.ts ] && seed samples/sample-mpeg2.ts "$out/fuzz_mpeg/sample-ts" 32768
if command -v ffmpeg >/dev/null; then
  ff=(ffmpeg -v error -y -threads 1 -f lavfi -i "testsrc2=size=32x32:rate=25" -frames:v 3 -flags +bitexact -fflags +bitexact)
  "${ff[@]}" -pix_fmt yuv420p -f yuv4mpegpipe "$out/fuzz_y4m/tiny420"
  "${ff[@]}" -pix_fmt yuv422p -f yuv4mpegpipe "$out/fuzz_y4m/tiny422"
  "${ff[@]}" -pix_fmt yuv444p -f yuv4mpegpipe "$out/fuzz_y4m/tiny444"
  "${ff[@]}" -pix_fmt yuv420p -c:v libtheora -q:v 5 -f ogg "$out/fuzz_ogg/tiny420"
  "${ff[@]}" -pix_fmt yuv444p -c:v libtheora -q:v 5 -f ogg "$out/fuzz_ogg/tiny444"
  "${ff[@]}" -c:v mpeg1video -g 3 -bf 1 -f mpeg1video "$out/fuzz_mpeg/tiny.m1v"
  "${ff[@]}" -c:v mpeg2video -g 3 -bf 1 -pix_fmt yuv422p -f mpeg2video "$out/fuzz_mpeg/tiny422.m2v"
  "${ff[@]}" -c:v mpeg1video -g 3 -bf 1 -f mpeg "$out/fuzz_mpeg/tiny.mpg"
  "${ff[@]}" -c:v mpeg2video -g 3 -bf 1 -f vob "$out/fuzz_mpeg/tiny.vob"
  "${ff[@]}" -c:v mpeg2video -g 3 -bf 1 -f mpegts "$out/fuzz_mpeg/tiny.ts"
  "${ff[@]}" -c:v mpeg2video -g 3 -flags +ildct+ilme -top 1 -f mpeg2video "$out/fuzz_mpeg/interlaced.m2v"
  # Picture size changes: 32x32, then 48x32 from its second group on (whose leading B picture
  # predicts from a picture of the group before), then 32x32 again.
  tmp=$(mktemp -d)
  "${ff[@]}" -c:v mpeg2video -g 3 -bf 1 -f mpeg2video "$tmp/a.m2v"
  ffmpeg -v error -y -threads 1 -f lavfi -i "testsrc2=size=48x32:rate=25" -frames:v 7 -flags +bitexact \
    -fflags +bitexact -c:v mpeg2video -g 3 -bf 1 -f mpeg2video "$tmp/b.m2v"
  python3 -c 'import sys; d=open(sys.argv[1],"rb").read(); i=d.find(b"\0\0\1\xb3", 1); sys.stdout.buffer.write(d[i:])' \
    "$tmp/b.m2v" >"$tmp/b-cut.m2v"
  cat "$tmp/a.m2v" "$tmp/b-cut.m2v" "$tmp/a.m2v" >"$out/fuzz_mpeg/tiny-sizes.m2v"
  rm -rf "$tmp"
fi
# The open dispatcher takes every kind of clip as it is.
mkdir -p "$out/fuzz_open"
for kind in fuzz_y4m fuzz_ogg fuzz_mpeg; do
  for f in "$out/$kind"/tiny*; do cp "$f" "$out/fuzz_open/${kind#fuzz_}-$(basename "$f")"; done
done
# MPEG inputs start with the byte that chooses the skips: none for each clip, some for the tiny ones.
for f in "$out"/fuzz_mpeg/*; do
  { printf '\x00'; cat "$f"; } >"$f.tmp"
  case "$f" in *tiny*) { printf '\x95'; cat "$f"; } >"$f-skips" ;; esac
  mv "$f.tmp" "$f"
done
