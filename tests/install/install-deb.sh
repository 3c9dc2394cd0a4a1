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
dpkg-deb -f "$deb" Depends | grep -q 'libqt6' || fail "the package's dependencies were not computed"

# Errors fail the test; warnings are printed for the record.
lintian --no-tag-display-limit "$deb" >"$MB_TEST_TMP/lintian.log" 2>&1 || true
cat "$MB_TEST_TMP/lintian.log"
if grep -q '^E:' "$MB_TEST_TMP/lintian.log"; then fail "lintian reports errors"; fi

cleanup() { dpkg --purge vantoric >/dev/null 2>&1 || true; }
trap cleanup EXIT
dpkg -i "$deb" >/dev/null || fail "dpkg -i"
mapfile -t files < <(dpkg -L vantoric | while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ ${#files[@]} -gt 10 ] || fail "the package installed only ${#files[@]} files"

/usr/bin/vantoric --help | grep -q '^Usage: vantoric' || fail "/usr/bin/vantoric --help"
/usr/bin/maileng --profile packaged folders | grep -q 'Inbox' || fail "/usr/bin/maileng folders"

dpkg --purge vantoric >/dev/null || fail "dpkg --purge"
trap - EXIT
left=0
for f in "${files[@]}"; do if [ -e "$f" ]; then echo "left behind: $f"; left=1; fi; done
[ $left -eq 0 ] || fail "removing the package left files behind"
echo "package OK: ${#files[@]} files installed and removed"
