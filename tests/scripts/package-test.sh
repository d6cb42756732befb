#!/usr/bin/env bash
# The release package is reproducible and holds what players need: two
# copies of the same sources, in folders of different names and depths,
# built and packed separately, give byte-identical zips; the zip holds the
# program, the guide (UTF-8 with a byte order mark, CRLF) and SHA256SUMS
# that match them; the program names neither folder and stays small.
#   package-test.sh SOURCE_ROOT
set -euo pipefail

SRC="$(cd "$1" && pwd)"
WORK="$(mktemp -d /tmp/vellaro-package-test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
MAX_EXE_BYTES=$((450 * 1024))

fail() {
    echo "package-test: $*" >&2
    exit 1
}

# The sources as a checkout has them (tracked and new files, nothing ignored).
copy_sources() {
    local to="$1"
    mkdir -p "$to"
    if git -C "$SRC" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$SRC" && git ls-files -co --exclude-standard -z | xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$to"
    else
        tar -C "$SRC" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -xf - -C "$to"
    fi
}

one="$WORK/copyalpha/src"
two="$WORK/copybravo/deeper/srcbravo"
copy_sources "$one"
copy_sources "$two"
zip1="$(bash "$one/scripts/package.sh" "$one" "$WORK/copyalpha/buildalpha" "$WORK/copyalpha/dist" | tail -1)"
zip2="$(bash "$two/scripts/package.sh" "$two" "$WORK/copybravo/buildbravo" "$WORK/copybravo/dist" | tail -1)"

[ "$(basename "$zip1")" = "$(basename "$zip2")" ] || fail "names differ: $zip1, $zip2"
version="$(sed -n 's/^ *FILEVERSION \([0-9]*\),\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1.\2.\3.\4/p' "$SRC/app/Vellaro.rc")"
[ "$(basename "$zip1")" = "Vellaro-$version-win32.zip" ] || fail "unexpected name $(basename "$zip1")"
cmp "$zip1" "$zip2" || fail "the two packages differ"

mkdir "$WORK/unpacked"
(cd "$WORK/unpacked" && unzip -q "$zip1")
[ "$(cd "$WORK/unpacked" && LC_ALL=C ls | LC_ALL=C sort | tr '\n' ' ')" = "LICENSE.txt README.txt SHA256SUMS THIRD-PARTY-NOTICES.txt Vellaro.exe " ] ||
    fail "unexpected contents: $(ls "$WORK/unpacked")"
(cd "$WORK/unpacked" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
[ "$(head -c 3 "$WORK/unpacked/README.txt" | od -An -tx1 | tr -d ' ')" = "efbbbf" ] ||
    fail "README.txt has no UTF-8 byte order mark"
if tr -d '\r' <"$WORK/unpacked/README.txt" | cmp -s - "$WORK/unpacked/README.txt"; then
    fail "README.txt has no CRLF line ends"
fi
grep -q "F3" "$WORK/unpacked/README.txt" || fail "README.txt does not mention F3"
grep -q "^MIT License" "$WORK/unpacked/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence"
# The notices name every library of the program's entry in the link table.
/usr/bin/python3 "$SRC/scripts/notices.py" covers "$SRC" assistant-win32 "$WORK/unpacked/THIRD-PARTY-NOTICES.txt" ||
    fail "THIRD-PARTY-NOTICES.txt does not cover what Vellaro.exe contains"
for folder in "$WORK" copyalpha copybravo srcbravo buildalpha buildbravo; do
    if grep -aq "$folder" "$WORK/unpacked/Vellaro.exe"; then
        fail "Vellaro.exe names the build folder $folder"
    fi
done
size="$(stat -c %s "$WORK/unpacked/Vellaro.exe")"
[ "$size" -le "$MAX_EXE_BYTES" ] || fail "Vellaro.exe is $size bytes, over $MAX_EXE_BYTES"
echo "package-test: $(basename "$zip1") built twice, identical; Vellaro.exe $size bytes"
