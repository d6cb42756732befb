#!/usr/bin/env bash
# vellaro-diff's release files are reproducible: built again from a copy of
# the sources in a folder of another name and depth, every platform's file
# is the same bytes as the one built from the checkout; and each is what its
# platform runs (a static program of its processor, or a WebAssembly module).
#   package-diff-test.sh SOURCE_ROOT RELEASE_FOLDER
set -euo pipefail

SRC="$(cd "$1" && pwd)"
FIRST="$(cd "$2" && pwd)"
WORK="$(mktemp -d /tmp/vellaro-diff-package-test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT

fail() {
    echo "package-diff-test: $*" >&2
    exit 1
}

# Names no program would hold as words of its own.
copy="$WORK/elsewhere-vdq/nested-vdq/sources"
mkdir -p "$copy"
(cd "$SRC" && git ls-files -co --exclude-standard -z | xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$copy"
second="$(bash "$copy/scripts/package-diff.sh" "$copy" "$WORK/elsewhere-vdq/build" "$WORK/elsewhere-vdq/dist" | tail -1)"
[ "$(basename "$FIRST")" = "$(basename "$second")" ] || fail "names differ: $FIRST, $second"
(cd "$FIRST" && find . -type f | LC_ALL=C sort) >"$WORK/first.list"
(cd "$second" && find . -type f | LC_ALL=C sort) >"$WORK/second.list"
cmp -s "$WORK/first.list" "$WORK/second.list" || fail "the two releases hold different files"
while read -r file; do
    cmp "$FIRST/$file" "$second/$file" || fail "$file differs between the two builds"
done <"$WORK/first.list"
(cd "$FIRST" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"

kind() { file -b "$1"; }
kind "$FIRST/linux-x64/vellaro-diff" | grep -q "ELF 64-bit.*x86-64.*statically linked" ||
    fail "linux-x64: $(kind "$FIRST/linux-x64/vellaro-diff")"
kind "$FIRST/linux-arm64/vellaro-diff" | grep -q "ELF 64-bit.*ARM aarch64.*statically linked" ||
    fail "linux-arm64: $(kind "$FIRST/linux-arm64/vellaro-diff")"
kind "$FIRST/win32-x64/vellaro-diff.exe" | grep -q "PE32+ executable (console) x86-64" ||
    fail "win32-x64: $(kind "$FIRST/win32-x64/vellaro-diff.exe")"
[ "$(head -c 4 "$FIRST/wasm/vellaro_diff.wasm" | od -An -tx1 | tr -d ' ')" = "0061736d" ] ||
    fail "wasm: not a WebAssembly module"
# The programs built here and run only on the user's machine: what can be
# checked of them here, and that those checks refuse a faulty program.
for platform in darwin-x64 darwin-arm64 win32-arm64; do
    program="$FIRST/$platform/vellaro-diff"
    [ "$platform" = win32-arm64 ] && program="$program.exe"
    /usr/bin/python3 "$SRC/tests/scripts/binary-check.py" "$platform" "$program" || fail "$platform: see above"
done
/usr/bin/python3 "$SRC/tests/scripts/binary-check-test.py" "$FIRST" || fail "the static checks passed a faulty program"
# (Both builds share zig and its runtimes: its folder must not show either.)
for folder in "$WORK" elsewhere-vdq nested-vdq ${VELLARO_ZIG_DIR:+"$VELLARO_ZIG_DIR"}; do
    if grep -aq "$folder" "$FIRST"/linux-x64/vellaro-diff "$second"/{linux,darwin}-*/vellaro-diff \
        "$second"/win32-*/vellaro-diff.exe "$second"/wasm/vellaro_diff.wasm; then
        fail "a program names the build folder $folder"
    fi
done
echo "package-diff-test: $(basename "$FIRST") built twice, $(wc -l <"$WORK/first.list") files identical"
