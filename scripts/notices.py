#!/usr/bin/env python3
"""The notices of the libraries the shipped programs contain, from the one
table of what each target links (vellaro-diff/notices.json).

Usage:
  notices.py text SOURCE_ROOT TARGET...         THIRD-PARTY-NOTICES for TARGETs
  notices.py check SOURCE_ROOT TARGET LINK_MAP  the table against what the
                                                linker took (exit 1 if not)
  notices.py covers SOURCE_ROOT TARGET FILE     FILE names every library of
                                                TARGET and has each one's notice
  notices.py inputs LINK_MAP                    each file the linker took, with
                                                the Debian package it is from

A library's notice is its Debian package's copyright file, as Debian ships
it with the package the build links (and the licences there that it names
from /usr/share/common-licenses), so the notices are the ones of the very
files linked. Where zig builds a runtime from its own distribution (libc++,
its compiler runtime, a C library), the table names the licence file that
distribution carries for it, "zig:PATH", found under VELLARO_ZIG_HOME.

`check` reads a GNU ld or LLVM lld link map, or the link line zig ran
(zig's linkers write no map; cmake/zig.cmake records the line): every
archive member and object file that went in (for zig, every archive and
object file given) must belong to the build tree (the program's own code,
or a library built from a Debian source or zig's distribution that the
table names) or to a Debian package the table lists for that target, and
every library listed must have gone in.
"""
import json
import os
import re
import subprocess
import sys

TABLE = "vellaro-diff/notices.json"
COMMON = "/usr/share/common-licenses/"


def load_table(root):
    with open(os.path.join(root, TABLE), encoding="utf-8") as f:
        return json.load(f)


def linked_files(map_path):
    """The archives whose members went in, and the object files, from a
    GNU ld or lld link map."""
    with open(map_path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    files = set()
    if re.match(r"(zig ld|lld-link|ld\.lld) ", text):  # the link line zig ran
        folder = os.path.dirname(os.path.abspath(map_path))
        for word in text.split("\n", 1)[0].split():
            if re.search(r"\.(a|o|lib|obj)$", word) and not word.startswith("-"):
                files.add(os.path.join(folder, word))
    elif "Archive member included to satisfy reference" in text:  # GNU ld
        included = text.split("Archive member included to satisfy reference", 1)[1]
        included = re.split(r"\n(?:Discarded input sections|Allocating common symbols|Memory Configuration)",
                            included, maxsplit=1)[0]
        files.update(m.group(1) for m in re.finditer(r"^(\S+\.a)\(", included, re.M))
        files.update(m.group(1) for m in re.finditer(r"^LOAD (\S+\.o(?:bj)?)$", text, re.M))
    else:  # lld: the input of each section, "path/lib.a(member.o):(.section)"
        files.update(m.group(1) for m in re.finditer(r"\s(\S+?\.a)\(", text))
        files.update(m.group(1) for m in re.finditer(r"\s([^\s(]+?\.o):\(", text))
    return sorted(files)


def package_of(path):
    """The Debian package a file is from, or None for the build tree's own."""
    if not os.path.isabs(path):
        return None
    real = os.path.realpath(path)
    for candidate in (path, real):
        run = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if run.returncode == 0:
            return run.stdout.split(":", 1)[0].strip()
    return None


def library_of(path, package, target, table):
    """The table's library a linked file belongs to, or None."""
    for name, packages in table["targets"][target].items():
        if package is not None and package in packages:
            return name
        if package is None and any(re.search(p, path) for p in table["libraries"][name].get("built", [])):
            return name
    return None


def check(root, target, map_path):
    table = load_table(root)
    if target not in table["targets"]:
        print(f"notices: {TABLE} has no target {target}", file=sys.stderr)
        return 1
    problems, found = [], set()
    for path in linked_files(map_path):
        package = package_of(path)
        library = library_of(path, package, target, table)
        if library is None:
            problems.append(f"{path} ({package or 'the build tree'}) went into {target}: {TABLE} does not say whose it is")
        else:
            found.add(library)
    for library in sorted(set(table["targets"][target]) - found):
        problems.append(f"{TABLE} lists {library} for {target}, and nothing of it went in")
    for p in problems:
        print(f"notices: {p}", file=sys.stderr)
    return 1 if problems else 0


def zig_home():
    home = os.environ.get("VELLARO_ZIG_HOME", "")
    if not os.path.isfile(os.path.join(home, "LICENSE")):
        raise SystemExit("notices: VELLARO_ZIG_HOME must name zig's distribution (scripts/zig.sh fetches it)")
    return home


def heading(library, source):
    """The line a notice starts with: whose it is and where it comes from."""
    if source.startswith("zig:"):
        return f"{library}: zig's {source[4:]} (the notice its distribution carries)"
    return f"{library}: Debian's {source} (/usr/share/doc/{source}/copyright)"


def copyright_text(source):
    path = os.path.join(zig_home(), source[4:]) if source.startswith("zig:") else f"/usr/share/doc/{source}/copyright"
    with open(path, encoding="utf-8") as f:
        return f.read()


def text(root, targets):
    table = load_table(root)
    libraries = {}
    for target in targets:
        for library, packages in table["targets"][target].items():
            libraries.setdefault(library, [])
            for package in packages:
                if package not in libraries[library]:
                    libraries[library].append(package)
    out = ["This software is MIT licensed (the LICENSE file beside this one). Its",
           "programs contain the libraries below, each under its own licence. Each",
           "notice is the copyright file Debian ships with the package built from or",
           "linked, as it stands."]
    if any(p.startswith("zig:") for packages in libraries.values() for p in packages):
        out[-1] = "linked, or the notice zig's distribution carries for a runtime it built,"
        out.append("as it stands.")
    out.append("")
    named_common, shown = [], {}
    libraries = {n: p for n, p in libraries.items() if not table["libraries"][n].get("own")}
    for library in sorted(libraries):
        info = table["libraries"][library]
        out.append(f"{library}: {info['what']}. Licence: {info['license']}.")
    out.append("")
    for library in sorted(libraries):
        for package in libraries[library]:
            body = copyright_text(package)
            out += ["=" * 78, heading(library, package), "=" * 78]
            if body in shown:
                out += [f"(the same text as {shown[body]}'s, above)", ""]
                continue
            shown[body] = package
            out += [body.rstrip("\n"), ""]
            for name in re.findall(re.escape(COMMON) + r"([A-Za-z0-9.+-]+)", body):
                name = os.path.basename(os.path.realpath(COMMON + name.rstrip(".")))
                if name not in named_common and os.path.exists(COMMON + name):
                    named_common.append(name)
    for name in named_common:
        with open(COMMON + name, encoding="utf-8") as f:
            out += ["=" * 78, f"{COMMON}{name}, as the notices above name it", "=" * 78, f.read().rstrip("\n"), ""]
    return "\n".join(out) + "\n"


def covers(root, target, path):
    """The notices in `path` name each library the table lists for `target`
    and hold the notice of each of its packages."""
    table = load_table(root)
    with open(path, encoding="utf-8") as f:
        lines = f.read().replace("\r\n", "\n").split("\n")
    missing = []
    for library, packages in table["targets"][target].items():
        if table["libraries"][library].get("own"):
            continue
        if not any(line.startswith(f"{library}: ") for line in lines):
            missing.append(f"{library} is not named")
        for package in packages:
            if heading(library, package) not in lines:
                missing.append(f"{library}: {package}'s notice is not there")
    for m in missing:
        print(f"notices: {path} ({target}): {m}", file=sys.stderr)
    return 1 if missing else 0


def main(argv):
    if len(argv) >= 4 and argv[1] == "text":
        sys.stdout.write(text(argv[2], argv[3:]))
        return 0
    if len(argv) == 5 and argv[1] == "check":
        return check(argv[2], argv[3], argv[4])
    if len(argv) == 5 and argv[1] == "covers":
        return covers(argv[2], argv[3], argv[4])
    if len(argv) == 3 and argv[1] == "inputs":
        for path in linked_files(argv[2]):
            print(path, package_of(path) or "(the build tree)")
        return 0
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
