#!/usr/bin/env bash
# Regenerates the golden screenshots under tests/goldens from the current
# build. Look at every changed PNG (git diff --stat, then open them) before
# committing: a golden is the reviewed picture the tests hold the code to.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${RODUVIDO_BUILD_DIR:-$root/build/test}
cmake --build "$build" --target platform_tests
RODUVIDO_UPDATE_GOLDENS=1 ctest --test-dir "$build" --output-on-failure -R 'Golden'
git -C "$root" status --short tests/goldens
