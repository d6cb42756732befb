#!/usr/bin/env bash
# vellaro-diff's npm packages as users get them: packed from the release
# folder, served by a registry of those tarballs alone on the loopback
# address, installed by npm into a scratch project outside the tree, and
# tested there with node's test runner (tests/node/). The packing is done
# twice, and must give the same bytes. Then the matchers inside the test
# runners (tests/runners/): a second project takes the runners at the
# versions its package.json pins from npm's registry, and our packages from
# the tarballs; RUNNERS_DIR, where given, is that project with the runners
# installed already (./run.sh installs them while it builds).
#   npm-package-test.sh SOURCE_ROOT RELEASE_DIR [RUNNERS_DIR]
set -euo pipefail

SRC="$(cd "$1" && pwd)"
RELEASE="$(cd "$2" && pwd)"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/vellaro-npm-test-XXXXXX")"
REGISTRY_PIDS=()
finish() {
    local pid
    for pid in "${REGISTRY_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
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

# Every tarball carries the licence and the notices of what its program
# contains: the main package the WebAssembly module's, each platform's its own.
for tarball in "$WORK"/packed/*.tgz; do
    name="$(basename "$tarball" .tgz)"
    target="$(echo "$name" | sed -n 's/^vellaro-diff-\([a-z0-9]*-[a-z0-9]*\)-[0-9.]*$/\1/p')"
    target="${target:-wasm}"
    mkdir -p "$WORK/notices/$name"
    tar -xzf "$tarball" -C "$WORK/notices/$name" package/LICENSE package/THIRD-PARTY-NOTICES package/package.json || {
        echo "npm-package-test: $name has no LICENSE or THIRD-PARTY-NOTICES" >&2
        exit 1
    }
    # A platform's package is installed on its platform alone (npm reads
    # os and cpu), and holds the release's program for it, byte for byte.
    if [ "$target" != wasm ]; then
        said="$(node -e 'const m = require(process.argv[1]); console.log(`${m.os}-${m.cpu}`)' \
            "$WORK/notices/$name/package/package.json")"
        [ "$said" = "$target" ] || {
            echo "npm-package-test: $name is for $said" >&2
            exit 1
        }
        program="vellaro-diff"
        [ "${target%%-*}" = win32 ] && program="vellaro-diff.exe"
        tar -xzf "$tarball" -C "$WORK/notices/$name" "package/$program"
        cmp "$WORK/notices/$name/package/$program" "$RELEASE/$target/$program" || {
            echo "npm-package-test: $name's $program is not the release's" >&2
            exit 1
        }
    fi
    grep -q '^MIT License' "$WORK/notices/$name/package/LICENSE" || {
        echo "npm-package-test: $name's LICENSE is not the MIT licence" >&2
        exit 1
    }
    /usr/bin/python3 "$SRC/scripts/notices.py" covers "$SRC" "$target" "$WORK/notices/$name/package/THIRD-PARTY-NOTICES" ||
        exit 1
done

# start_registry NAME [--upstream URL]: a registry of the packed tarballs,
# its address in $registry and its PID kept for the end.
start_registry() {
    local log="$WORK/$1.log" pid
    shift
    node "$SRC/tests/node/registry.mjs" "$@" "$WORK"/packed/*.tgz >"$log" 2>&1 &
    pid=$!
    REGISTRY_PIDS+=("$pid")
    registry=""
    for _ in $(seq 100); do
        registry="$(head -n 1 "$log" 2>/dev/null || true)"
        case "$registry" in http://*) return 0 ;; esac
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "npm-package-test: the registry did not start" >&2
    cat "$log" >&2
    return 1
}

start_registry registry
project="$WORK/project"
mkdir -p "$project"
echo '{ "name": "scratch", "private": true, "type": "module" }' >"$project/package.json"
version="$(head -n 1 "$SRC/vellaro-diff/version.txt")"
# A cache of its own: nothing comes from an earlier install.
(cd "$project" && npm install "vellaro-diff@$version" --registry "$registry" --cache "$WORK/cache" \
    --no-audit --no-fund --no-update-notifier --loglevel=error)
# Not a folder named test: node's runner would take every file in it for a test.
cp -r "$SRC/tests/node" "$project/checks"
status=0
# (The release, for the programs of other platforms a test puts in place.)
(cd "$project" && VELLARO_TEST_RELEASE="$RELEASE" node --test checks/*.test.mjs) || status=1

# The test runners, from the registry npm is set up with; no browser is
# downloaded (the checks use Debian's Chromium).
runners="${3:-$WORK/runners}"
mkdir -p "$runners"
[ -n "${3:-}" ] || cp "$SRC/tests/runners/package.json" "$runners/"
start_registry runner-registry --upstream "$(npm config get registry)"
(cd "$runners" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 npm install "vellaro-diff@$version" \
    --registry "$registry" --no-audit --no-fund --no-update-notifier --loglevel=error)
rm -rf "$runners/checks"
cp -r "$SRC/tests/runners" "$runners/checks"
cp "$SRC/tests/node/pictures.mjs" "$runners/checks/"
(cd "$runners" && node --test checks/*.test.mjs) || status=1
exit $status
