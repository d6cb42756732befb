#!/usr/bin/env bash
# Runs one Windows program under Wine in the session that run.sh prepared
# (CTest uses this as the emulator of the Windows tree). Its output passes
# through as it comes; a program that ends having printed nothing is named
# as such on standard error, with its exit status and whether Wine said
# anything (its error lines come on the program's standard error), so that
# no failure reads as an empty log.
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ] || [ -z "${VELLARO_WINE:-}" ]; then
    echo "wine-run.sh: no Wine session; run the tests with ./run.sh test" >&2
    exit 1
fi
copies="$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")"
trap 'rm -rf "$copies"' EXIT
mkfifo "$copies/out.pipe" "$copies/err.pipe"
tee "$copies/out" <"$copies/out.pipe" &
out_pid=$!
tee "$copies/err" <"$copies/err.pipe" >&2 &
err_pid=$!
status=0
# Code page 936 for the program's texts; glibc need not know the locale.
LC_ALL=zh_CN.UTF-8 "$VELLARO_WINE" "$@" >"$copies/out.pipe" 2>"$copies/err.pipe" || status=$?
# The copies end when the program's output does; a process of Wine's that
# kept it open must not keep this one waiting for more than a few seconds.
sleep 5 </dev/null >/dev/null 2>&1 &
allowed=$!
for _ in 1 2; do
    ended=""
    wait -n -p ended "$out_pid" "$err_pid" "$allowed" 2>/dev/null
    if [ -z "$ended" ] || [ "$ended" = "$allowed" ]; then
        kill "$out_pid" "$err_pid" 2>/dev/null
        break
    fi
done
kill "$allowed" 2>/dev/null
wait 2>/dev/null
if [ ! -s "$copies/out" ]; then
    {
        echo "wine-run.sh: $1 ended with status $status having printed nothing"
        if [ -s "$copies/err" ]; then
            echo "wine-run.sh: what Wine and the program said on standard error is above"
        else
            echo "wine-run.sh: Wine said nothing either (WINEDEBUG=${WINEDEBUG:-})"
        fi
    } >&2
fi
exit "$status"
