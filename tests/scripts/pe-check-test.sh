#!/usr/bin/env bash
# pe-check.py on small programs made to be wrong: each must be refused for
# its own fault (a function the 32-bit DLL does not export, the toolchain's
# runtime DLL, a console program, a 64-bit one).
#   pe-check-test.sh SOURCE_ROOT
set -euo pipefail

SRC="$(cd "$1" && pwd)"
WORK="$(mktemp -d /tmp/vellaro-pe-check-test.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
WINE_DLLS=/usr/lib/i386-linux-gnu/wine/i386-windows
CC=i686-w64-mingw32-gcc-posix
CXX=i686-w64-mingw32-g++-posix
failures=0

cat >"$WORK/gui.c" <<'C'
#include <windows.h>
int WINAPI WinMain(HINSTANCE i, HINSTANCE p, LPSTR c, int s) { (void)i; (void)p; (void)c; (void)s; return GetTickCount() == 0; }
C
cat >"$WORK/missing.c" <<'C'
#include <windows.h>
__declspec(dllimport) DWORD WINAPI VellaroNoSuchFunction(void);
int WINAPI WinMain(HINSTANCE i, HINSTANCE p, LPSTR c, int s) { (void)i; (void)p; (void)c; (void)s; return (int)VellaroNoSuchFunction(); }
C
cat >"$WORK/runtime.cpp" <<'C'
#include <windows.h>
#include <string>
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR c, int) { return static_cast<int>(std::string(c).size()); }
C
# An import library that claims KERNEL32.dll exports a function it does not.
printf 'LIBRARY KERNEL32.dll\nEXPORTS\nVellaroNoSuchFunction@0\n' >"$WORK/missing.def"
i686-w64-mingw32-dlltool -d "$WORK/missing.def" -l "$WORK/libmissing.a" -k

$CC -mwindows -o "$WORK/missing.exe" "$WORK/missing.c" "$WORK/libmissing.a"
$CXX -mwindows -o "$WORK/runtime.exe" "$WORK/runtime.cpp" -shared-libgcc
$CC -mconsole -o "$WORK/console.exe" "$WORK/gui.c"
x86_64-w64-mingw32-gcc-posix -mwindows -o "$WORK/wide.exe" "$WORK/gui.c"

expect_refused() {
    local exe="$1" finding="$2" out
    if out="$(/usr/bin/python3 "$SRC/tests/scripts/pe-check.py" "$WORK/$exe" "$SRC/app/Vellaro.rc" "$WINE_DLLS")"; then
        echo "pe-check-test: $exe was accepted" >&2
        failures=$((failures + 1))
    elif ! grep -q -- "$finding" <<<"$out"; then
        echo "pe-check-test: $exe refused, but not for '$finding':" >&2
        echo "$out" >&2
        failures=$((failures + 1))
    fi
}

expect_refused missing.exe "VellaroNoSuchFunction is not exported by the 32-bit kernel32.dll"
expect_refused runtime.exe "imports the toolchain's runtime libstdc++"
expect_refused console.exe "not the Windows GUI"
expect_refused wide.exe "not PE32"
[ "$failures" -eq 0 ] && echo "pe-check-test: every faulty program was refused for its fault"
exit "$failures"
