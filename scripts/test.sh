#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exit status is the result.
# Arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default "$@"
ctest --preset default
