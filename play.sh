#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")"

tools/install_packages.sh build-essential cmake ninja-build libsdl2-dev console-setup-linux

cmake --preset release -G Ninja >/dev/null
cmake --build --preset release -j "$(nproc)"
exec build/release/vortelan
