#!/usr/bin/env bash
# Runs one Windows program under Wine in the session that run.sh prepared
# (CTest uses this as the emulator of the Windows tree). Its output passes
# through as it comes; a program that ends having printed nothing is named
# as such on standard error, with its exit status and what Wine said (its
# error lines come on the program's standard error), so that no failure
# reads as an empty log.
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ] || [ -z "${VELLARO_WINE:-}" ]; then
    echo "wine-run.sh: no Wine session; run the tests with ./run.sh test" >&2
    exit 1
fi
out="$(mktemp "${TMPDIR:-/tmp}/wine-run-out.XXXXXX")"
err="$(mktemp "${TMPDIR:-/tmp}/wine-run-err.XXXXXX")"
trap 'rm -f "$out" "$err"' EXIT
exec 3> >(tee "$out")
out_pid=$!
exec 4> >(tee "$err" >&2)
err_pid=$!
status=0
# Code page 936 for the program's texts; glibc need not know the locale.
LC_ALL=zh_CN.UTF-8 "$VELLARO_WINE" "$@" >&3 2>&4 || status=$?
exec 3>&- 4>&-
# The copies end when the program's output does; a process of Wine's that
# kept it open must not keep this one waiting.
for _ in $(seq 50); do
    kill -0 "$out_pid" 2>/dev/null || kill -0 "$err_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$out" ]; then
    {
        echo "wine-run.sh: $1 ended with status $status having printed nothing"
        if [ -s "$err" ]; then
            echo "wine-run.sh: what Wine and the program said on standard error is above"
        else
            echo "wine-run.sh: Wine said nothing either (WINEDEBUG=${WINEDEBUG:-})"
        fi
    } >&2
fi
exit "$status"
