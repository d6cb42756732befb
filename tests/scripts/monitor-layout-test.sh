#!/usr/bin/env bash
# The assistant with the game on a second monitor that is not the primary
# one: left of it, then above it (negative screen coordinates). Xvfb cannot
# present two monitors to Wine (its Xinerama heads all sit at 0,0 and it has
# one RandR output), so this run starts an X server of its own with the dummy
# video driver's outputs, laid out with xrandr, and a Wine prefix and a
# wineserver of its own; it stops exactly those again.
#   monitor-layout-test.sh SOURCE_ROOT TREE     (in run.sh's Wine session)
set -u
src="$(cd "$1" && pwd)"
tree="$(cd "$2" && pwd)"
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX" ]; then
    echo "monitor-layout-test: no Wine session; run the tests with ./run.sh test" >&2
    exit 1
fi
for tool in Xorg xrandr; do
    if ! command -v "$tool" >/dev/null; then
        echo "monitor-layout-test: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done
# shellcheck source=scripts/wine-session.sh
source "$src/scripts/wine-session.sh"

work="$tree/monitor-layouts"
mkdir -p "$work/conf.d"
cat >"$work/xorg.conf" <<'CONF'
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 2560 2048
    EndSubSection
EndSection
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
CONF

xorg_pid=""
finish() {
    wine_own_prefix_stop
    if [ -n "$xorg_pid" ]; then
        kill "$xorg_pid" 2>/dev/null || true
        wait "$xorg_pid" 2>/dev/null || true
    fi
}
trap finish EXIT

rm -f "$work/display"
Xorg -config "$work/xorg.conf" -configdir "$work/conf.d" -logfile "$work/xorg.log" -noreset -nolisten tcp \
    -displayfd 5 5>"$work/display" </dev/null >"$work/xorg.out" 2>&1 &
xorg_pid=$!
for _ in $(seq 1 200); do
    [ -s "$work/display" ] && break
    kill -0 "$xorg_pid" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$work/display" ]; then
    echo "monitor-layout-test: the X server with two outputs did not start; its log: $work/xorg.log" >&2
    tail -5 "$work/xorg.out" >&2
    exit 1
fi
export DISPLAY=":$(tr -d '\n' <"$work/display")"
xrandr --newmode 1280x1024v 109.00 1280 1368 1496 1712 1024 1027 1034 1063 -hsync +vsync
xrandr --addmode DUMMY0 1280x1024v && xrandr --addmode DUMMY1 1280x1024v || exit 1

status=0
cd "$tree" || exit 1
# layout name, the primary's and the other's place on the X screen, the
# monitors Wine then presents (primary first), and where the board goes.
while read -r name primary other monitors board; do
    echo "== the board on a monitor $name the primary one"
    xrandr --output DUMMY0 --mode 1280x1024v --pos "$primary" --primary \
        --output DUMMY1 --mode 1280x1024v --pos "$other" || {
        status=1
        continue
    }
    # Wine asks the server only for its current state; a full query has the
    # server probe its outputs, so that the state Wine reads is the new one.
    xrandr --query >/dev/null
    wine_own_prefix_start monitors
    if ! VELLARO_EXPECT_MONITORS="$monitors" "$src/scripts/wine-run.sh" ./monitor_layout_tests.exe \
        --gtest_filter=Monitors.TheLayoutIsPresented; then
        # Every check below stands on the layout: a board placed on a
        # monitor Wine does not have is off the screen.
        echo "monitor-layout-test: Wine does not present the $name layout; the assistant's checks on it are not run"
        status=1
        wine_own_prefix_stop
        continue
    fi
    # The assistant beside the board, the overlay's place over the left
    # picture and its follow, and a click forwarded to the mirrored point.
    checks='Assistant.ClickOnTheOverlayReachesTheRightPicture:Assistant.OverlayFollowsAMovedBoardWithItsPicture'
    # The capture (the composite, the automatic clicks on what it found)
    # where Wine's display DC reads the screen.
    unreadable=""
    if "$src/scripts/wine-run.sh" ./monitor_layout_tests.exe --gtest_filter=Monitors.TheDisplayDcReadsEveryMonitor \
        >"$work/display-dc-$name.log" 2>&1; then
        checks="$checks:Assistant.HintPassShowsTheCompositeExactlyOverTheLeftPicture"
        checks="$checks:Assistant.AutomaticPassClicksTheFiveLargestOnTheRightPicture"
    else
        echo "monitor-layout-test: Wine's display DC reads black with two monitors ($work/display-dc-$name.log):"
        echo "  the capture, the overlay's picture and the automatic clicks on the other monitor are not checked here"
        unreadable=1
    fi
    VELLARO_SCREEN_UNREADABLE="$unreadable" VELLARO_BOARD_AT="$board" "$src/scripts/wine-run.sh" ./assistant_tests.exe \
        --gtest_filter="$checks" || status=1
    wine_own_prefix_stop
done <<'LAYOUTS'
left-of 1280x0 0x0 0,0,1280,1024;-1280,0,0,1024 -1260,30
above 0x1024 0x0 0,0,1280,1024;0,-1024,1280,0 20,-994
LAYOUTS
exit $status
