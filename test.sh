#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers (the benchmarks too, so
# that none can rot; they are not run here) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

tools/install_packages.sh build-essential cmake ninja-build clang libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev \
  console-setup-linux xvfb xdotool imagemagick x11-utils

jobs=$(nproc)
cmake --preset debug -G Ninja >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"
