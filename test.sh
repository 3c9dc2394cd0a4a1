#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (the tests start the mail servers they need).
# Then the engine's, the store's and the sign-in's tests again under ASan+UBSan (the asan preset), where a memory
# fault in the code that reads outside input shows; MB_NO_SANITIZERS=1 leaves that pass out.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
# A change that the formatter would rewrite fails here, before anything is built.
./scripts/format.sh --check
./scripts/build.sh
# The layers as the folders show them: no include against the order, no cycle between folders.
python3 scripts/include-graph.py --check >/dev/null
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"

if [ "${MB_NO_SANITIZERS:-0}" != 1 ]; then
  sanitized=(tst_mailstore tst_foldertree tst_messagemgr tst_mailengine tst_commbatch tst_sourcepacks
             tst_mimeparse tst_mimefiles tst_mimebuild tst_mimebroken tst_personlist tst_filterrules
             tst_notificationqueue tst_oauthcore tst_oauthsignin tst_commfaults)
  [ -f build-asan/build.ninja ] || cmake --preset asan >/dev/null
  cmake --build build-asan -j"$(nproc)" --target "${sanitized[@]}"
  regex="^($(IFS='|'; echo "${sanitized[*]}"))\$"
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -R "$regex"
fi
