#!/usr/bin/env bash
# The assistant beside the practice board under Wine.
#   demo.sh TREE ARCH [OUTPUT_FOLDER]
# With a display (DISPLAY set): interactive; closing the assistant ends it.
# Without one: its own Xvfb, a scripted round, PNG screenshots in
# OUTPUT_FOLDER (named on the last line).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TREE="$1"
ARCH="$2"
OUT="${3:-$TREE/demo-screenshots}"

# shellcheck source=scripts/wine-session.sh
source "$ROOT/scripts/wine-session.sh"
trap wine_session_stop EXIT
trap 'exit 130' INT TERM

if [ -n "${DISPLAY:-}" ]; then
    wine_session_start "$TREE/demo" no "$ARCH"
    cd "$TREE"
    echo "demo: press F3 over the board to analyse, F4 to hide the overlay; close the assistant to end." >&2
    LC_ALL=zh_CN.UTF-8 "$VELLARO_WINE" PracticeBoard.exe --rect 40,60,800,600 </dev/null >/dev/null 2>&1 &
    # The assistant searches every 100 ms, so it finds the board whenever it appears.
    LC_ALL=zh_CN.UTF-8 "$VELLARO_WINE" Vellaro.exe </dev/null >/dev/null 2>&1 || true
    echo "demo: ended"
    exit 0
fi

wine_session_start "$TREE/demo" yes "$ARCH"
mkdir -p "$OUT"
rm -f "$OUT"/*.bmp "$OUT"/*.png
cd "$TREE"
if ! LC_ALL=zh_CN.UTF-8 "$VELLARO_WINE" DemoRound.exe "$(wine_path "$OUT")" </dev/null; then
    echo "demo: the scripted round failed" >&2
    exit 1
fi
# The native tree's converter writes PNG through the analyser's own writer.
TOPNG="${VELLARO_TOPNG:-$ROOT/build/native/vellaro-topng}"
if [ ! -x "$TOPNG" ]; then
    echo "demo: $TOPNG is missing (build the native tree first)" >&2
    exit 1
fi
"$TOPNG" "$OUT"/*.bmp
for shot in 1-board-with-assistant 2-overlay-with-differences 3-board-after-automatic-pass overlay main-dialog; do
    if [ ! -s "$OUT/$shot.png" ]; then
        echo "demo: $shot.png is missing" >&2
        exit 1
    fi
done
echo "$OUT"
