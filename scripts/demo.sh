#!/usr/bin/env bash
# A demo for newcomers: local POP3 (Dovecot) and SMTP servers on free ports of 127.0.0.1, seeded
# with sample mail, and a profile "demo" with an account on them; then runs COMMAND (the suite,
# started on that profile) and stops the servers when it exits.
#   scripts/demo.sh COMMAND [ARGS...]
# Everything lives in one temporary folder, removed at the end: the user's own profiles, settings
# and keyring are never touched. Passwords are made up for each run, and the servers speak TLS
# only, with a certificate made here that the account trusts by its fingerprint.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
maileng="${MB_DEMO_MAILENG:-$root/build/bin/maileng}"
python=/usr/bin/python3 # the one with aiosmtpd
profile=demo
account="Demo mail"

[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
[ -x "$maileng" ] || { echo "demo: $maileng is missing; build first (scripts/build.sh)" >&2; exit 1; }

random_secret() { head -c 18 /dev/urandom | base64 | tr -d '/+='; }

# ---- Outer part: the private folders, and a keyring of the demo's own ---------------------------
if [ -z "${MB_DEMO_DIR:-}" ]; then
  D=$(mktemp -d /tmp/mbdemo.XXXXXX)
  # As root Dovecot runs as nobody, which must be able to reach its files.
  chmod 755 "$D"
  trap 'rm -rf "$D"' EXIT
  export MB_DEMO_DIR="$D"
  export XDG_CONFIG_HOME="$D/config" XDG_DATA_HOME="$D/data" XDG_CACHE_HOME="$D/cache"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
  # A runtime folder of its own too, so that the demo is not handed over to a suite already running
  # for the user; the desktop's display and sound sockets stay reachable by their full paths.
  if [ -n "${XDG_RUNTIME_DIR:-}" ]; then
    if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ]; then
      export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
    fi
    if [ -z "${PULSE_SERVER:-}" ] && [ -S "$XDG_RUNTIME_DIR/pulse/native" ]; then
      export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
    fi
  fi
  export XDG_RUNTIME_DIR="$D/run"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # The suite keeps passwords in the Secret Service. The demo's goes into a keyring made for this run
  # on a session bus of its own, so nothing of it stays in the user's keyring.
  rc=0
  dbus-run-session -- "$0" "$@" || rc=$?
  exit $rc
fi

# ---- Inner part: on the demo's session bus ------------------------------------------------------
D="$MB_DEMO_DIR"
# Unlocked with a password nobody needs to know: the keyring lives as long as this run.
random_secret | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>"$D/keyring.log"

pids=()
deliverer=
stop_servers() {
  [ -z "$deliverer" ] || kill "$deliverer" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
# The keyring daemon leaves with the session bus, which ends with this script.
trap stop_servers EXIT

free_port() { "$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
wait_for_port() { # port seconds
  "$python" - "$1" "$2" <<'EOF'
import socket, sys, time
port, limit = int(sys.argv[1]), time.time() + float(sys.argv[2])
while time.time() < limit:
    try:
        socket.create_connection(("127.0.0.1", port), 0.5).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.05)
sys.exit(1)
EOF
}

if [ "$(id -u)" -eq 0 ]; then
  run_user=nobody run_group=nogroup
  as_server=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
  run_user=$(id -un) run_group=$(id -gn)
  as_server=()
fi
uid=$(id -u "$run_user") gid=$(id -g "$run_user")

mail_password=$(random_secret)
pop3_port=$(free_port)
pop3s_port=$(free_port)
home="$D/dovecot/home/demo"
mkdir -p "$D/dovecot/run" "$D/dovecot/state" "$home"
# A certificate for both servers, for the names the account uses; its key readable by them only.
openssl req -x509 -newkey rsa:2048 -nodes -days 7 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
  -keyout "$D/dovecot/key.pem" -out "$D/cert.pem" >/dev/null 2>&1
count=$("$python" "$root/scripts/demo-mail.py" "$home/Maildir" "$root/tests/data/mail/good")
printf 'demo:{PLAIN}%s:%s:%s::%s::\n' "$mail_password" "$uid" "$gid" "$home" >"$D/dovecot/passwd"
# The OAuth2 demo account: a mailbox of its own, reached with a token from the local authorization
# server instead of a password (its passwd line only gives Dovecot the user's home).
oauth_home="$D/dovecot/home/oauthdemo"
mkdir -p "$oauth_home/Maildir/new" "$oauth_home/Maildir/cur" "$oauth_home/Maildir/tmp"
printf 'From: OAuth2 demo <oauth@example.org>\r\nTo: oauthdemo@example.org\r\nSubject: Signed in without a password\r\nDate: %s\r\nMessage-ID: <oauth-demo@example.org>\r\n\r\nThis message came over POP3 with an OAuth2 bearer token.\r\n' \
  "$(date -R)" >"$oauth_home/Maildir/new/1.oauth.demo"
printf 'oauthdemo:{PLAIN}%s:%s:%s::%s::\n' "$(random_secret)" "$uid" "$gid" "$oauth_home" >>"$D/dovecot/passwd"
setsid "$python" "$root/tests/engine_comm/oauth_server.py" --port-file "$D/oauth.port" --client-id mailbox-demo \
  >"$D/oauth.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$D/oauth.port" ] && break; sleep 0.1; done
[ -s "$D/oauth.port" ] || { echo "demo: the authorization server did not start:" >&2; cat "$D/oauth.log" >&2; exit 1; }
oauth_base="http://127.0.0.1:$(cat "$D/oauth.port")"
cat >"$D/dovecot/dovecot.conf" <<EOF
protocols = pop3
listen = 127.0.0.1
base_dir = $D/dovecot/run
state_dir = $D/dovecot/state
instance_name = mbdemo-$(basename "$D")
log_path = $D/dovecot/dovecot.log
default_internal_user = $run_user
default_internal_group = $run_group
default_login_user = $run_user
ssl = required
ssl_cert = <$D/cert.pem
ssl_key = <$D/dovecot/key.pem
auth_mechanisms = plain login xoauth2 oauthbearer
passdb {
  driver = passwd-file
  args = $D/dovecot/passwd
  mechanisms = plain login
}
passdb {
  driver = oauth2
  mechanisms = xoauth2 oauthbearer
  args = $D/dovecot/oauth2.conf.ext
}
userdb {
  driver = passwd-file
  args = $D/dovecot/passwd
}
mail_location = maildir:~/Maildir
service pop3-login {
  chroot =
  inet_listener pop3 {
    address = 127.0.0.1
    port = $pop3_port
  }
  inet_listener pop3s {
    address = 127.0.0.1
    port = $pop3s_port
    ssl = yes
  }
}
service anvil {
  chroot =
}
service stats {
  unix_listener stats-reader {
    user = $run_user
  }
  unix_listener stats-writer {
    user = $run_user
  }
}
EOF
printf '%s\n' "introspection_url = $oauth_base/introspect" "introspection_mode = post" \
  "force_introspection = yes" "username_attribute = username" "active_attribute = active" \
  "active_value = true" >"$D/dovecot/oauth2.conf.ext"
chmod 600 "$D/dovecot/key.pem" "$D/dovecot/passwd"
[ "$(id -u)" -ne 0 ] || chown -R "$uid:$gid" "$D/dovecot"
setsid "${as_server[@]}" dovecot -F -c "$D/dovecot/dovecot.conf" >"$D/dovecot/stdout.log" 2>&1 &
pids+=($!)

# The SMTP server keeps what is sent in $D/smtp (shown at the end).
setsid "$python" "$root/tests/engine_comm/smtp_server.py" --dir "$D/smtp" --port-file "$D/smtp.port" \
  --mode tls --cert "$D/cert.pem" --key "$D/dovecot/key.pem" --user demo --password "$mail_password" \
  >"$D/smtp.log" 2>&1 &
pids+=($!)

for _ in $(seq 100); do [ -s "$D/smtp.port" ] && break; sleep 0.1; done
if ! wait_for_port "$pop3_port" 10 || [ ! -s "$D/smtp.port" ]; then
  echo "demo: the mail servers did not start:" >&2
  cat "$D/dovecot/stdout.log" "$D/dovecot/dovecot.log" "$D/smtp.log" >&2 2>/dev/null || true
  exit 1
fi
smtp_port=$(cat "$D/smtp.port")

# Mail sent to the demo's own address comes back into its mailbox, so writing to yourself works.
# The SMTP server names the envelope (.env) first, then the message (.eml).
deliver_own_mail() {
  local env eml raw name
  while sleep 1; do
    for env in "$D"/smtp/new/*.env; do
      eml=${env%.env}.eml
      [ -e "$eml" ] && [ ! -e "$env.done" ] || continue
      if grep -o '"to": \[[^]]*\]' "$env" | grep -qi '"demo@example.org"'; then
        name="$(date +%s).M${RANDOM}P$$.demo"
        raw="$home/Maildir/tmp/$name"
        sed 's/\r$//' "$eml" >"$raw"
        [ "$(id -u)" -ne 0 ] || chown "$uid:$gid" "$raw"
        mv "$raw" "$home/Maildir/new/$name,S=$(stat -c %s "$raw")"
      fi
      : >"$env.done"
    done
  done
}
deliver_own_mail &
deliverer=$!

printf '%s\n' "$mail_password" |
  "$maileng" --profile "$profile" account add "$account" --pop3 "127.0.0.1:$pop3s_port" \
    --smtp "127.0.0.1:$smtp_port" --security tls --user demo --address demo@example.org \
    --display-name "Demo User" --trust-cert "$D/cert.pem" --password-stdin
unset mail_password

# The OAuth2 account signs in at the local authorization server, which approves at once; the
# "browser" here follows the redirect back to maileng's listener on 127.0.0.1.
mkdir -p "$XDG_CONFIG_HOME/vantoric"
printf '[demo]\ntitle=Local demo provider\nauthorize=%s/authorize\ntoken=%s/token\nscopes=mail\nclientId=mailbox-demo\n' \
  "$oauth_base" "$oauth_base" >"$XDG_CONFIG_HOME/vantoric/oauth-providers.conf"
"$maileng" --profile "$profile" account add "OAuth2 demo" --pop3 "127.0.0.1:$pop3s_port" --security tls \
  --user oauthdemo --trust-cert "$D/cert.pem" --auth oauth2 --provider demo
"$maileng" --profile "$profile" account signin "OAuth2 demo" --no-browser --timeout 30 >"$D/signin.out" </dev/null &
signin=$!
for _ in $(seq 100); do [ "$(wc -l <"$D/signin.out")" -ge 2 ] && break; sleep 0.1; done
curl -s -L --max-redirs 3 -o /dev/null "$(sed -n 2p "$D/signin.out")" || true
wait "$signin" || echo "demo: the OAuth2 demo account could not sign in; see $D/oauth.log" >&2

echo "demo: the account \"OAuth2 demo\" signs in with a token from $oauth_base instead of a password." >&2
echo "demo: $count messages wait on the POP3 server at 127.0.0.1:$pop3s_port (TLS); mail sent goes to" \
  "127.0.0.1:$smtp_port, and mail to demo@example.org comes back. Profile \"$profile\": press Check." >&2
rc=0
"$@" || rc=$?
sent=$(find "$D/smtp/new" -name '*.eml' 2>/dev/null | wc -l)
echo "demo: the SMTP server received $sent message(s); stopping the servers." >&2
exit $rc
