#!/usr/bin/env python3
"""Prints deb-src entries (deb822) for the Debian archives this machine's
apt already reads packages from.

Usage: deb-src-entries.py [APT_SOURCES_DIR]

Reads the deb822 files (*.sources) and one-line lists (*.list, sources.list)
under APT_SOURCES_DIR (/etc/apt by default) and keeps the entries of type
deb whose suites are this release's own (VERSION_CODENAME of
/etc/os-release, and its -updates, -security and the like), with their
URIs, components and Signed-By, as type deb-src. Third-party archives (other
suite names) are left out. Exit 1 when none is found.
"""
import glob
import os
import re
import sys


def codename():
    with open("/etc/os-release", encoding="utf-8") as f:
        for line in f:
            if line.startswith("VERSION_CODENAME="):
                return line.split("=", 1)[1].strip().strip('"')
    return ""


def deb822_stanzas(text):
    """The stanzas of a deb822 file as dicts; comment lines are dropped."""
    stanzas, current, key = [], {}, None
    for line in text.splitlines():
        if line.startswith("#"):
            continue
        if not line.strip():
            if current:
                stanzas.append(current)
            current, key = {}, None
        elif line[0] in " \t" and key is not None:
            current[key] += " " + line.strip()
        elif ":" in line:
            key, value = line.split(":", 1)
            key = key.strip().lower()
            current[key] = value.strip()
    if current:
        stanzas.append(current)
    return stanzas


def one_line_entries(text):
    """One-line entries: deb [options] URI SUITE COMPONENT..."""
    entries = []
    for line in text.splitlines():
        line = line.split("#", 1)[0].strip()
        match = re.match(r"^(deb|deb-src)\s+(?:\[([^\]]*)\]\s+)?(\S+)\s+(\S+)\s*(.*)$", line)
        if not match:
            continue
        kind, options, uri, suite, components = match.groups()
        entry = {"types": kind, "uris": uri, "suites": suite, "components": components}
        for option in (options or "").split():
            name, _, value = option.partition("=")
            if name.lower() == "signed-by":
                entry["signed-by"] = value
        entries.append(entry)
    return entries


def entries(folder):
    found = []
    for path in sorted(glob.glob(os.path.join(folder, "sources.list.d", "*.sources"))):
        with open(path, encoding="utf-8") as f:
            found += deb822_stanzas(f.read())
    lists = [os.path.join(folder, "sources.list")] + sorted(glob.glob(os.path.join(folder, "sources.list.d", "*.list")))
    for path in lists:
        if os.path.isfile(path):
            with open(path, encoding="utf-8") as f:
                found += one_line_entries(f.read())
    return found


def main(argv):
    folder = argv[1] if len(argv) > 1 else "/etc/apt"
    release = codename()
    own = re.compile(r"^%s(-[a-z]+)?$" % re.escape(release))
    printed = 0
    for entry in entries(folder):
        if "deb" not in entry.get("types", "").split() or entry.get("enabled", "yes").lower() == "no":
            continue
        suites = [s for s in entry.get("suites", "").split() if release and own.match(s)]
        if not suites:
            continue
        lines = ["Types: deb-src", "URIs: " + entry["uris"], "Suites: " + " ".join(suites),
                 "Components: " + entry.get("components", "main")]
        if entry.get("signed-by"):
            lines.append("Signed-By: " + entry["signed-by"])
        print("\n".join(lines) + "\n")
        printed += 1
    if printed == 0:
        print("deb-src-entries: no Debian archive of release '%s' among %s's sources" % (release, folder),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
