#!/usr/bin/env bash
# Configures (once) and builds; seconds when nothing changed.
#   scripts/build.sh [TARGET...]   only those targets and what they need (default: everything)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake --preset default >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
