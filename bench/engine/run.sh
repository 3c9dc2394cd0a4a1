#!/usr/bin/env bash
# Engine benchmarks (not part of ctest):
#  1. maileng import of N generated messages (default 20,000; about 10 KB each, one in ten with an
#     attachment) from a maildir and from an mbox, in messages per second (target >= 5,000/s),
#     side by side with `notmuch new` indexing the same maildir, and the ratio of the two;
#  2. enumerating a folder of ENUM_N messages (default 100,000) with GetMessageInfo for each, to
#     the done notification (target < 0.5 s), and the heap per CMessageInfo (target < 400 bytes).
# Everything runs in a private temp folder (HOME and XDG_* point there) that is removed at the end.
# Environment: N, ENUM_N, BUILD (build folder, default <repo>/build), KEEP=1 keeps the temp folder.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build}
N=${N:-20000}
ENUM_N=${ENUM_N:-100000}

"$ROOT/scripts/deps.sh" --bench
if [ ! -f "$BUILD/build.ninja" ]; then
  # A build folder of its own needs none of the tests.
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMB_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD" --target maileng mb_bench_gen mb_bench_enumerate >/dev/null
BIN=$BUILD/bin

T=$(mktemp -d "${TMPDIR:-/tmp}/mb-bench.XXXXXX")
if [ "${KEEP:-0}" = 1 ]; then echo "temp folder: $T"; else trap 'rm -rf "$T"' EXIT; fi
export HOME=$T/home XDG_DATA_HOME=$T/data XDG_CONFIG_HOME=$T/config XDG_CACHE_HOME=$T/cache
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

. "$ROOT/bench/peers.sh"

echo "== corpus"
"$BIN/mb_bench_gen" "$N" "$T/corpus"
echo "cpus: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== maileng import"
declare -A RATE
for src in maildir corpus.mbox; do
  profile="bench-${src%%.*}"
  t0=$(now)
  out=$("$BIN/maileng" --profile "$profile" import "$T/corpus/$src")
  t1=$(now)
  s=$(secs "$t0" "$t1")
  RATE[$src]=$(rate "$N" "$s")
  echo "$src: $out in $s s = ${RATE[$src]} messages/s (target >= 5000)"
done

echo "== notmuch new (same maildir)"
s=$(notmuch_new "$T/corpus/maildir" "$T/notmuch-config")
NM=$(rate "$N" "$s")
echo "notmuch new: $(NOTMUCH_CONFIG=$T/notmuch-config notmuch count '*') messages in $s s = $NM messages/s"
awk -v a="${RATE[maildir]}" -v b="$NM" 'BEGIN { printf "ratio maileng import / notmuch new (maildir): %.1f\n", a / b }'

echo "== enumeration of $ENUM_N messages"
"$BIN/mb_bench_enumerate" "$ENUM_N"
