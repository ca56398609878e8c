#!/usr/bin/env bash
# Not part of CI: the tests of the folders whose code runs threads, run over
# and over (ctest --repeat until-fail) while stress-ng keeps every core busy,
# first in the sanitizer build of test.sh, then in the ThreadSanitizer build.
# A test that passes only on an idle machine fails here.
#
#   RODUVIDO_STRESS_REPEAT  runs of each test (20)
#   RODUVIDO_STRESS_JOBS    tests at once (3)
#   RODUVIDO_STRESS_FOLDERS the test folders ("platform base render audio export media")
#   RODUVIDO_STRESS_REGEX   only the tests whose name matches (ctest -R; all)
#   RODUVIDO_STRESS_BUILDS  which builds: "test tsan" (both)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"

if ! command -v stress-ng >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y -qq --no-install-recommends stress-ng
fi

repeat=${RODUVIDO_STRESS_REPEAT:-20}
jobs=${RODUVIDO_STRESS_JOBS:-3}
read -r -a folders <<<"${RODUVIDO_STRESS_FOLDERS:-platform base render audio export media}"
read -r -a builds <<<"${RODUVIDO_STRESS_BUILDS:-test tsan}"
regex=${RODUVIDO_STRESS_REGEX:-}
targets=()
for f in "${folders[@]}"; do targets+=("${f}_tests"); done

export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1:suppressions=$root/scripts/tsan-suppressions.txt

load=""
stop_load() {
  if [ -n "$load" ]; then
    kill "$load" 2>/dev/null || true
    wait "$load" 2>/dev/null || true
    load=""
  fi
}
trap stop_load EXIT

failed=()
for kind in "${builds[@]}"; do
  build=$root/build/$kind
  if [ "$kind" = tsan ]; then
    bash "$root/scripts/tsan-configure.sh" "$build"
  else
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DRODUVIDO_SANITIZE=ON -DRODUVIDO_TESTS=ON >/dev/null
  fi
  cmake --build "$build" --target "${targets[@]}"
  # Every core busy for as long as the tests run (the limit is a guard only).
  stress-ng --cpu 0 --timeout 4h --quiet &
  load=$!
  for f in "${folders[@]}"; do
    args=(--test-dir "$build/tests/$f" --repeat "until-fail:$repeat" -j "$jobs" --output-on-failure)
    [ -n "$regex" ] && args+=(-R "$regex")
    echo "stress.sh: $kind build, $f tests, $repeat runs each"
    ctest "${args[@]}" || failed+=("$kind/$f")
  done
  stop_load
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "stress.sh: failures in ${failed[*]}" >&2
  exit 1
fi
echo "stress.sh: every test passed $repeat runs under load"
