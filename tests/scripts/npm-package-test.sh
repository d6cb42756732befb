#!/usr/bin/env bash
# vellaro-diff's npm packages as users get them: packed from the release
# folder, served by a registry of those tarballs alone on the loopback
# address, installed by npm into a scratch project outside the tree, and
# tested there with node's test runner (tests/node/). The packing is done
# twice, and must give the same bytes.
#   npm-package-test.sh SOURCE_ROOT RELEASE_DIR
set -euo pipefail

SRC="$(cd "$1" && pwd)"
RELEASE="$(cd "$2" && pwd)"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/vellaro-npm-test-XXXXXX")"
REGISTRY_PID=""
finish() {
    if [ -n "$REGISTRY_PID" ]; then
        kill "$REGISTRY_PID" 2>/dev/null || true
        wait "$REGISTRY_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap finish EXIT

node "$SRC/scripts/package-npm.mjs" "$SRC" "$RELEASE" "$WORK/packed" >/dev/null
node "$SRC/scripts/package-npm.mjs" "$SRC" "$RELEASE" "$WORK/again" >/dev/null
(cd "$WORK/packed" && sha256sum ./*.tgz) >"$WORK/packed.sums"
if ! (cd "$WORK/again" && sha256sum -c --quiet "$WORK/packed.sums"); then
    echo "npm-package-test: packing twice gave different tarballs" >&2
    exit 1
fi

node "$SRC/tests/node/registry.mjs" "$WORK"/packed/*.tgz >"$WORK/registry.log" 2>&1 &
REGISTRY_PID=$!
registry=""
for _ in $(seq 100); do
    registry="$(head -n 1 "$WORK/registry.log" 2>/dev/null || true)"
    case "$registry" in http://*) break ;; esac
    kill -0 "$REGISTRY_PID" 2>/dev/null || break
    sleep 0.1
done
case "$registry" in
http://*) ;;
*)
    echo "npm-package-test: the registry did not start" >&2
    cat "$WORK/registry.log" >&2
    exit 1
    ;;
esac

project="$WORK/project"
mkdir -p "$project"
echo '{ "name": "scratch", "private": true, "type": "module" }' >"$project/package.json"
version="$(head -n 1 "$SRC/vellaro-diff/version.txt")"
# A cache of its own: nothing comes from an earlier install.
(cd "$project" && npm install "vellaro-diff@$version" --registry "$registry" --cache "$WORK/cache" \
    --no-audit --no-fund --no-update-notifier --loglevel=error)
# Not a folder named test: node's runner would take every file in it for a test.
cp -r "$SRC/tests/node" "$project/checks"
(cd "$project" && node --test checks/*.test.mjs)
