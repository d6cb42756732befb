#!/usr/bin/env bash
# Runs one Windows program under Wine in the session that run.sh prepared
# (CTest uses this as the emulator of the Windows tree).
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ] || [ -z "${VELLARO_WINE:-}" ]; then
    echo "wine-run.sh: no Wine session; run the tests with ./run.sh test" >&2
    exit 1
fi
# Code page 936 for the program's texts; glibc need not know the locale.
LC_ALL=zh_CN.UTF-8 exec "$VELLARO_WINE" "$@"
