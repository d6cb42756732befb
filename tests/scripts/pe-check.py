#!/usr/bin/python3
"""The 32-bit Vellaro.exe checked as Windows would load it.

Usage: pe-check.py EXE RC_FILE WINE_DLL_DIR

  EXE           the program (the Release build or the test build)
  RC_FILE       app/Vellaro.rc: the version resource's numbers come from it
  WINE_DLL_DIR  the 32-bit Windows DLLs that Wine ships
                (/usr/lib/i386-linux-gnu/wine/i386-windows)

Checks: PE32 for i386 with the GUI subsystem; the manifest asks for the
common controls 6.0 for x86; the version resource has the .rc's numbers;
every DLL it imports is one every Windows has, none is the toolchain's own
runtime; and every function it imports is exported by the 32-bit DLL of
the same name that Wine ships, so a misspelt or too-new import fails here
and not on a player's machine. Uses Debian's python3-pefile.
"""
import os
import re
import sys

import pefile

# The DLLs the program may import: every Windows has them.
ALLOWED_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "comctl32.dll", "msimg32.dll",
                "msvcrt.dll"}
# The cross toolchain's own runtime: linked statically, never imported.
TOOLCHAIN_DLLS = re.compile(r"^(libstdc\+\+|libgcc|libwinpthread|libssp|libgomp)", re.IGNORECASE)

RT_MANIFEST = 24


def rc_version(rc_path):
    with open(rc_path, encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"^\s*FILEVERSION\s+(\d+),(\d+),(\d+),(\d+)", text, re.MULTILINE)
    if not match:
        raise SystemExit(f"{rc_path}: no FILEVERSION")
    return tuple(int(n) for n in match.groups())


def exe_version(pe):
    """(file version, product version, version strings), or None without a version resource."""
    if not getattr(pe, "VS_FIXEDFILEINFO", None):
        return None
    info = pe.VS_FIXEDFILEINFO[0]
    file_version = (info.FileVersionMS >> 16, info.FileVersionMS & 0xFFFF, info.FileVersionLS >> 16,
                    info.FileVersionLS & 0xFFFF)
    product_version = (info.ProductVersionMS >> 16, info.ProductVersionMS & 0xFFFF,
                       info.ProductVersionLS >> 16, info.ProductVersionLS & 0xFFFF)
    strings = {}
    for file_info in getattr(pe, "FileInfo", [[]])[0]:
        for table in getattr(file_info, "StringTable", []):
            for key, value in table.entries.items():
                strings[key.decode()] = value.decode("utf-8", "replace")
    return file_version, product_version, strings


def manifest(pe):
    resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in resources.entries if resources else []:
        if kind.id != RT_MANIFEST:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                return pe.get_data(data.OffsetToData, data.Size).decode("utf-8", "replace")
    return ""


def exports(dll_dir, dll, cache={}):
    key = dll.lower()
    if key not in cache:
        path = os.path.join(dll_dir, key)
        if not os.path.isfile(path):
            cache[key] = None
        else:
            image = pefile.PE(path, fast_load=True)
            image.parse_data_directories(
                directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"]])
            names = set()
            table = getattr(image, "DIRECTORY_ENTRY_EXPORT", None)
            for symbol in table.symbols if table else []:
                if symbol.name:
                    names.add(symbol.name.decode())
            cache[key] = names
    return cache[key]


def check(exe, rc_path, dll_dir):
    problems = []
    pe = pefile.PE(exe)
    if pe.OPTIONAL_HEADER.Magic != 0x10B:
        problems.append(f"not PE32 (optional header magic {pe.OPTIONAL_HEADER.Magic:#x})")
    if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]:
        problems.append(f"machine {pe.FILE_HEADER.Machine:#x}, not i386")
    if pe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
        problems.append(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, not the Windows GUI")

    text = manifest(pe)
    if 'name="Microsoft.Windows.Common-Controls"' not in text or 'version="6.0.0.0"' not in text:
        problems.append("the manifest does not ask for the common controls 6.0")
    if not re.search(r'processorArchitecture="(x86|\*)"', text) or "amd64" in text:
        problems.append("the manifest is not for x86")

    wanted = rc_version(rc_path)
    version = exe_version(pe)
    if version is None:
        problems.append("no version resource")
    else:
        file_version, product_version, strings = version
        if file_version != wanted or product_version != wanted:
            problems.append(f"version resource {file_version} / {product_version}, the .rc says {wanted}")
        wanted_text = ", ".join(str(n) for n in wanted)
        for key in ("FileVersion", "ProductVersion"):
            if strings.get(key) != wanted_text:
                problems.append(f"version string {key} is {strings.get(key)!r}, not {wanted_text!r}")

    imported = 0
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        dll = entry.dll.decode()
        if TOOLCHAIN_DLLS.match(dll):
            problems.append(f"imports the toolchain's runtime {dll}")
            continue
        if dll.lower() not in ALLOWED_DLLS:
            problems.append(f"imports {dll}, which is not among the DLLs every Windows has")
            continue
        available = exports(dll_dir, dll)
        if available is None:
            problems.append(f"no 32-bit {dll.lower()} in {dll_dir} to check against")
            continue
        for symbol in entry.imports:
            imported += 1
            if symbol.name is None:
                problems.append(f"{dll}: imported by ordinal {symbol.ordinal}")
            elif symbol.name.decode() not in available:
                problems.append(f"{dll}: {symbol.name.decode()} is not exported by the 32-bit {dll.lower()}")
    return problems, imported


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    exe, rc_path, dll_dir = argv[1:]
    problems, imported = check(exe, rc_path, dll_dir)
    for problem in problems:
        print(f"{exe}: {problem}")
    if problems:
        return 1
    print(f"{exe}: PE32 i386 GUI, manifest for x86, version {rc_version(rc_path)}, "
          f"{imported} imports all exported by Wine's 32-bit DLLs ({os.path.getsize(exe)} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
