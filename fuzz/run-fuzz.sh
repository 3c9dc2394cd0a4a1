#!/usr/bin/env bash
# Builds the message parser's fuzz target with clang (libFuzzer + ASan + UBSan) and runs it over
# the broken-mail corpus for a bounded time. Not part of the default build or test run.
#   fuzz/run-fuzz.sh [seconds]        default 60; FUZZ_JOBS=n runs n jobs in parallel
# New inputs go to a temp folder; crashes land in build-fuzz/artifacts/. Exit status is
# non-zero when the fuzzer found a fault.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
seconds="${1:-60}"
build="$root/build-fuzz"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ is missing: run scripts/deps.sh --fuzz" >&2
  exit 2
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_mime

work="$(mktemp -d /tmp/fuzz-corpus.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"

seeds=("$root/tests/data/mail/broken")
[ -d "$root/tests/data/mail/good" ] && seeds+=("$root/tests/data/mail/good")

# GMime's one-time initialisation stays allocated for the process: not a leak worth a report.
export ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
parallel=()
if [ "${FUZZ_JOBS:-1}" -gt 1 ]; then parallel=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS"); fi
cd "$build"  # parallel jobs write their logs to the current folder
"$build/fuzz_mime" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
    "${parallel[@]}" -artifact_prefix="$build/artifacts/" -print_final_stats=1 "$work" "${seeds[@]}"
