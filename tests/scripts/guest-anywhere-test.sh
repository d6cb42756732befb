#!/usr/bin/env bash
# The emulated guest from a checkout in the temporary folder and in the home
# folder (root's, where the README has people work), under a name with
# spaces: the guest lays tmpfs over /tmp and /root, and must still see the
# checkout and its share there. A copy of what the guest's self-test needs
# (the scripts, the 32-bit program it runs, the kernel and the cached Wine
# prefix of the real checkout) goes into each folder, and the self-test runs
# from it.
#   guest-anywhere-test.sh SOURCE_ROOT BUILD_DIR [FOLDER...]
#   (FOLDER: where the copies go; the temporary folder when none is given)
set -euo pipefail

SRC="$(cd "$1" && pwd)"
BUILD="$(cd "$2" && pwd)"
shift 2
[ $# -gt 0 ] || set -- "${TMPDIR:-/tmp}"
PLACE=""
finish() {
    guest_stop 2>/dev/null || true
    [ -z "$PLACE" ] || rm -rf "$PLACE"
}
trap finish EXIT

# The self-test from a copy in FOLDER; with "named", first that a guest
# whose checkout is missing says which.
selftest_from() {
    local folder="$1" missing="$2"
    PLACE="$(mktemp -d "$folder/vellaro checkout, anywhere.XXXXXX")"

    cp -r "$SRC/scripts" "$PLACE/scripts"
    mkdir -p "$PLACE/build/win" "$PLACE/build/guest/share/cache"
    cp "$BUILD/win/pointer_size.exe" "$PLACE/build/win/"
    echo "# the self-test runs no CTest test" >"$PLACE/build/win/CTestTestfile.cmake"
    ln -s "$BUILD/guest/kernel" "$PLACE/build/guest/kernel"
    # The 32-bit Wine prefix takes minutes to make under emulation: the one the
    # real checkout keeps.
    cp "$BUILD"/guest/share/cache/wine-prefix-*.tar.zst "$PLACE/build/guest/share/cache/" 2>/dev/null || true

    # shellcheck source=scripts/guest-session.sh
    source "$PLACE/scripts/guest-session.sh"
    guest_prepare "$PLACE/build"

    # What the guest cannot lay out is named, with where, in the host's message.
    local scripts said code=0 log
    if [ "$missing" = named ]; then
        scripts="$VELLARO_GUEST_SCRIPTS"
        VELLARO_GUEST_SCRIPTS="$PLACE/no such checkout/scripts"
        said="$(guest_run anywhere-missing 600 true 2>&1 >/dev/null)" && {
            echo "guest-anywhere-test: a guest without its checkout ran its job" >&2
            exit 1
        }
        VELLARO_GUEST_SCRIPTS="$scripts"
        case "$said" in
        *"guest-init: the checkout $PLACE/no such checkout is not in the host's file system"*) ;;
        *)
            echo "guest-anywhere-test: a missing checkout was not named: $said" >&2
            tr -d "\r" <"$VELLARO_GUEST_DIR/anywhere-missing.log" | tail -20 >&2
            exit 1
            ;;
        esac
    fi

    guest_run anywhere-selftest 1800 bash "$PLACE/scripts/guest-tests.sh" "$PLACE/build/win" \
        "$PLACE/build/guest/share" selftest || code=$?
    log="$PLACE/build/guest/anywhere-selftest.log"
    if [ "$code" -ne 3 ] || ! tr -d '\r' <"$log" | grep -qx "pointer size 4"; then
        echo "guest-anywhere-test: the guest's self-test from $PLACE failed (status $code, expected 3 after" \
            "\"pointer size 4\")" >&2
        exit 1
    fi
    echo "guest-anywhere-test: the guest ran its self-test from a checkout in \"$PLACE\""
    rm -rf "$PLACE"
    PLACE=""
}

check=named
for folder in "$@"; do
    selftest_from "$folder" "$check"
    check=""
done
