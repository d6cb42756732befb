#!/usr/bin/env bash
# Fetches Debian's source of libdeflate, the version Debian's libdeflate-dev
# has here, for the builds of vellaro-diff that Debian has no libdeflate for
# (arm64, Windows, WebAssembly), from the archives this machine's apt is set
# up with (scripts/deb-src-entries.py): apt checks it against Debian's
# signed index. Unpacked with Debian's patches into DEST/libdeflate-VERSION; prints
# that folder. Idempotent.
#   deflate-source.sh DEST
set -euo pipefail
dest="$(mkdir -p "$1" && cd "$1" && pwd)"
version="$(dpkg-query -W -f='${Version}' libdeflate-dev)"
upstream="${version%-*}"
tree="$dest/libdeflate-$upstream"
if [ -f "$tree/.unpacked" ]; then
    echo "$tree"
    exit 0
fi
state="$dest/apt"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/sources"
# The source archives beside the binary ones apt already reads here, by
# the same addresses and keys: whatever mirror or proxy this machine uses.
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/deb-src-entries.py" >"$state/sources/debian-src.sources"
apt=(apt-get -qq -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$state/sources"
     -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache" -o APT::Sandbox::User=root)
"${apt[@]}" update >/dev/null 2>&1
(cd "$dest" && "${apt[@]}" source --download-only "libdeflate=$version" >/dev/null 2>&1)
rm -rf "$tree"
tar -xzf "$dest/libdeflate_$upstream.orig.tar.gz" -C "$dest"
mkdir -p "$dest/debian-$version"
tar -xJf "$dest/libdeflate_$version.debian.tar.xz" -C "$dest/debian-$version"
if [ -f "$dest/debian-$version/debian/patches/series" ]; then
    while read -r patch; do
        [ -n "$patch" ] && patch -s -d "$tree" -p1 <"$dest/debian-$version/debian/patches/$patch"
    done <"$dest/debian-$version/debian/patches/series"
fi
touch "$tree/.unpacked"
echo "$tree"
