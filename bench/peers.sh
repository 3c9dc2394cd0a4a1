# Sourced by the bench scripts: timing helpers and the peers' set-up, said once.
now() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.0f", n / s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }

# notmuch_new MAILDIR CONFIG: indexes the maildir with notmuch (config written to CONFIG); prints
# the seconds it took.
notmuch_new() {
  cat >"$2" <<CONF
[database]
path=$1
[user]
name=Bench
primary_email=bench@example.org
[new]
tags=unread;inbox;
ignore=
[search]
exclude_tags=
[maildir]
synchronize_flags=false
CONF
  local t0 t1
  t0=$(now)
  NOTMUCH_CONFIG=$2 notmuch new --quiet
  t1=$(now)
  secs "$t0" "$t1"
}

# neomutt_show FOLDER TYPE RC: opens FOLDER (TYPE Maildir or mbox) in neomutt in tmux, sorted by
# date, without a header cache, and waits (at most three minutes) until its status line shows
# "Msgs:". Prints "seconds resident-KB", or "- -" when it did not show the folder. RC is the
# settings file it writes.
neomutt_show() {
  # The folder settings spare neomutt its question about a missing ~/Mail.
  printf 'set mbox_type=%s\nset folder="%s"\nset spoolfile="%s"\nset sort=date\nset header_cache=""\nset mail_check_stats=no\n' \
    "$2" "$1" "$1" >"$3"
  local t0 t1 deadline pid rss
  t0=$(now)
  tmux new-session -d -s mbbench -x 200 -y 50 "neomutt -n -F $3 -f $1"
  deadline=$(( $(date +%s) + 180 ))
  until tmux capture-pane -p -t mbbench 2>/dev/null | grep -q "Msgs:"; do
    if [ "$(date +%s)" -gt "$deadline" ]; then
      tmux kill-session -t mbbench 2>/dev/null || true
      echo "- -"
      return
    fi
    sleep 0.05
  done
  t1=$(now)
  pid=$(tmux display -p -t mbbench '#{pane_pid}')
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
  tmux kill-session -t mbbench
  echo "$(secs "$t0" "$t1") ${rss:-0}"
}
