#!/usr/bin/env bash
# Build a target and show only the compiler's complaints.
cd "$(dirname "$0")/.." && cmake --build build -j12 --target "$@" 2>&1 | grep -E 'error|undefined reference|warning:' | grep -v '^/usr/bin/c++' | head -40
