#!/usr/bin/env bash
# maileng beside fetchmail, getmail6 and msmtp on local Dovecot and SMTP servers (see
# bench_peers.cpp). Installs the peers (scripts/deps.sh --bench), builds, runs. Arguments go to
# bench_comm_peers: [--messages N] [--send N] [--rounds R] [--no-peers]. Not part of ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="${MB_BUILD_DIR:-$root/build}"
"$root/scripts/deps.sh" --bench
[ -f "$build/build.ninja" ] || cmake --preset default -S "$root"
cmake --build "$build" --target bench_comm_peers maileng
exec "$build/bench/comm/bench_comm_peers" "$@"
