#!/usr/bin/env bash
# Installs what is missing, builds, and starts the suite with the mailbox on the default profile.
# --demo: on a profile of its own with local mail servers and sample mail (scripts/demo.sh).
set -euo pipefail
cd "$(dirname "$0")"
demo=()
if [ "${1:-}" = "--demo" ]; then shift; demo=(scripts/demo.sh); set -- --profile demo "$@"; fi
./scripts/deps.sh
# Only what starting the suite needs; the tests and benchmarks are built by ./test.sh.
./scripts/build.sh vantoric maileng
# The web view's sandbox cannot run as root; ordinary users keep it.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting under a virtual X server." >&2
  exec "${demo[@]}" xvfb-run -a -s "-screen 0 1280x800x24" build/bin/vantoric "$@"
fi
exec "${demo[@]}" build/bin/vantoric "$@"
