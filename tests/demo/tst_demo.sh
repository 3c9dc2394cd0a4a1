#!/usr/bin/env bash
# The demo's account receives every sample message over TLS with the password it keeps in its own
# keyring; the suite's exit code comes through; the servers and the demo's folder are gone afterwards.
set -euo pipefail
src=$1
export MB_DEMO_MAILENG=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

log=$(mktemp)
rc=0
"$src/scripts/demo.sh" bash -c '
  echo "folder=$MB_DEMO_DIR"
  "$MB_DEMO_MAILENG" --profile demo account list
  "$MB_DEMO_MAILENG" --profile demo receive | tail -n 1
  "$MB_DEMO_MAILENG" --profile demo receive | tail -n 1
  exit 7' >"$log" 2>&1 || rc=$?
cat "$log"
[ "$rc" -eq 7 ] || fail "the demo ended with $rc, not the suite's 7"
count=$(sed -n 's/^demo: \([0-9]*\) messages wait.*/\1/p' "$log")
[ "${count:-0}" -ge 30 ] || fail "only ${count:-no} sample messages"
grep -q "^$count message(s) received$" "$log" || fail "the first check did not receive all $count"
grep -q "^No new messages$" "$log" || fail "the second check received again"
grep -q $'^Demo mail\t127.0.0.1:[0-9]*\t127.0.0.1:[0-9]*\ttls\tdemo\tleave$' "$log" || fail "account list"
folder=$(sed -n 's/^folder=//p' "$log")
[ -n "$folder" ] && [ ! -e "$folder" ] || fail "the demo folder $folder is left behind"
if pgrep -f -- "$folder" >/dev/null; then fail "a server of the demo still runs"; fi
rm -f "$log"
echo PASS
