#!/usr/bin/env bash
# Sets up a Debian machine for VORN Player, builds it, and then plays the sample or runs the tests.
#   ./setup.sh            install what is missing, configure and build into build/
#   ./setup.sh play [F]   ... then play F (default: the bundled sample clip)
#   ./setup.sh test       ... then run every test
# Options: --asan (AddressSanitizer + UBSan, in build-asan/), --werror (warnings are errors).
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ make pkg-config libsdl2-dev libogg-dev libtheora-dev libmpeg2-4-dev
          libgtest-dev libbenchmark-dev ffmpeg imagemagick libswscale-dev python3
          desktop-file-utils mandoc dpkg-dev libx11-dev xvfb xdotool)

action=build
play_file=
build_dir=${VORN_BUILD_DIR:-}
cmake_args=()
for arg in "$@"; do
  case "$arg" in
    play|test|build) action=$arg ;;
    --asan) cmake_args+=(-DVORN_SANITIZE=ON -DVORN_BENCH=OFF); build_dir=${build_dir:-build-asan} ;;
    --werror) cmake_args+=(-DVORN_WERROR=ON) ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) if [ "$action" = play ] && [ -z "$play_file" ]; then play_file=$arg
       else echo "setup.sh: unknown argument '$arg'" >&2; exit 2; fi ;;
  esac
done
build_dir=${build_dir:-build}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cmake_args[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

case "$action" in
  play)
    exec "$build_dir/vornplay" "${play_file:-samples/sample-mpeg1.mpg}" ;;
  test)
    exec ctest --test-dir "$build_dir" -j "$(nproc)" --output-on-failure ;;
esac
