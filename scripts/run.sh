#!/usr/bin/env bash
# Installs what is missing, builds Roduvido in Release and runs it with the
# given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"

build=${RODUVIDO_BUILD_DIR:-$root/build/release}
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRODUVIDO_TESTS=OFF
cmake --build "$build" --target roduvido
exec "$build/main/roduvido" "$@"
