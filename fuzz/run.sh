#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs them.
#   fuzz/run.sh [SECONDS]   fuzz every target for SECONDS (default 60), one target per core
#   fuzz/run.sh --replay    run every target once over its seeds and the regression inputs
# Targets: fuzz/fuzz_*.cpp. Seeds: fuzz/corpus/<target>/ (kept small, see make_seeds.sh).
# Crashing inputs kept as fixtures: tests/fixtures/fuzz/<target>/. Dictionaries: fuzz/dict/.
# Working corpora, logs and new findings go to the build directory (default build-fuzz/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

mode=fuzz
seconds=60
for arg in "$@"; do
  case "$arg" in
    --replay) mode=replay ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *[!0-9]*|'') echo "run.sh: unknown argument '$arg'" >&2; exit 2 ;;
    *) seconds=$arg ;;
  esac
done

build=${VORN_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${VORN_FUZZ_JOBS:-$(nproc)}
# Only the targets named in VORN_FUZZ_TARGETS (space-separated), when it is set.
targets=()
for src in fuzz/fuzz_*.cpp; do
  t=$(basename "$src" .cpp)
  if [ -n "${VORN_FUZZ_TARGETS:-}" ] && [[ " $VORN_FUZZ_TARGETS " != *" $t "* ]]; then continue; fi
  targets+=("$t")
done

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DVORN_FUZZ=ON -DVORN_TESTS=OFF -DVORN_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# NewSurface accepts up to 2 GiB, so the limits sit above that.
common=(-rss_limit_mb=4096 -malloc_limit_mb=2100 -timeout=20)

inputs_for() {  # the seed and regression directories of a target that exist
  local d
  for d in "$root/fuzz/corpus/$1" "$root/tests/fixtures/fuzz/$1"; do [ -d "$d" ] && echo "$d"; done
  return 0
}

if [ "$mode" = replay ]; then
  status=0
  for t in "${targets[@]}"; do
    mapfile -t dirs < <(inputs_for "$t")
    [ ${#dirs[@]} -gt 0 ] || continue
    if "$build/fuzz/$t" "${common[@]}" -runs=0 "${dirs[@]}" >"$build/$t.replay.log" 2>&1; then
      echo "$t: ok ($(grep -c . < <(find "${dirs[@]}" -type f)) inputs)"
    else
      echo "$t: FAILED, see $build/$t.replay.log"
      tail -n 30 "$build/$t.replay.log"
      status=1
    fi
  done
  exit $status
fi

run_one() {  # fuzzes one target; the working corpus starts from the seeds and the fixtures
  local t=$1 corpus=$build/corpus/$1 findings=$build/findings/$1 dict=()
  mkdir -p "$corpus" "$findings"
  [ -f "$root/fuzz/dict/$t.dict" ] && dict=(-dict="$root/fuzz/dict/$t.dict")
  mapfile -t dirs < <(inputs_for "$t")
  "$build/fuzz/$t" "${common[@]}" "${dict[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "${dirs[@]}" >"$build/$t.log" 2>&1
}
export -f run_one inputs_for
export build seconds root
export common_str="${common[*]}"
pids=()
failed=()
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
  ( common=($common_str); run_one "$t" ) &
  pids+=("$!:$t")
  running=$((running + 1))
done
for entry in "${pids[@]}"; do
  if ! wait "${entry%%:*}"; then failed+=("${entry#*:}"); fi
done

printf '%-14s %12s %8s %8s  %s\n' target executions cov ft result
for t in "${targets[@]}"; do
  log=$build/$t.log
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  last=$(grep -E '#[0-9]+.*cov: [0-9]+' "$log" | tail -n 1 || true)
  cov=$(grep -o 'cov: [0-9]*' <<<"$last" | grep -o '[0-9]*' || true)
  ft=$(grep -o 'ft: [0-9]*' <<<"$last" | grep -o '[0-9]*' || true)
  result=ok
  [[ " ${failed[*]} " == *" $t "* ]] && result="FINDING, see $log and $build/findings/$t/"
  printf '%-14s %12s %8s %8s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
[ ${#failed[@]} -eq 0 ]
