#!/usr/bin/env bash
# The Wine session on a prefix that does not exist yet, as a fresh clone
# has it: the wineserver that serves it is the session's own, started with
# its persistence (-p10), not one a first program started with Wine's
# default of 3 s (which ends between programs, and a program starting as it
# ends dies at once having printed nothing). Stopping the session ends it.
#   wine-session-test.sh SOURCE_ROOT WINE_ARCH
set -uo pipefail

SRC="$(cd "$1" && pwd)"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/vellaro-wine-session-test.XXXXXX")"
# shellcheck source=scripts/wine-session.sh
source "$SRC/scripts/wine-session.sh"
finish() {
    wine_session_stop
    rm -rf "$WORK"
}
trap finish EXIT

# The wineserver whose folder is the one Wine keeps for this prefix.
server_of() {
    local name pid
    name="$(printf 'server-%x-%x' "$(stat -c %d "$1")" "$(stat -c %i "$1")")"
    for pid in $(pgrep wineserver); do
        case "$(readlink "/proc/$pid/cwd" 2>/dev/null)" in
        */"$name") echo "$pid" ;;
        esac
    done
}

wine_session_start "$WORK/fresh" yes "$2" || exit 1
pid="$(server_of "$WINEPREFIX")"
if [ -z "$pid" ]; then
    echo "wine-session-test: no wineserver serves the fresh prefix after the session started" >&2
    exit 1
fi
args="$(tr '\0' ' ' <"/proc/$pid/cmdline")"
case "$args" in
*"-p10"*) ;;
*)
    echo "wine-session-test: the fresh prefix is served by '$args', not the session's own (-p10)" >&2
    exit 1
    ;;
esac
prefix="$WINEPREFIX"
wine_session_stop
for _ in $(seq 50); do
    [ -z "$(server_of "$prefix")" ] && break
    sleep 0.1
done
if [ -n "$(server_of "$prefix")" ]; then
    echo "wine-session-test: the session's wineserver outlived the session" >&2
    exit 1
fi
echo "wine-session-test: a fresh prefix is served by the session's own wineserver ($args)"
