#!/usr/bin/env bash
# The assistant at the display scales players run: 120, 144 and 192 DPI
# (125, 150 and 200 %). Each scale gets a Wine prefix of its own in the
# build tree (a copy of the session's, its LogPixels set) and a wineserver
# of its own, stopped again after. At each: the dialogs' texts inside their
# controls, the composite exact over the left picture, a forwarded click on
# the mirrored point and the automatic pass's five clicks.
#   display-scale-test.sh SOURCE_ROOT TREE     (in run.sh's Wine session)
set -u
src="$(cd "$1" && pwd)"
tree="$(cd "$2" && pwd)"
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX" ]; then
    echo "display-scale-test: no Wine session; run the tests with ./run.sh test" >&2
    exit 1
fi
# shellcheck source=scripts/wine-session.sh
source "$src/scripts/wine-session.sh"
trap wine_own_prefix_stop EXIT

status=0
cd "$tree" || exit 1
for dpi in 120 144 192; do
    echo "== at $dpi DPI"
    wine_own_prefix_start "dpi$dpi"
    reg="$tree/display-scale-$dpi.reg"
    printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
        '[HKEY_CURRENT_USER\Control Panel\Desktop]' "\"LogPixels\"=dword:$(printf '%08x' "$dpi")" '' \
        '[HKEY_CURRENT_CONFIG\Software\Fonts]' "\"LogPixels\"=dword:$(printf '%08x' "$dpi")" '' >"$reg"
    "$VELLARO_WINE" regedit /S "$(wine_path "$reg")" </dev/null >/dev/null 2>&1 || true
    VELLARO_EXPECT_DPI=$dpi "$src/scripts/wine-run.sh" ./dpi_layout_tests.exe || status=1
    "$src/scripts/wine-run.sh" ./assistant_tests.exe \
        --gtest_filter='Assistant.HintPassShowsTheCompositeExactlyOverTheLeftPicture:Assistant.ClickOnTheOverlayReachesTheRightPicture:Assistant.AutomaticPassClicksTheFiveLargestOnTheRightPicture' ||
        status=1
    wine_own_prefix_stop
done
exit $status
