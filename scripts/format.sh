#!/usr/bin/env bash
# Formats every tracked C and C++ source with the committed .clang-format.
#   scripts/format.sh           rewrite the files in place
#   scripts/format.sh --check   change nothing; list the files that differ and fail if any does
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian 12's clang-format is 14; a different major version formats some constructs differently,
# so the check pins the one CI installs.
cf=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.c')
if [ "${1:-}" = "--check" ]; then
  # --Werror makes each differing file a failure; its name is in the first line clang-format prints.
  out=$(mktemp)
  trap 'rm -f "$out"' EXIT
  if ! printf '%s\0' "${files[@]}" | xargs -0 -P"$(nproc)" -n 1 "$cf" --dry-run --Werror 2>"$out"; then
    grep -Eo '^[^ :]+:[0-9]+:[0-9]+: (error|warning)' "$out" | cut -d: -f1 | sort -u \
      | sed 's|^|not formatted (run scripts/format.sh): |' >&2
    exit 1
  fi
  exit 0
fi
printf '%s\0' "${files[@]}" | xargs -0 -P"$(nproc)" -n 20 "$cf" -i
