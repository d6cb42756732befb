#!/usr/bin/python3
"""What can be checked here of a program built for a machine this one
cannot run: its file format and processor, that it links only the
system's own libraries, its minimum OS version, and on arm64 macOS the
ad-hoc code signature without which the kernel kills it.

Usage: binary-check.py PLATFORM FILE
  PLATFORM: darwin-x64, darwin-arm64, win32-arm64, linux-x64, linux-arm64

Prints one line of what it found; exit 1 with the reason otherwise.
"""
import struct
import sys

MACHO_CPU = {"darwin-x64": 0x01000007, "darwin-arm64": 0x0100000C}
MACHO_SYSTEM = ("/usr/lib/libSystem.B.dylib",)
LC_LOAD_DYLIB, LC_LOAD_WEAK_DYLIB, LC_CODE_SIGNATURE, LC_BUILD_VERSION = 0xC, 0x80000018, 0x1D, 0x32
PE_MACHINE = {"win32-arm64": 0xAA64, "win32-x64": 0x8664}
# DLLs every Windows has (the C runtime of Windows 10 and later among them).
PE_SYSTEM = ("kernel32.dll", "ntdll.dll", "advapi32.dll", "ws2_32.dll", "bcrypt.dll", "msvcrt.dll",
             "ucrtbase.dll", "user32.dll", "shell32.dll")
ELF_MACHINE = {"linux-x64": 62, "linux-arm64": 183}


def macho(platform, data):
    magic, cpu, _, filetype, ncmds, _, _ = struct.unpack_from("<IiiIIII", data, 0)
    if magic != 0xFEEDFACF:
        return "not a 64-bit Mach-O file"
    if cpu & 0xFFFFFFFF != MACHO_CPU[platform]:
        return f"built for processor {cpu:#x}"
    if filetype != 2:
        return "not an executable"
    offset, dylibs, minimum, signed = 32, [], None, False
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", data, offset)
        if cmd in (LC_LOAD_DYLIB, LC_LOAD_WEAK_DYLIB):
            name = struct.unpack_from("<I", data, offset + 8)[0]
            dylibs.append(data[offset + name:offset + size].split(b"\0")[0].decode())
        elif cmd == LC_BUILD_VERSION:
            version = struct.unpack_from("<I", data, offset + 12)[0]
            minimum = f"{version >> 16}.{(version >> 8) & 0xFF}"
        elif cmd == LC_CODE_SIGNATURE:
            signed = True
        offset += size
    foreign = [d for d in dylibs if d not in MACHO_SYSTEM]
    if foreign:
        return f"links {', '.join(foreign)}"
    if minimum is None:
        return "says no minimum macOS version"
    if platform == "darwin-arm64" and not signed:
        return "has no code signature (arm64 macOS kills an unsigned program)"
    return None, f"Mach-O executable for {platform}, macOS {minimum} on, links {', '.join(dylibs)}" + (
        ", ad-hoc signed" if signed else "")


def pe(platform, data):
    if data[:2] != b"MZ":
        return "not a PE file"
    header = struct.unpack_from("<I", data, 0x3C)[0]
    if data[header:header + 4] != b"PE\0\0":
        return "not a PE file"
    machine, sections = struct.unpack_from("<HH", data, header + 4)
    if machine != PE_MACHINE[platform]:
        return f"built for machine {machine:#x}"
    optional = header + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    if magic != 0x20B:
        return "not a 64-bit program"
    imports_rva = struct.unpack_from("<I", data, optional + 120)[0]
    section_table = optional + struct.unpack_from("<H", data, header + 20)[0]

    def file_offset(rva):
        for i in range(sections):
            base = section_table + 40 * i
            size, address, _, raw = struct.unpack_from("<IIII", data, base + 8)
            if address <= rva < address + max(size, 1):
                return raw + rva - address
        raise ValueError(f"address {rva:#x} is in no section")

    dlls, at = [], file_offset(imports_rva)
    while True:
        name_rva = struct.unpack_from("<I", data, at + 12)[0]
        if name_rva == 0:
            break
        start = file_offset(name_rva)
        dlls.append(data[start:data.index(b"\0", start)].decode().lower())
        at += 20
    foreign = [d for d in dlls if d not in PE_SYSTEM and not d.startswith("api-ms-win-")]
    if foreign:
        return f"imports {', '.join(foreign)}"
    return None, f"PE executable for {platform}, imports {', '.join(sorted(set(dlls)))}"


def elf(platform, data):
    if data[:4] != b"\x7fELF" or data[4] != 2:
        return "not a 64-bit ELF file"
    machine = struct.unpack_from("<H", data, 18)[0]
    if machine != ELF_MACHINE[platform]:
        return f"built for machine {machine}"
    phoff, phentsize, phnum = struct.unpack_from("<Q", data, 32)[0], *struct.unpack_from("<HH", data, 54)
    for i in range(phnum):
        if struct.unpack_from("<I", data, phoff + i * phentsize)[0] == 3:  # PT_INTERP
            return "asks for a program loader: not static"
    return None, f"static ELF executable for {platform}"


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    platform, path = argv[1], argv[2]
    with open(path, "rb") as f:
        data = f.read()
    check = macho if platform.startswith("darwin") else pe if platform.startswith("win32") else elf
    outcome = check(platform, data)
    if isinstance(outcome, str):
        print(f"binary-check: {path}: {outcome}", file=sys.stderr)
        return 1
    print(f"binary-check: {path}: {outcome[1]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
