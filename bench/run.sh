#!/usr/bin/env bash
# Search and big folders, every figure with its target, in one run on one corpus, side by side with
# neomutt, mu and notmuch (ratios from this run only; other runs on a loaded machine differ):
#  1. import of N generated messages (default 100,000) with the search index filled, against
#     `mu index` and `notmuch new` on the same maildir;
#  2. the search index: size against the corpus, the indexer's rate, the longest wait of another
#     store caller and its memory, Find with the index complete and half built (mb_bench_search);
#  3. neomutt opening the same maildir (timed in tmux until its status line shows "Msgs:");
#  4. the message list on N and on LARGE_N (default 1,000,000) small messages: shown sorted with
#     row 0 selected, memory per message, re-sorting, scrolling, the first Find of the folder, and
#     start-up to the shown Inbox (mb_bench_messagelist), against neomutt opening the same
#     messages as an mbox (time and resident memory).
# A Release build of its own (BUILD, default <repo>/build-release); everything else in a private
# temp folder removed at the end (KEEP=1 keeps it). Environment: N, LARGE_N, BUILD, KEEP, ONLY.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-release}
N=${N:-100000}
LARGE_N=${LARGE_N:-1000000}

"$ROOT/scripts/deps.sh" --bench
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMB_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD" --target maileng mb_bench_gen mb_bench_search mb_bench_messagelist >/dev/null
BIN=$BUILD/bin

T=$(mktemp -d "${TMPDIR:-/tmp}/mb-bench-search.XXXXXX")
if [ "${KEEP:-0}" = 1 ]; then echo "temp folder: $T"; else trap 'tmux kill-session -t mbbench 2>/dev/null || true; rm -rf "$T"' EXIT; fi
export HOME=$T/home XDG_DATA_HOME=$T/data XDG_CONFIG_HOME=$T/config XDG_CACHE_HOME=$T/cache
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

. "$ROOT/bench/peers.sh"

# ONLY=list: the message list's figures alone (step 4), without the import corpus.
if [ "${ONLY:-}" != list ]; then
echo "== corpus of $N messages"
"$BIN/mb_bench_gen" "$N" "$T/corpus" >/dev/null
MAILDIR=$T/corpus/maildir
BYTES=$(du -sb "$MAILDIR" | cut -f1)
echo "$(awk -v b="$BYTES" 'BEGIN { printf "%.2f GB", b / 1e9 }') in $MAILDIR; cpus $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== import with the search index filled"
t0=$(now)
"$BIN/maileng" --profile bench import "$MAILDIR"
t1=$(now)
S_MB=$(secs "$t0" "$t1")
R_MB=$(rate "$N" "$S_MB")
echo "maileng import: $S_MB s = $R_MB messages/s, searchable when it returns"

echo "== mu index"
t0=$(now)
mu init --quiet --maildir="$MAILDIR" --muhome="$T/mu" >/dev/null
mu index --quiet --muhome="$T/mu" >/dev/null
t1=$(now)
S_MU=$(secs "$t0" "$t1")
echo "mu index: $S_MU s = $(rate "$N" "$S_MU") messages/s; MailBox import plus index $(ratio "$S_MU" "$S_MB")x faster"

echo "== notmuch new"
S_NM=$(notmuch_new "$MAILDIR" "$T/notmuch-config")
echo "notmuch new: $S_NM s = $(rate "$N" "$S_NM") messages/s; MailBox import plus index $(ratio "$S_NM" "$S_MB")x faster"
echo "on disk: MailBox store $(du -sh "$XDG_DATA_HOME" | cut -f1), mu $(du -sh "$T/mu" | cut -f1), notmuch $(du -sh "$MAILDIR/.notmuch" | cut -f1)"

echo "== the search index and Find"
"$BIN/mb_bench_search" "$XDG_DATA_HOME/vantoric/profiles/bench" "$BYTES"

echo "== neomutt opening the maildir"
read -r S_NEO RSS_NEO <<<"$(neomutt_show "$MAILDIR" Maildir "$T/neomuttrc")"
[ "$S_NEO" = - ] && { echo "neomutt did not show the maildir"; exit 1; }
echo "neomutt: $N messages shown in $S_NEO s, $(awk -v k="$RSS_NEO" -v n="$N" 'BEGIN { printf "%.0f", k * 1024 / n }') resident bytes per message (its whole process)"
fi

# The message list on its own small messages (about 250 bytes), which neomutt opens as an mbox of
# the same messages: N, then LARGE_N for the growth to a million.
for n in "$N" "$LARGE_N"; do
  echo "== message list, $n messages"
  MB_BENCH_DIR=$T/list-$n MB_BENCH_MBOX=$T/list-$n.mbox "$BIN/mb_bench_messagelist" "$n" | tee "$T/list-$n.txt"
  MB_BENCH_DIR=$T/list-$n "$BIN/mb_bench_messagelist" "$n" --startup | tee -a "$T/list-$n.txt"
  shown=$(sed -n 's/^ShowFolder to sorted rows, row 0 selected: \([0-9]*\) ms.*/\1/p' "$T/list-$n.txt" | head -1)
  perMsg=$(sed -n 's/^memory held for the shown folder: \([0-9]*\) bytes per message.*/\1/p' "$T/list-$n.txt")
  if [ "$n" = "$N" ] && [ -n "$shown" ] && [ -n "${S_NEO:-}" ]; then
    echo "neomutt (maildir of the import corpus) / MailBox, folder shown: $(ratio "$S_NEO" "$(awk -v m="$shown" 'BEGIN { print m / 1000 }')")x"
  fi
  read -r s_mbox rss_mbox <<<"$(neomutt_show "$T/list-$n.mbox" mbox "$T/neomuttrc-$n")"
  if [ "$s_mbox" = - ]; then
    echo "neomutt did not show the mbox of $n messages within three minutes"
  else
    neoPer=$(awk -v k="$rss_mbox" -v n="$n" 'BEGIN { printf "%.0f", k * 1024 / n }')
    echo "neomutt, the same $n messages as an mbox: shown in $s_mbox s, $neoPer resident bytes per message (its whole process)"
    [ -n "$shown" ] && echo "neomutt / MailBox, folder shown: $(ratio "$s_mbox" "$(awk -v m="$shown" 'BEGIN { print m / 1000 }')")x; memory per message: $(ratio "$neoPer" "$perMsg")x"
  fi
  # The large folder's store and mbox are a few GB: gone before the next step.
  rm -rf "$T/list-$n" "$T/list-$n.mbox"
done
