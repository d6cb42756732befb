#!/usr/bin/env bash
# Fetches a Debian source package from the archives this machine's apt is
# set up with (scripts/deb-src-entries.py): apt checks it against Debian's
# signed index, and dpkg-source unpacks it with Debian's patches. Prints the
# folder it is in. Idempotent.
#   debian-source.sh PACKAGE DEST
# PACKAGE is an installed binary package; its source is fetched at the
# version installed, so that a library built from it for another target is
# the one linked here. Where the archive does not serve that version (a
# mirror without the security archive's sources, say) the newest version of
# the same upstream release it does serve is taken, with one line saying so.
set -euo pipefail
package="$1"
dest="$(mkdir -p "$2" && cd "$2" && pwd)"
# (One line: a package installed for two architectures has one version.)
source="$(dpkg-query -W -f='${source:Package}\n' "$package" | head -n 1)"
installed="$(dpkg-query -W -f='${Version}\n' "$package" | head -n 1)"
upstream="${installed#*:}"
upstream="${upstream%-*}"
# Builds configured side by side fetch into one folder: one fetch at a time.
exec 9>"$dest/.fetching"
flock 9
for tree in "$dest/$source-$upstream"-*; do
    if [ -f "$tree/.unpacked" ]; then
        echo "$tree"
        exit 0
    fi
done
state="$dest/apt"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/sources"
# The source archives beside the binary ones apt already reads here, by
# the same addresses and keys: whatever mirror or proxy this machine uses.
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/deb-src-entries.py" >"$state/sources/debian-src.sources"
apt=(apt-get -qq -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$state/sources"
     -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache" -o APT::Sandbox::User=root)
if [ ! -f "$state/lists/.updated" ]; then
    "${apt[@]}" update >/dev/null 2>&1
    touch "$state/lists/.updated"
fi
# The installed version first, then the others of its upstream release, newest first.
mapfile -t versions < <(
    echo "$installed"
    apt-cache -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$state/sources" \
        -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache" showsrc "$source" 2>/dev/null |
        sed -n 's/^Version: //p' | sort -u -r -V | grep -F -x -v "$installed" |
        while read -r v; do
            u="${v#*:}"
            [ "${u%-*}" = "$upstream" ] && echo "$v"
        done
)
download="$dest/download-$source"
for version in "${versions[@]}"; do
    rm -rf "$download"
    mkdir -p "$download"
    if (cd "$download" && "${apt[@]}" source --download-only "$source=$version" >/dev/null 2>&1); then
        if [ "$version" != "$installed" ]; then
            echo "debian-source.sh: the archive does not serve $source $installed; using $version" >&2
        fi
        tree="$dest/$source-${version#*:}"
        rm -rf "$tree"
        dpkg-source --no-check -x "$download/${source}_${version#*:}.dsc" "$tree" >/dev/null 2>&1 || {
            echo "debian-source.sh: dpkg-source could not unpack $source $version" >&2
            exit 1
        }
        rm -rf "$download"
        touch "$tree/.unpacked"
        echo "$tree"
        exit 0
    fi
done
echo "debian-source.sh: apt could not fetch $source $installed or another version of $upstream" >&2
exit 1
