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
