#!/usr/bin/env bash
# Builds vellaro-diff for every platform it is packaged for and lays the
# files out for release: one static program a platform, the WebAssembly
# module, the C interface's header and SHA256SUMS. The same sources give
# the same bytes from any folder.
#   package-diff.sh SOURCE_ROOT BUILD_DIR OUT_DIR
# Prints the release folder's path on its last line.
set -euo pipefail

SRC="$(cd "$1" && pwd)"
BUILD="$(mkdir -p "$2" && cd "$2" && pwd)"
OUT="$(mkdir -p "$3" && cd "$3" && pwd)"
# shellcheck source=scripts/diff-platforms.sh
source "$SRC/scripts/diff-platforms.sh"

diff_platform_build_all "$SRC" "$BUILD"
version="$(head -n 1 "$SRC/vellaro-diff/version.txt")"
release="$OUT/vellaro-diff-$version"
rm -rf "$release"
# Each release folder: the tree it comes from and its file.
programs=(linux-x64:diff-linux-x64/vellaro-diff linux-arm64:diff-linux-arm64/vellaro-diff
    win32-x64:diff-win64/vellaro-diff.exe win32-arm64:diff-win-arm64/vellaro-diff.exe
    darwin-x64:diff-darwin-x64/vellaro-diff darwin-arm64:diff-darwin-arm64/vellaro-diff
    wasm:diff-wasm/vellaro_diff.wasm)
targets=()
for pair in "${programs[@]}"; do
    target="${pair%%:*}"
    targets+=("$target")
    mkdir -p "$release/$target"
    cp "$BUILD/${pair#*:}" "$release/$target/"
done
mkdir -p "$release/include"
cp "$SRC/vellaro-diff/api/vellaro_diff.h" "$release/include/"
# The licence, and beside each program the notices of the libraries it
# contains, from the link table, checked against what each linker took;
# the whole release's at the top.
notices() { /usr/bin/python3 "$SRC/scripts/notices.py" "$@"; }
# (zig's builds find the notices of its runtimes in its own distribution.)
export VELLARO_ZIG_HOME
VELLARO_ZIG_HOME="$(dirname "$(bash "$SRC/scripts/zig.sh" "${VELLARO_ZIG_DIR:-$BUILD/zig}" | tail -1)")"
for pair in "${programs[@]}"; do
    target="${pair%%:*}"
    program="${pair#*:}"
    notices check "$SRC" "$target" "$BUILD/${program%.exe}.map"
    notices text "$SRC" "$target" >"$release/$target/THIRD-PARTY-NOTICES"
done
notices text "$SRC" "${targets[@]}" >"$release/THIRD-PARTY-NOTICES"
cp "$SRC/LICENSE" "$release/LICENSE"
chmod 0755 "$release"/{linux,darwin}-*/vellaro-diff "$release"/win32-*/vellaro-diff.exe
chmod 0644 "$release/wasm/vellaro_diff.wasm" "$release/include/vellaro_diff.h" "$release/LICENSE" \
    "$release"/THIRD-PARTY-NOTICES "$release"/*/THIRD-PARTY-NOTICES
(cd "$release" && find . -type f ! -name SHA256SUMS | LC_ALL=C sort | sed 's|^\./||' | xargs sha256sum >SHA256SUMS)
echo "$release"
