#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quorvane.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh default
program=build/default/src/app/Quorvane
if [ -x "$program" ]; then
  exec "$program" "$@"
fi
echo "Quorvane's main window is not built yet: the libraries, the sign-in browser and the tests were built in build/default."
