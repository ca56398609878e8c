#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each of them for
# FUZZ_SECONDS (60 by default), FUZZ_JOBS of them at once. Not part of the
# test command. Crashing inputs are written to build/fuzz/artifacts/<target>/;
# add each as a regression case to the normal tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"

# clang and its fuzzer runtime are needed only here. Debian 12's clang 14
# cannot compile the library's constrained members of explicitly instantiated
# templates; clang 16 (also in Debian 12) can.
missing=()
for p in clang-16 libclang-rt-16-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=${RODUVIDO_FUZZ_BUILD_DIR:-$root/build/fuzz}
seconds=${FUZZ_SECONDS:-60}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DRODUVIDO_FUZZ=ON -DRODUVIDO_TESTS=OFF -DRODUVIDO_BENCH=OFF
# Only the fuzz programs and the libraries they link.
targets=()
for source in "$root"/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  targets+=("$name")
done
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
# FUZZ_JOBS targets run at once (1 by default), each on one core; each
# writes its log to build/fuzz/logs/<target>.log.
parallel=${FUZZ_JOBS:-1}
logs="$build/logs"
mkdir -p "$logs"
pids=()
for program in "$build"/fuzz/*_fuzz; do
  name=$(basename "$program")
  kind=${name%_fuzz}
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  options=(-max_total_time="$seconds" -artifact_prefix="$artifacts/" -print_final_stats=1)
  dict="$root/fuzz/${kind%prop}.dict"
  [ -f "$dict" ] && options+=(-dict="$dict")
  inputs=("$corpus")
  [ -d "$root/fuzz/seeds/$kind" ] && inputs+=("$root/fuzz/seeds/$kind")
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
  echo "== $name for ${seconds}s (log: $logs/$name.log)"
  "$program" "${options[@]}" "${inputs[@]}" > "$logs/$name.log" 2>&1 &
  pids+=("$!")
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
[ $status -eq 0 ] || echo "fuzz.sh: a target failed; its input is in $build/artifacts/" >&2
exit $status
