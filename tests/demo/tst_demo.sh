#!/usr/bin/env bash
# The demo's account receives every sample message over TLS with the password it keeps in its own
# keyring, and its OAuth2 account its one message with a token from the local authorization server;
# the suite's exit code comes through; the servers and the demo's folder are gone afterwards.
set -euo pipefail
src=$1
export MB_DEMO_MAILENG=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

log=$(mktemp)
rc=0
"$src/scripts/demo.sh" bash -c '
  echo "folder=$MB_DEMO_DIR"
  "$MB_DEMO_MAILENG" --profile demo account list
  "$MB_DEMO_MAILENG" --profile demo receive
  "$MB_DEMO_MAILENG" --profile demo receive | tail -n 1
  # Sent as the suite would: one to the demo address, one to someone else.
  port=$("$MB_DEMO_MAILENG" --profile demo account list | head -n 1 | cut -f 3 | cut -d: -f 2)
  password=$(head -n 1 "$MB_DEMO_DIR/dovecot/passwd" | cut -d: -f 2 | sed "s/^{PLAIN}//")
  /usr/bin/python3 - "$port" "$password" "$MB_DEMO_DIR/cert.pem" <<"PY"
import smtplib, ssl, sys
ctx = ssl.create_default_context(cafile=sys.argv[3])
with smtplib.SMTP_SSL("127.0.0.1", int(sys.argv[1]), context=ctx) as s:
    s.login("demo", sys.argv[2])
    for to, subject in (("demo@example.org", "to myself"), ("ann@example.org", "to someone else")):
        s.sendmail("demo@example.org", [to], "From: demo@example.org\r\nTo: %s\r\nSubject: %s\r\n\r\nhi\r\n" % (to, subject))
PY
  for _ in $(seq 50); do
    out=$("$MB_DEMO_MAILENG" --profile demo receive | tail -n 1)
    [ "$out" = "No new messages" ] || { echo "back: $out"; break; }
    sleep 0.2
  done
  "$MB_DEMO_MAILENG" --profile demo list Inbox | cut -f 7 | tail -n 1 | sed "s/^/last: /"
  exit 7' >"$log" 2>&1 || rc=$?
cat "$log"
[ "$rc" -eq 7 ] || fail "the demo ended with $rc, not the suite's 7"
count=$(sed -n 's/^demo: \([0-9]*\) messages wait.*/\1/p' "$log")
[ "${count:-0}" -ge 30 ] || fail "only ${count:-no} sample messages"
grep -q "^$((count + 1)) message(s) received$" "$log" || fail "the first check did not receive all $count and the OAuth2 one"
grep -q $'^OAuth2 demo\t127.0.0.1\t1\t' "$log" || fail "the OAuth2 demo account received nothing"
grep -q $'^OAuth2 demo\t127.0.0.1:[0-9]*\t\ttls\toauthdemo\tleave$' "$log" || fail "OAuth2 account list"
grep -q "^No new messages$" "$log" || fail "the second check received again"
grep -q $'^Demo mail\t127.0.0.1:[0-9]*\t127.0.0.1:[0-9]*\ttls\tdemo\tleave$' "$log" || fail "account list"
grep -q "^back: 1 message(s) received$" "$log" || fail "mail to the demo address did not come back (once)"
grep -q "^last: to myself$" "$log" || fail "the wrong message came back"
grep -q "^demo: the SMTP server received 2 message(s)" "$log" || fail "the SMTP server did not keep both"
folder=$(sed -n 's/^folder=//p' "$log")
[ -n "$folder" ] && [ ! -e "$folder" ] || fail "the demo folder $folder is left behind"
if pgrep -f -- "$folder" >/dev/null; then fail "a server of the demo still runs"; fi
rm -f "$log"
echo PASS
