#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run need; a no-op when all are present.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config git clang-format
  qt6-base-dev qt6-webengine-dev qt6-multimedia-dev qt6-svg-dev qt6-tools-dev libgl-dev libxkbcommon-dev
  libgmime-3.0-dev shared-mime-info libcurl4-openssl-dev libsqlite3-dev libssl-dev zlib1g-dev
  libhunspell-dev hunspell-en-us libsecret-1-dev libglib2.0-dev libgumbo-dev
  xvfb xauth x11-apps imagemagick poppler-utils libsecret-tools gnome-keyring dbus dbus-x11
  fonts-dejavu-core fonts-wqy-microhei xdg-utils
  dovecot-core dovecot-pop3d python3-aiosmtpd openssl util-linux sqlite3 curl
  desktop-file-utils appstream lintian dpkg-dev
)
if [ "${1:-}" = "--bench" ]; then PKGS+=(notmuch fetchmail getmail6 msmtp maildir-utils neomutt tmux); fi
# The parser fuzz target (fuzz/run-fuzz.sh) needs clang with libFuzzer.
if [ "${1:-}" = "--fuzz" ]; then PKGS+=(clang); fi

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=240 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=240 install -y --no-install-recommends "${missing[@]}"
# Dovecot's package starts a system instance we never use; the tests run their own.
if command -v systemctl >/dev/null 2>&1; then $SUDO systemctl disable --now dovecot >/dev/null 2>&1 || true; fi
