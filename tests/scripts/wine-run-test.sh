#!/usr/bin/env bash
# scripts/wine-run.sh on programs that Wine cannot start or that say
# nothing: the run names the program, its exit status and what Wine said,
# and keeps the status. A program that prints passes through unchanged.
#   wine-run-test.sh SOURCE_ROOT TREE   (inside a Wine session)
set -uo pipefail

SRC="$(cd "$1" && pwd)"
cd "$2" || exit 2
WORK="$(mktemp -d "${TMPDIR:-/tmp}/vellaro-wine-run-test.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
failures=0

# Case aside: the 32-bit build names its imports in capitals (COMCTL32.DLL).
expect() {
    local what="$1" file="$2" pattern="$3"
    if ! grep -qi -- "$pattern" "$file"; then
        echo "wine-run-test: $what: no line matching '$pattern' in:" >&2
        cat "$file" >&2
        failures=$((failures + 1))
    fi
}

# A library the program imports cannot be loaded: Wine's error line and the
# report, and the loader's status.
WINEDLLOVERRIDES="comctl32=" "$SRC/scripts/wine-run.sh" ./framework_tests.exe >"$WORK/out" 2>"$WORK/err"
status=$?
[ "$status" -ne 0 ] || {
    echo "wine-run-test: a program whose import failed ended with status 0" >&2
    failures=$((failures + 1))
}
expect "an import that failed" "$WORK/err" "err:module:import_dll Library COMCTL32.dll"
expect "an import that failed" "$WORK/err" "framework_tests.exe ended with status $status having printed nothing"
[ ! -s "$WORK/out" ] || {
    echo "wine-run-test: the report went to standard output" >&2
    failures=$((failures + 1))
}

# A program that prints keeps its output and its status, with no report.
"$SRC/scripts/wine-run.sh" ./pointer_size.exe --fail 3 >"$WORK/out" 2>"$WORK/err"
status=$?
[ "$status" -eq 3 ] || {
    echo "wine-run-test: the program's status 3 came back as $status" >&2
    failures=$((failures + 1))
}
expect "a program that prints" "$WORK/out" "^pointer size "
if grep -q "having printed nothing" "$WORK/err"; then
    echo "wine-run-test: a program that printed was reported as silent" >&2
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "wine-run-test: silent ends are named, output and status pass through"
exit $((failures > 0))
