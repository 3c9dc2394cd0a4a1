#!/usr/bin/env bash
# Installs what is missing, builds, and starts the suite with the mailbox on the default profile.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh
# The web view's sandbox cannot run as root; ordinary users keep it.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting under a virtual X server." >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/bin/vantoric "$@"
fi
exec build/bin/vantoric "$@"
