#!/usr/bin/env bash
# One entry point for building, testing and running Vellaro.
#   ./run.sh build   build the native tree and the Windows trees
#   ./run.sh test    install what is missing, build, run every test (where this
#                    kernel runs no 32-bit code, the 32-bit programs run in an
#                    emulated guest after the x86_64 build's suite)
#   ./run.sh test32  every 32-bit Windows test, the monkey and the soak included
#   ./run.sh demo    the assistant beside the practice board under Wine
#                    (interactive with a display, else a scripted round with screenshots)
#   ./run.sh bench   the analysis core against its peers (OpenCV, pixelmatch),
#                    vellaro-diff against other diff tools as whole processes,
#                    its Node API against theirs, and its Playwright matcher
#                    against toHaveScreenshot and playwright-odiff
#   ./run.sh fuzz [S] libFuzzer on the picture readers and the core, S seconds each
#   ./run.sh measure latency and idle cost of the assistant under Wine
#   ./run.sh package the Release build for players: dist/Vellaro-<version>-win32.zip,
#                    vellaro-diff for every platform: dist/vellaro-diff-<version>/,
#                    and its npm packages: dist/npm/*.tgz
#   ./run.sh monkey [--events N] [--seed S] [--keep-going]  random events against
#                    the running assistant with invariants after each (a short
#                    run is in test)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD="$ROOT/build"
NATIVE="$BUILD/native"
SANITIZED="$BUILD/native-asan"
WIN="$BUILD/win"
WIN64="$BUILD/win64"
WIN_RELEASE="$BUILD/win-release"
JOBS="$(nproc 2>/dev/null || echo 2)"
# zig and the runtimes it builds for the comparer's macOS and Windows on ARM
# programs, shared by every build of the release in this run.
export VELLARO_ZIG_DIR="${VELLARO_ZIG_DIR:-$BUILD/zig}"

# shellcheck source=scripts/wine-session.sh
source "$ROOT/scripts/wine-session.sh"
# shellcheck source=scripts/guest-session.sh
source "$ROOT/scripts/guest-session.sh"
# shellcheck source=scripts/diff-platforms.sh
source "$ROOT/scripts/diff-platforms.sh"
# An interrupted run still stops what it started (the EXIT trap does that).
trap 'exit 130' INT TERM

# configure_tree DIR LOG [cmake options...]
configure_tree() {
    local dir="$1" log="$2"
    shift 2
    # Debian's Python, which has the modules the tests use (python3-pefile,
    # python3-websocket), whatever python3 comes first on the PATH.
    cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython3_EXECUTABLE=/usr/bin/python3 "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS" >"$BUILD/$log" 2>&1 || {
        cat "$BUILD/$log" >&2
        return 1
    }
}

configure_and_build() {
    bash "$ROOT/scripts/install-deps.sh"
    if ! wine_can_run_32bit; then
        bash "$ROOT/scripts/install-deps.sh" --guest
    fi
    mkdir -p "$BUILD"
    configure_tree "$NATIVE" native-build.log
    # The 32-bit tests run under emulation where this kernel runs no 32-bit
    # code: their time limits stretch with it.
    local scale=1
    wine_can_run_32bit || scale=8
    configure_tree "$WIN" win-build.log -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
        -DVELLARO_TIMEOUT_SCALE="$scale"
    if ! wine_can_run_32bit; then
        # The same sources for x86_64, to be run under wine64 where this
        # kernel cannot execute Wine's 32-bit loader.
        configure_tree "$WIN64" win64-build.log -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-x86_64.cmake"
    fi
}

# The Windows tree whose programs this machine can run under Wine, and its prefix kind.
wine_tree() {
    if wine_can_run_32bit; then
        echo "$WIN win32"
    else
        echo "$WIN64 win64"
    fi
}

# Builds that run beside the tests, where the tests leave a core idle
# (Wine's and the emulated guest's waits), at the lowest priority: each in
# a process group of its own, so that an interrupted run ends it whole (the
# EXIT traps call background_stop).
BACKGROUND_PIDS=()
DIFF_REBUILD_PID=""
# background_start LOG COMMAND...: the job's PID in BACKGROUND_PID.
background_start() {
    local log="$1"
    shift
    setsid nice -n 19 "$@" >"$log" 2>&1 </dev/null &
    BACKGROUND_PID=$!
    BACKGROUND_PIDS+=("$BACKGROUND_PID")
}

# background_wait PID LOG WHAT: the job's status; its log is shown when it failed.
background_wait() {
    local status=0
    wait "$1" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "run.sh: $3 failed (status $status):" >&2
        cat "$2" >&2
    fi
    return $status
}

background_stop() {
    local pid
    for pid in "${BACKGROUND_PIDS[@]}"; do
        kill -- "-$pid" 2>/dev/null || true
    done
}
trap background_stop EXIT

# Each part of the test run says how long it took, for the log.
part_took() {
    echo "run.sh: $1 took $((SECONDS - $2)) s"
}

run_tests() {
    local status=0 started=$SECONDS
    echo "== native tests"
    (cd "$NATIVE" && ctest -j "$JOBS" --output-on-failure) || status=1
    part_took "the native tests" "$started"

    echo "== native tests with AddressSanitizer and UndefinedBehaviorSanitizer"
    started=$SECONDS
    configure_tree "$SANITIZED" native-asan-build.log -DVELLARO_SANITIZE=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON || return 1
    (cd "$SANITIZED" && ctest -j "$JOBS" --output-on-failure) || status=1
    part_took "building and running the sanitized tests" "$started"

    echo "== vellaro-diff on every platform it is packaged for"
    started=$SECONDS
    run_diff_platform_tests || status=1
    part_took "vellaro-diff's platforms" "$started"

    echo "== the 32-bit program players get: as Windows loads it, and its Release package"
    started=$SECONDS
    (cd "$WIN" && ctest -L release --output-on-failure) || status=1
    # The player's own file is among the 32-bit tests later: its zip now.
    package_for_tests || status=1
    part_took "the release checks and the player's zip" "$started"

    local tree arch
    read -r tree arch <<<"$(wine_tree)"
    if [ "$arch" = win64 ]; then
        echo "== Windows tests under Wine (this kernel runs no 32-bit code: x86_64 build under wine64)"
    else
        echo "== Windows tests under Wine"
    fi
    started=$SECONDS
    trap 'background_stop; wine_session_stop' EXIT
    wine_session_start "$tree" yes "$arch"
    # One at a time: the tests share the display, the pointer and the hotkeys.
    (cd "$tree" && ctest -LE release --output-on-failure) || status=1
    wine_session_stop
    trap background_stop EXIT
    part_took "the Windows tests under Wine" "$started"

    if [ "$arch" = win64 ]; then
        echo "== the 32-bit programs, the player's own file among them, in an emulated x86-64 guest"
        run_guest_tests "release|monkey|soak|scale|monitors|session" || status=1
        echo "== the guest from a checkout in the temporary folder and in the home folder"
        bash "$ROOT/tests/scripts/guest-anywhere-test.sh" "$ROOT" "$BUILD" "${TMPDIR:-/tmp}" "${HOME:-/root}" ||
            status=1
    fi

    echo "== vellaro-diff's release built again elsewhere (beside the Windows tests): the same bytes"
    started=$SECONDS
    if [ -n "$DIFF_REBUILD_PID" ]; then
        background_wait "$DIFF_REBUILD_PID" "$BUILD/package-diff-test.log" "the second build of the release" || status=1
        cat "$BUILD/package-diff-test.log"
    else
        echo "run.sh: the release was not made: it was not built again" >&2
        status=1
    fi
    part_took "waiting for the second build of the release" "$started"
    return $status
}

# vellaro-diff's release files built for every platform (into dist/, as
# ./run.sh package makes them), and each platform's answers held against
# the Linux x86-64 program's: natively, in a root of musl alone, arm64
# under user-mode emulation, WebAssembly under node, Windows under wine64
# in a session of its own. The programs for macOS and Windows on ARM are
# built beside those tests and checked with the release. Then the release
# is built again from a copy of the sources, beside the Windows tests
# (DIFF_REBUILD_PID): it must give the same bytes.
run_diff_platform_tests() {
    local status=0 release name runners="$BUILD/runner-checks" deps zig_builds
    # The test runners the npm package's matchers are checked in come from
    # npm's registry meanwhile: the download overlaps the builds and tests.
    mkdir -p "$runners"
    cp "$ROOT/tests/runners/package.json" "$runners/"
    (cd "$runners" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 exec npm install --no-audit --no-fund --no-update-notifier \
        --loglevel=error) >"$BUILD/runner-checks.log" 2>&1 &
    deps=$!
    # An interrupted run ends the download too.
    trap 'background_stop; kill "${deps:-}" 2>/dev/null || true' EXIT
    background_start "$BUILD/diff-zig-builds.log" bash -c 'source "$1/scripts/diff-platforms.sh" &&
        for name in $(diff_platform_zig_names); do diff_platform_build "$1" "$2" "$name" || exit 1; done' \
        _ "$ROOT" "$BUILD"
    zig_builds=$BACKGROUND_PID
    for name in $(diff_platform_run_names); do
        diff_platform_build "$ROOT" "$BUILD" "$name" || {
            wait "$deps" || true
            return 1
        }
    done
    diff_platform_pairs "$BUILD" || return 1
    for name in linux-x64 linux-x64-musl linux-arm64 wasm; do
        diff_platform_test "$ROOT" "$BUILD" "$name" || status=1
    done
    trap 'background_stop; kill "${deps:-}" 2>/dev/null || true; wine_session_stop' EXIT
    wine_session_start "$BUILD/diff-win64" yes win64 || status=1
    # The program's output is held byte for byte against the Linux one's:
    # Wine's own lines stay out of it.
    WINEDEBUG=-all diff_platform_test "$ROOT" "$BUILD" win64 || status=1
    wine_session_stop
    trap 'background_stop; kill "${deps:-}" 2>/dev/null || true' EXIT
    local waiting=$SECONDS
    background_wait "$zig_builds" "$BUILD/diff-zig-builds.log" "building for macOS and Windows on ARM" || {
        wait "$deps" || true
        return 1
    }
    part_took "waiting for the macOS and Windows on ARM builds" "$waiting"
    release="$(bash "$ROOT/scripts/package-diff.sh" "$ROOT" "$BUILD" "$ROOT/dist" | tail -1)" || {
        wait "$deps" || true
        return 1
    }
    background_start "$BUILD/package-diff-test.log" bash "$ROOT/tests/scripts/package-diff-test.sh" "$ROOT" "$release"
    DIFF_REBUILD_PID=$BACKGROUND_PID
    echo "== vellaro-diff's npm packages, installed as users get them, under node's test runner"
    local waited=0
    wait "$deps" || waited=$?
    trap background_stop EXIT
    if [ "$waited" -ne 0 ]; then
        echo "run.sh: the test runners could not be installed:" >&2
        cat "$BUILD/runner-checks.log" >&2
        status=1
    fi
    bash "$ROOT/tests/scripts/npm-package-test.sh" "$ROOT" "$release" "$runners" || status=1
    return $status
}

# The player's zip, for the test that runs the file players download.
package_for_tests() {
    bash "$ROOT/scripts/package.sh" "$ROOT" "$WIN_RELEASE" "$ROOT/dist" >/dev/null
}

# Every 32-bit Windows test: under Wine here where this kernel runs 32-bit
# code, else in the emulated guest.
run_32bit_tests() {
    local status=0
    package_for_tests || return 1
    if wine_can_run_32bit; then
        trap 'background_stop; wine_session_stop' EXIT
        wine_session_start "$WIN" yes win32
        (cd "$WIN" && ctest -LE release --output-on-failure) || status=1
        wine_session_stop
        trap background_stop EXIT
        return $status
    fi
    run_guest_tests release
}

# The 32-bit tree's Wine tests in the emulated guest, those labelled EXCLUDE
# left out, after the guest's self-test.
run_guest_tests() {
    local exclude="$1" status=0
    guest_prepare "$BUILD" || return 1
    trap 'background_stop; guest_stop' EXIT
    local started=$SECONDS
    guest_selftest || status=1
    local share="$VELLARO_GUEST_DIR/share"
    guest_run win32-tests 3600 bash "$ROOT/scripts/guest-tests.sh" "$WIN" "$share" suite "$exclude" || status=1
    echo "run.sh: the guest's runs took $((SECONDS - started)) s"
    trap background_stop EXIT
    return $status
}

# The guest bench checks itself: a 32-bit program inside it says its pointers
# are 4 bytes wide, and a program that fails makes the guest's run fail.
guest_selftest() {
    local share="$VELLARO_GUEST_DIR/share" code=0
    guest_run selftest 1800 bash "$ROOT/scripts/guest-tests.sh" "$WIN" "$share" selftest || code=$?
    if [ "$code" -ne 3 ] || ! tr -d '\r' <"$VELLARO_GUEST_DIR/selftest.log" | grep -qx "pointer size 4"; then
        echo "run.sh: the guest's self-test failed (status $code, expected 3 after \"pointer size 4\")" >&2
        return 1
    fi
    echo "run.sh: guest self-test: a 32-bit program ran with 4-byte pointers; a failing one failed the run"
}

cmd="${1:-test}"
case "$cmd" in
build)
    configure_and_build
    ;;
test)
    configure_and_build
    part_took "installing what was missing and building" 0
    run_tests
    ;;
test32)
    configure_and_build
    run_32bit_tests
    ;;
bench)
    configure_and_build
    # The peers are measured here only; the product never links them.
    export DEBIAN_FRONTEND=noninteractive
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    dpkg-query -W -f='${Status}' libopencv-dev 2>/dev/null | grep -q "install ok installed" ||
        $SUDO apt-get install -y -qq --no-install-recommends libopencv-dev >/dev/null
    command -v node >/dev/null || $SUDO apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
    configure_tree "$NATIVE" native-build.log
    mkdir -p "$BUILD/bench/pixelmatch"
    cp "$ROOT/bench/pixelmatch/package.json" "$ROOT/bench/pixelmatch/bench.mjs" "$BUILD/bench/pixelmatch/"
    (cd "$BUILD/bench/pixelmatch" && npm install --silent --no-audit --no-fund >/dev/null) ||
        echo "run.sh: pixelmatch could not be installed; it is left out" >&2
    /usr/bin/python3 "$ROOT/scripts/bench.py" "$NATIVE/core_bench" "$BUILD/bench/pixelmatch" "$BUILD/bench/work" || status=$?
    # vellaro-diff against other diff tools, each a whole process on the same PNG pairs.
    command -v compare >/dev/null ||
        $SUDO apt-get install -y -qq --no-install-recommends imagemagick >/dev/null
    mkdir -p "$BUILD/bench/peers"
    cp "$ROOT/bench/peers/package.json" "$BUILD/bench/peers/"
    (cd "$BUILD/bench/peers" && npm install --silent --no-audit --no-fund >/dev/null) ||
        echo "run.sh: odiff and pixelmatch could not be installed; they are left out" >&2
    # The WebAssembly build, for its row against the native library.
    diff_platform_build "$ROOT" "$BUILD" wasm || status=1
    /usr/bin/python3 "$ROOT/scripts/bench-peers.py" "$NATIVE" "$BUILD/bench/peers" "$BUILD/bench/peers-work" 11 \
        "$BUILD/diff-wasm" || status=$?
    # The Node package as it is packed (with the module just built), against
    # odiff's and pixelmatch's Node APIs; odiff's server needs its program.
    if [ -e "$BUILD/bench/peers/node_modules/odiff-bin" ]; then
        rm -rf "$BUILD/bench/vellaro-node"
        cp -r "$ROOT/vellaro-diff/node" "$BUILD/bench/vellaro-node"
        mkdir -p "$BUILD/bench/vellaro-node/wasm"
        cp "$BUILD/diff-wasm/vellaro_diff.wasm" "$BUILD/bench/vellaro-node/wasm/"
        node "$ROOT/bench/peers/node-api.mjs" "$BUILD/bench/peers-work" "$BUILD/bench/vellaro-node" \
            "$NATIVE/vellaro-diff" "$BUILD/bench/peers" 21 || status=$?
    fi
    # The Playwright matcher against toHaveScreenshot and playwright-odiff,
    # on one suite in Debian's Chromium; the package as the tree has it.
    runners="$BUILD/bench/runners"
    mkdir -p "$runners"
    cp "$ROOT/bench/runners/package.json" "$ROOT/bench/runners/playwright.config.js" \
        "$ROOT/bench/runners/long-page.pw.js" "$runners/"
    if (cd "$runners" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --silent --no-audit --no-fund >/dev/null); then
        rm -rf "$runners/node_modules/vellaro-diff"
        cp -r "$ROOT/vellaro-diff/node" "$runners/node_modules/vellaro-diff"
        mkdir -p "$runners/node_modules/vellaro-diff/wasm"
        cp "$BUILD/diff-wasm/vellaro_diff.wasm" "$runners/node_modules/vellaro-diff/wasm/"
        VELLARO_DIFF_BINARY="$NATIVE/vellaro-diff" node "$ROOT/bench/runners/bench.mjs" "$runners" || status=$?
    else
        echo "run.sh: Playwright and playwright-odiff could not be installed; their rows are left out" >&2
    fi
    exit "${status:-0}"
    ;;
fuzz)
    configure_and_build
    exec bash "$ROOT/scripts/fuzz.sh" "$BUILD/fuzz" "${2:-60}"
    ;;
demo)
    configure_and_build
    read -r tree arch <<<"$(wine_tree)"
    exec bash "$ROOT/scripts/demo.sh" "$tree" "$arch" "$BUILD/demo-screenshots"
    ;;
monkey)
    configure_and_build
    shift
    read -r tree arch <<<"$(wine_tree)"
    trap wine_session_stop EXIT
    wine_session_start "$tree" yes "$arch"
    (cd "$tree" && "$ROOT/scripts/wine-run.sh" ./monkey.exe --drift-every 500 "$@")
    ;;
package)
    bash "$ROOT/scripts/install-deps.sh"
    zip="$(bash "$ROOT/scripts/package.sh" "$ROOT" "$WIN_RELEASE" "$ROOT/dist" | tail -1)"
    echo "$zip ($(stat -c %s "$WIN_RELEASE/Vellaro.exe") bytes of program)"
    release="$(bash "$ROOT/scripts/package-diff.sh" "$ROOT" "$BUILD" "$ROOT/dist" | tail -1)"
    echo "$release ($(cd "$release" && find . -type f ! -name SHA256SUMS | LC_ALL=C sort | tr '\n' ' '))"
    rm -rf "$ROOT/dist/npm"
    node "$ROOT/scripts/package-npm.mjs" "$ROOT" "$release" "$ROOT/dist/npm"
    ;;
measure)
    configure_and_build
    read -r tree arch <<<"$(wine_tree)"
    trap wine_session_stop EXIT
    wine_session_start "$tree" yes "$arch"
    (cd "$tree" && "$ROOT/scripts/wine-run.sh" ./vellaro_measure.exe "${2:-20}" "${3:-30}")
    ;;
*)
    echo "usage: ./run.sh build|test|test32|demo|bench|fuzz|measure|package|monkey" >&2
    exit 2
    ;;
esac
