#!/usr/bin/env bash
# Runs clang-tidy with the checks in .clang-tidy over every source file of ours that the build
# compiles (generated moc files left out); exits non-zero on any finding.
#   scripts/tidy.sh [-j N] [REGEX]   only the files whose path below the top starts with a match of REGEX
# Needs a configured and built tree in build/ (the generated ui_ and moc headers are included).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
JOBS=$(nproc)
if [ "${1:-}" = "-j" ]; then JOBS=$2; shift 2; fi
FILTER=${1:-}
if [ ! -f build/compile_commands.json ]; then
  echo "tidy: no build/compile_commands.json; run scripts/build.sh first" >&2
  exit 2
fi
RUN=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
TIDY=$(command -v clang-tidy-14 || command -v clang-tidy)
files="^$ROOT/(config|engine|maildoc|suite|host|tests|bench|fuzz)/.*\\.cpp\$"
if [ -n "$FILTER" ]; then files="^$ROOT/($FILTER).*\\.cpp\$"; fi
inner=${files#^}
if ! grep -Eq "\"file\": \"${inner%\$}\"" build/compile_commands.json; then
  echo "tidy: no compiled file matches" >&2
  exit 2
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# The compile commands are GCC's: clang is told to leave the GCC-only warning options alone and not
# to turn its own extra warnings into errors, so only the checks' findings count.
"$RUN" -quiet -j "$JOBS" -p build -clang-tidy-binary "$TIDY" \
  -header-filter "^$ROOT/(config|engine|maildoc|suite|host|tests|bench|fuzz)/" \
  -extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-error \
  "$files" 2>&1 | sed -r 's/\x1b\[[0-9;]*m//g' >"$out" || true
# One line per finding, each once (a header's finding is reported by every file including it).
findings=$(grep -E '^/.*:[0-9]+:[0-9]+: (warning|error): .*\[[a-z.,-]+\]$' "$out" | grep -v 'clang-diagnostic' | sort -u || true)
errors=$(grep -E '^/.*: error: ' "$out" | grep -E 'clang-diagnostic-error|[^]]$' | sort -u || true)
if [ -n "$errors" ]; then
  echo "$errors"
  echo "tidy: clang could not compile some files" >&2
  exit 1
fi
if [ -n "$findings" ]; then
  echo "$findings"
  echo "tidy: $(echo "$findings" | wc -l) findings" >&2
  exit 1
fi
echo "tidy: clean"
