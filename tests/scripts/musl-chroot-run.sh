#!/usr/bin/env bash
# Runs PROGRAM (a path inside ROOT) inside ROOT, a system with musl's C
# library alone and no glibc, in the folder this script is run from (which
# must lie inside ROOT too). Made by musl_root_prepare in scripts/diff-platforms.sh.
#   musl-chroot-run.sh ROOT PROGRAM [ARGS...]
set -euo pipefail
root="$(cd "$1" && pwd -P)"
program="$(cd "$(dirname "$2")" && pwd -P)/$(basename "$2")"
shift 2
here="$(pwd -P)"
case "$here" in
"$root") inside=/ ;;
"$root"/*) inside="/${here#"$root"/}" ;;
*) echo "musl-chroot-run.sh: $here is not inside $root" >&2; exit 127 ;;
esac
case "$program" in
"$root"/*) ;;
*) echo "musl-chroot-run.sh: $program is not inside $root" >&2; exit 127 ;;
esac
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
exec "${sudo[@]}" chroot "$root" /musl-exec "$inside" "/${program#"$root"/}" "$@"
