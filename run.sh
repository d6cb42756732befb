#!/usr/bin/env bash
# One entry point for building, testing and running Vellaro.
#   ./run.sh build   build both trees (native and Windows)
#   ./run.sh test    install what is missing, build, run every test
#   ./run.sh demo    the assistant beside the practice board under Wine
#                    (interactive with a display, else a scripted round with screenshots)
#   ./run.sh measure latency and idle cost of the assistant under Wine
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD="$ROOT/build"
NATIVE="$BUILD/native"
WIN="$BUILD/win"
WIN64="$BUILD/win64"
JOBS="$(nproc 2>/dev/null || echo 2)"

# shellcheck source=scripts/wine-session.sh
source "$ROOT/scripts/wine-session.sh"

configure_and_build() {
    bash "$ROOT/scripts/install-deps.sh"
    cmake -S "$ROOT" -B "$NATIVE" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$NATIVE" -j "$JOBS" >"$BUILD/native-build.log" 2>&1 || {
        cat "$BUILD/native-build.log" >&2
        return 1
    }
    cmake -S "$ROOT" -B "$WIN" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$WIN" -j "$JOBS" >"$BUILD/win-build.log" 2>&1 || {
        cat "$BUILD/win-build.log" >&2
        return 1
    }
    if ! wine_can_run_32bit; then
        # The same sources for x86_64, to be run under wine64 where this
        # kernel cannot execute Wine's 32-bit loader.
        cmake -S "$ROOT" -B "$WIN64" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-x86_64.cmake" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
        cmake --build "$WIN64" -j "$JOBS" >"$BUILD/win64-build.log" 2>&1 || {
            cat "$BUILD/win64-build.log" >&2
            return 1
        }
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

run_tests() {
    local status=0
    echo "== native tests"
    (cd "$NATIVE" && ctest -j "$JOBS" --output-on-failure) || status=1

    local tree arch
    read -r tree arch <<<"$(wine_tree)"
    if [ "$arch" = win64 ]; then
        echo "== Windows tests under Wine (this kernel runs no 32-bit code: x86_64 build under wine64)"
    else
        echo "== Windows tests under Wine"
    fi
    trap wine_session_stop EXIT
    wine_session_start "$tree" yes "$arch"
    # One at a time: the tests share the display, the pointer and the hotkeys.
    (cd "$tree" && ctest --output-on-failure) || status=1
    wine_session_stop
    trap - EXIT
    return $status
}

cmd="${1:-test}"
case "$cmd" in
build)
    configure_and_build
    ;;
test)
    mkdir -p "$BUILD"
    configure_and_build
    run_tests
    ;;
demo)
    mkdir -p "$BUILD"
    configure_and_build
    read -r tree arch <<<"$(wine_tree)"
    exec bash "$ROOT/scripts/demo.sh" "$tree" "$arch" "$BUILD/demo-screenshots"
    ;;
measure)
    mkdir -p "$BUILD"
    configure_and_build
    read -r tree arch <<<"$(wine_tree)"
    trap wine_session_stop EXIT
    wine_session_start "$tree" yes "$arch"
    (cd "$tree" && ./../../scripts/wine-run.sh ./vellaro_measure.exe "${2:-20}" "${3:-30}")
    ;;
*)
    echo "usage: ./run.sh build|test|demo|measure" >&2
    exit 2
    ;;
esac
