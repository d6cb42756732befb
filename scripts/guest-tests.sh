#!/usr/bin/env bash
# Runs in the emulated guest (scripts/guest-session.sh): the 32-bit Windows
# programs under Wine, on a copy of the 32-bit build tree in memory at the
# same path (the big test programs do not run from the read-only 9p share).
#   guest-tests.sh TREE SHARE suite [LABELS]   CTest's tests, those with a
#                                              label matching LABELS left out
#   guest-tests.sh TREE SHARE ctest ARGS...    CTest with these arguments
#                                              (e.g. -R win.player_exe
#                                              --repeat until-fail:10)
#   guest-tests.sh TREE SHARE selftest         the bench's own check: a
#                                              program's pointer size, then a
#                                              program that fails with status 3
set -u
tree="$1" share="$2" mode="$3" exclude="${4:-}"
shift 3
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What the tests need of the tree: the programs, the DLLs and CTest's files.
copy=/tmp/tree
mkdir -p "$copy"
if ! (cd "$tree" && find . -maxdepth 1 \( -name '*.exe' -o -name '*.dll' \) -print0 | xargs -0 cp -t "$copy" &&
    find . -name CTestTestfile.cmake -print0 | xargs -0 cp --parents -t "$copy"); then
    echo "guest-tests: cannot copy the 32-bit tree"
    exit 1
fi
mount --bind "$copy" "$tree"

# Wine's 32-bit prefix is made once and kept on the share (it takes minutes
# under emulation); another Wine version makes another one.
prefix_cache="$share/cache/wine-prefix-$(wine --version 2>/dev/null | tr -c 'a-zA-Z0-9.-' _).tar.zst"
if [ -f "$prefix_cache" ]; then
    zstd -q -d -c "$prefix_cache" | tar -xf - -C "$tree"
fi

# shellcheck source=scripts/wine-session.sh
source "$root/scripts/wine-session.sh"
trap wine_session_stop EXIT
started=$SECONDS
wine_session_start "$tree" yes win32 || exit 1
if [ ! -f "$prefix_cache" ]; then
    echo "guest-tests: a new 32-bit Wine prefix took $((SECONDS - started)) s"
    wineserver -k
    tar -cf - -C "$tree" wine-prefix | zstd -q -1 -T2 -o "$prefix_cache.part" && mv "$prefix_cache.part" "$prefix_cache"
    wineserver -p10 </dev/null >/dev/null 2>&1 || true
fi
# Emulation runs these programs several times slower than the host runs
# its own: the tests' waits stretch by this much.
export VELLARO_TIME_SCALE=8
cd "$tree" || exit 1

case "$mode" in
selftest)
    "$root/scripts/wine-run.sh" ./pointer_size.exe
    "$root/scripts/wine-run.sh" ./pointer_size.exe --fail 3
    ;;
suite)
    if [ -n "$exclude" ]; then
        ctest -LE "$exclude" --output-on-failure
    else
        ctest --output-on-failure
    fi
    ;;
ctest)
    ctest --output-on-failure "$@"
    ;;
*)
    echo "guest-tests: unknown mode $mode"
    exit 2
    ;;
esac
