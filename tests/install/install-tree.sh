#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere (an installed tree must
# not depend on where it was put), and starts the installed programs from there.
#   install-tree.sh BUILD_DIR SOURCE_DIR      (run through tests/run-test.sh: a private world)
set -euo pipefail
build=$1 src=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

P="$MB_TEST_TMP/prefix"
cmake --install "$build" --prefix "$P" >/dev/null
moved="$MB_TEST_TMP/moved/usr"
mkdir -p "$(dirname "$moved")"
mv "$P" "$moved"
P=$moved

arch=$(gcc -print-multiarch)
for f in bin/vantoric bin/maileng "lib/$arch/vantoric/libMailDoc.so" "lib/$arch/vantoric/libSuiteQt.so" "lib/$arch/vantoric/libMailConfig.so" \
         share/applications/org.vantoric.Vantoric.desktop share/metainfo/org.vantoric.Vantoric.metainfo.xml \
         share/icons/hicolor/scalable/apps/org.vantoric.Vantoric.svg \
         share/icons/hicolor/48x48/apps/org.vantoric.Vantoric.png share/vantoric/help/mailbox.html \
         share/man/man1/vantoric.1.gz; do
  [ -e "$P/$f" ] || fail "$f is not installed"
done
grep -q '^MimeType=x-scheme-handler/mailto;$' "$P/share/applications/org.vantoric.Vantoric.desktop" ||
  fail "the desktop entry does not offer mailto"
grep -q '^Exec=vantoric %u$' "$P/share/applications/org.vantoric.Vantoric.desktop" ||
  fail "the desktop entry's Exec does not take a URL"
desktop-file-validate "$P/share/applications/org.vantoric.Vantoric.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$P/share/metainfo/org.vantoric.Vantoric.metainfo.xml" >/dev/null ||
  fail "appstreamcli validate"

# Nothing of the tree names the folders it was built from. Debug information names its sources
# as in any unstripped build (a package strips it), so it is left out of the search.
scratch="$MB_TEST_TMP/stripped"
while IFS= read -r -d '' f; do
  target=$f
  if [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = "177ELF" ]; then
    objcopy --strip-debug "$f" "$scratch"
    target=$scratch
  fi
  for dir in "$build" "$src"; do
    if grep -qF "$dir" "$target"; then fail "${f#"$P"/} names $dir"; fi
  done
done < <(find "$P" -type f -print0)
for lib in "$P/bin/vantoric" "$P/lib/$arch/vantoric/"*.so; do
  runpath=$(readelf -d "$lib" | sed -n 's/.*R\(UN\)\?PATH.*\[\(.*\)\]/\2/p')
  case "$runpath" in '$ORIGIN'*|'') ;; *) fail "$lib has the search path $runpath" ;; esac
done

# Whole outputs first: grep -q leaving early would end the writer with SIGPIPE under pipefail.
usage=$("$P/bin/vantoric" --help) && grep -q '^Usage: vantoric' <<<"$usage" || fail "vantoric --help"
usage=$("$P/bin/maileng" --help) && grep -q '^Usage: maileng' <<<"$usage" || fail "maileng --help"

# The installed suite on a fresh profile: the component is found beside the installed program.
shot="$MB_TEST_TMP/mailbox.png"
unset VANTORIC_COMPONENT_DIR
"$P/bin/vantoric" --profile fresh --command 602 --screenshot "$shot" 2>"$MB_TEST_TMP/vantoric.log" ||
  { cat "$MB_TEST_TMP/vantoric.log" >&2; fail "the installed vantoric did not start"; }
[ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] || fail "no screenshot"
if [ -n "${MB_INSTALL_SCREENSHOT:-}" ]; then cp "$shot" "$MB_INSTALL_SCREENSHOT"; fi
echo "installed tree OK: $(find "$P" -type f | wc -l) files"
