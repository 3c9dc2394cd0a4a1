#!/usr/bin/env bash
# Runs one test binary in a private world: its own HOME and XDG folders (a test must never touch the
# real user's files), the offscreen platform, and on request a session bus with an unlocked
# Secret Service. The folder is removed afterwards.
set -u
keyring=0
if [ "${1:-}" = "--keyring" ]; then keyring=1; shift; fi

T=$(mktemp -d "${TMPDIR:-/tmp}/mbtest.XXXXXX")
export MB_TEST_TMP="$T"
export HOME="$T/home" XDG_CONFIG_HOME="$T/config" XDG_DATA_HOME="$T/data" XDG_CACHE_HOME="$T/cache"
export XDG_RUNTIME_DIR="$T/run" TMPDIR="$T/tmp"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# The web view's sandbox refuses root; users are not root, so only tests and CI switch it off.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu --disable-background-networking}"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY

if [ "$keyring" -eq 1 ]; then
  dbus-run-session -- bash -c '
    echo "test-keyring-unlock" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
    exec "$@"' _ "$@"
  rc=$?
else
  "$@"
  rc=$?
fi
rm -rf "$T"
exit $rc
