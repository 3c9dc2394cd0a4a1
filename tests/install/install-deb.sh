#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it into the machine, runs the
# installed programs from /usr/bin, removes it again and checks that nothing is left behind.
#   install-deb.sh BUILD_DIR          (run through tests/run-test.sh: a private world)
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then echo "SKIP: installing a package needs root (CI runs as root)"; exit 77; fi
if dpkg-query -W -f='${Status}' vantoric 2>/dev/null | grep -q 'install ok'; then
  echo "SKIP: a vantoric package is already installed on this machine; it is left alone"; exit 77
fi

out="$MB_TEST_TMP/pkg"
(cd "$build" && cpack -G DEB -B "$out" >"$MB_TEST_TMP/cpack.log" 2>&1) || { cat "$MB_TEST_TMP/cpack.log"; fail "cpack"; }
deb=$(ls "$out"/*.deb)
echo "package: $(basename "$deb") ($(du -h "$deb" | cut -f1))"
depends=$(dpkg-deb -f "$deb" Depends) && grep -q libqt6 <<<"$depends" || fail "the package's dependencies were not computed"

# Errors fail the test; warnings are printed for the record.
lintian --tag-display-limit 0 "$deb" >"$MB_TEST_TMP/lintian.log" 2>&1 || true
cat "$MB_TEST_TMP/lintian.log"
if grep -q '^E:' "$MB_TEST_TMP/lintian.log"; then fail "lintian reports errors"; fi

# Through apt, which waits for another package manager's lock instead of failing at once.
apt_do() { DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=240 "$@" >"$MB_TEST_TMP/apt.log" 2>&1; }
cleanup() { apt_do purge -y vantoric || true; }
trap cleanup EXIT
apt_do install -y --no-install-recommends "$deb" || { cat "$MB_TEST_TMP/apt.log"; fail "installing the package"; }
mapfile -t files < <(dpkg -L vantoric | while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ ${#files[@]} -gt 10 ] || fail "the package installed only ${#files[@]} files"

# Whole outputs first: grep -q leaving early would end the writer with SIGPIPE under pipefail.
said=$(/usr/bin/vantoric --help) && grep -q "^Usage: vantoric" <<<"$said" || fail "/usr/bin/vantoric --help"
said=$(/usr/bin/maileng --profile packaged folders) && grep -q Inbox <<<"$said" || fail "/usr/bin/maileng folders"

apt_do purge -y vantoric || { cat "$MB_TEST_TMP/apt.log"; fail "removing the package"; }
trap - EXIT
left=0
for f in "${files[@]}"; do if [ -e "$f" ]; then echo "left behind: $f"; left=1; fi; done
[ $left -eq 0 ] || fail "removing the package left files behind"
echo "package OK: ${#files[@]} files installed and removed"
