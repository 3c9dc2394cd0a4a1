#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (the tests start the mail servers they need).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
