#!/usr/bin/env bash
# Fuzzes the analyser's BMP, PNG, JPEG, WebP and TIFF readers and the portable
# core with libFuzzer for a bounded time each.   fuzz.sh BUILD_DIR SECONDS_PER_TARGET
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$1"
SECONDS_EACH="${2:-60}"

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLARO_FUZZ=ON -DVELLARO_SANITIZE=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target fuzz_bmp fuzz_png fuzz_jpeg fuzz_webp fuzz_tiff fuzz_core >"$BUILD/fuzz-build.log" 2>&1 || {
    cat "$BUILD/fuzz-build.log" >&2
    exit 1
}

status=0
for target in bmp png jpeg webp tiff core; do
    work="$BUILD/fuzz-corpus-$target"
    mkdir -p "$work" "$BUILD/fuzz-crashes"
    cp "$ROOT/fuzz/corpus/$target/"* "$work/"
    if [ "$target" = bmp ]; then
        # One capture of the smallest window the pass accepts, so that the
        # fuzzer starts from inputs that reach the analysis.
        python3 - "$work/capture-784x414.bmp" <<'PY'
import struct, sys
w, h = 784, 414
stride = (w * 3 + 3) // 4 * 4
pixels = bytearray((x * 31 + y * 17) & 255 for y in range(h) for x in range(stride))
with open(sys.argv[1], "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54))
    f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, 0, 0, 0, 0, 0))
    f.write(pixels)
PY
    fi
    echo "== fuzz_$target for ${SECONDS_EACH}s"
    if ! "$BUILD/fuzz_$target" "$work" -max_total_time="$SECONDS_EACH" -max_len=1200000 -rss_limit_mb=4096 \
        -artifact_prefix="$BUILD/fuzz-crashes/$target-" -print_final_stats=1 2>"$BUILD/fuzz-$target.log"; then
        tail -40 "$BUILD/fuzz-$target.log" >&2
        echo "fuzz_$target found a crash: $BUILD/fuzz-crashes/" >&2
        status=1
    else
        grep -E "stat::number_of_executed_units|cov:" "$BUILD/fuzz-$target.log" | tail -2
    fi
done
exit $status
