#!/usr/bin/env bash
# Configures and builds one preset (default: "default"); further arguments
# go to the configure step (e.g. -DQV_BUILD_BENCH=OFF).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
cmake --preset "$preset" "${@:2}" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
