#!/usr/bin/env bash
# Fails when a file of the headless layers includes a Qt header.
set -u
src="$1"
hits=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(Q[A-Z][A-Za-z]*|Qt[A-Za-z]*/[^>]*)>' \
  "$src/platform" "$src/core" "$src/ebay" "$src/channel" "$src/engine" 2>/dev/null)
if [ -n "$hits" ]; then
  echo "Qt headers included in a headless layer:"
  echo "$hits"
  exit 1
fi
echo "no Qt include in the headless layers"
