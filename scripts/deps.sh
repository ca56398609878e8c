#!/usr/bin/env bash
# Installs the Debian packages Roduvido builds and tests with; quick when all
# are present. Each subsystem adds its packages to the list below.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache mold
  libgtest-dev libgmock-dev libbenchmark-dev
  libswscale-dev libyuv-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
