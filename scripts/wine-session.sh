# Sourced by run.sh, scripts/demo.sh, the emulated guest's scripts/guest-tests.sh
# and tests/scripts/release-e2e.sh: an Xvfb display, a Wine prefix inside the
# build tree and a wineserver of our own, and the way to stop exactly those
# again.
#
# After wine_session_start: DISPLAY, WINEPREFIX, WINEARCH, WINEDEBUG and
# VELLARO_WINE (the loader to run programs with) are exported, and
# VELLARO_URL_LOG names the file that records opened web pages.

# True when this kernel can run Wine's 32-bit loader. Some virtual machines
# are built without 32-bit support; there the Windows tests run on a 64-bit
# build of the same sources under wine64.
wine_can_run_32bit() {
    [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}

VELLARO_XVFB_PID=""
VELLARO_WINESERVER_STARTED=""
# The session's display: width and height.
VELLARO_SCREEN_W=1280
VELLARO_SCREEN_H=1024

# A Linux path as Wine programs see it.
wine_path() {
    local p="$1"
    echo "Z:${p//\//\\}"
}

wine_session_start() {
    local build_dir="$1"
    local want_own_display="${2:-yes}"
    local arch="${3:-win32}"
    mkdir -p "$build_dir"
    export WINEARCH="$arch"
    if [ "$arch" = win32 ]; then
        export VELLARO_WINE=/usr/lib/wine/wine
    else
        export VELLARO_WINE=/usr/lib/wine/wine64
    fi
    # Wine's error lines on (a program that fails says what Wine saw), its
    # notes of what it does not implement off.
    export WINEDEBUG=fixme-all
    export WINEPREFIX="$build_dir/wine-prefix"
    export VELLARO_URL_LOG="$build_dir/opened-urls.log"
    # Wine must not try to install Mono or Gecko on a fresh prefix.
    export WINEDLLOVERRIDES="mscoree=;mshtml="

    if [ "$want_own_display" = yes ] || [ -z "${DISPLAY:-}" ]; then
        local fdfile="$build_dir/xvfb.display"
        rm -f "$fdfile"
        Xvfb -displayfd 5 -screen 0 "${VELLARO_SCREEN_W}x${VELLARO_SCREEN_H}x24" -nolisten tcp 5>"$fdfile" >/dev/null 2>&1 &
        VELLARO_XVFB_PID=$!
        local i
        for i in $(seq 1 100); do
            [ -s "$fdfile" ] && break
            sleep 0.05
        done
        if [ ! -s "$fdfile" ]; then
            echo "run.sh: Xvfb did not start" >&2
            return 1
        fi
        export DISPLAY=":$(tr -d '\n' <"$fdfile")"
    fi

    local fresh=no
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        fresh=yes
        rm -rf "$WINEPREFIX"
        # The server works in the prefix's folder: without it, it would not
        # start, and the session would run on one that wineboot started,
        # which ends 3 s after its last program (a program starting as it
        # ends dies at once, having printed nothing).
        mkdir -p "$WINEPREFIX"
    fi
    # Our own wineserver first, with no inherited pipes, so that nothing that
    # captures our output waits for it.
    # (It exits 2 when one runs for the prefix already: that one serves.)
    wineserver -p10 </dev/null >/dev/null 2>&1 || true
    VELLARO_WINESERVER_STARTED=yes
    if [ "$fresh" = yes ]; then
        "$VELLARO_WINE" wineboot -i </dev/null >/dev/null 2>&1 || true
    fi
    wine_session_configure "$build_dir"
    if [ -n "$VELLARO_XVFB_PID" ]; then
        wine_session_check_screen "$build_dir" || return 1
    fi
}

# Wine's desktop takes the screen's size from the X display when it starts;
# once, a session's desktop came up 1024 x 768 on the 1280 x 1024 display,
# holding the pointer inside that, and every test that moves it further
# failed. The programs must see the whole display and the pointer free on
# it: a desktop that is not so is started again (its wineserver ends and
# the next program starts another), three times at most. Trees without the
# probe (the comparer's) need no screen.
wine_session_check_screen() {
    local probe="$1/screen_probe.exe" got try
    local want="screen 0,0,$VELLARO_SCREEN_W,$VELLARO_SCREEN_H clip 0,0,$VELLARO_SCREEN_W,$VELLARO_SCREEN_H"
    [ -f "$probe" ] || return 0
    for try in 1 2 3; do
        got="$("$VELLARO_WINE" "$probe" </dev/null 2>/dev/null | tr -d '\r')"
        [ "$got" = "$want" ] && return 0
        echo "run.sh: Wine's desktop on the ${VELLARO_SCREEN_W} x ${VELLARO_SCREEN_H} display says \"${got:-nothing}\"; it starts again" >&2
        wineserver -k </dev/null >/dev/null 2>&1 || true
        wineserver -w </dev/null >/dev/null 2>&1 || true
        wineserver -p10 </dev/null >/dev/null 2>&1 || true
    done
    echo "run.sh: Wine's desktop never had the display's size" >&2
    return 1
}

wine_session_configure() {
    local build_dir="$1"
    local recorder="$build_dir/record-url.sh"
    cat >"$recorder" <<REC
#!/bin/sh
printf '%s\n' "\$*" >> "$VELLARO_URL_LOG"
REC
    chmod +x "$recorder"
    : >"$VELLARO_URL_LOG"
    local reg="$build_dir/vellaro-session.reg"
    # Windows-style .reg text in UTF-16LE so that the Chinese face name survives.
    # A program that crashes prints its backtrace and ends: Wine's crash
    # dialog would wait for a click that never comes, keeping the program
    # (and the hotkeys it holds) alive until the test's time limit.
    printf '%s\r\n' \
        'Windows Registry Editor Version 5.00' '' \
        '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' \
        '"Managed"="N"' '' \
        '[HKEY_CURRENT_USER\Software\Wine\WineDbg]' \
        '"ShowCrashDialog"=dword:00000000' '' \
        '[HKEY_CURRENT_USER\Software\Wine\WineBrowser]' \
        "\"Browsers\"=\"$recorder\"" '' \
        '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
        '"宋体"="WenQuanYi Zen Hei Sharp"' \
        '"SimSun"="WenQuanYi Zen Hei Sharp"' '' |
        iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
    "$VELLARO_WINE" regedit /S "$(wine_path "$reg")" </dev/null >/dev/null 2>&1 || true
}

# A prefix of a test's own beside the session's: a copy of the session's
# (made once, kept in the build tree) with a wineserver of its own, on the
# display in DISPLAY. WINEPREFIX names it until wine_own_prefix_stop, which
# stops that wineserver (only it) and names the session's prefix again.
wine_own_prefix_start() {
    local name="$1"
    VELLARO_SESSION_PREFIX="$WINEPREFIX"
    local own
    own="$(dirname "$WINEPREFIX")/wine-prefix-$name"
    if [ ! -f "$own/system.reg" ]; then
        # The session's wineserver keeps its registry in memory and writes it
        # out when it ends: end it first (the next program starts another).
        wineserver -k </dev/null >/dev/null 2>&1 || true
        rm -rf "$own"
        cp -a "$VELLARO_SESSION_PREFIX" "$own"
    fi
    export WINEPREFIX="$own"
    wineserver -p10 </dev/null >/dev/null 2>&1 || true
}

wine_own_prefix_stop() {
    if [ -n "${VELLARO_SESSION_PREFIX:-}" ]; then
        wineserver -k </dev/null >/dev/null 2>&1 || true
        export WINEPREFIX="$VELLARO_SESSION_PREFIX"
        VELLARO_SESSION_PREFIX=""
    fi
}

wine_session_stop() {
    if [ -n "$VELLARO_WINESERVER_STARTED" ]; then
        wineserver -k </dev/null >/dev/null 2>&1 || true
        VELLARO_WINESERVER_STARTED=""
    fi
    if [ -n "$VELLARO_XVFB_PID" ]; then
        kill "$VELLARO_XVFB_PID" 2>/dev/null || true
        wait "$VELLARO_XVFB_PID" 2>/dev/null || true
        VELLARO_XVFB_PID=""
    fi
}
