#!/usr/bin/env bash
# Builds the 32-bit program in its Release configuration and writes the
# package players download.
#   package.sh SOURCE_ROOT BUILD_DIR OUT_DIR
# Prints the package's path on its last line.
set -euo pipefail

SRC="$(cd "$1" && pwd)"
BUILD="$2"
OUT="$3"
JOBS="$(nproc 2>/dev/null || echo 2)"
WINE_DLLS=/usr/lib/i386-linux-gnu/wine/i386-windows

mkdir -p "$BUILD"
cmake -S "$SRC" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$SRC/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target Vellaro >"$BUILD/release-build.log" 2>&1 || {
    cat "$BUILD/release-build.log" >&2
    exit 1
}
# The program as Windows would load it, before it is packed.
/usr/bin/python3 "$SRC/tests/scripts/pe-check.py" "$BUILD/Vellaro.exe" "$SRC/app/Vellaro.rc" "$WINE_DLLS" >&2
# The notices of what the program contains, from the link table, checked
# against what the linker took.
/usr/bin/python3 "$SRC/scripts/notices.py" check "$SRC" assistant-win32 "$BUILD/Vellaro.map"
/usr/bin/python3 "$SRC/scripts/notices.py" text "$SRC" assistant-win32 >"$BUILD/THIRD-PARTY-NOTICES"
/usr/bin/python3 "$SRC/scripts/package.py" "$BUILD/Vellaro.exe" "$SRC/docs/player-guide-zh.txt" "$SRC/LICENSE" \
    "$BUILD/THIRD-PARTY-NOTICES" "$OUT"
