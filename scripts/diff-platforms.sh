# Sourced by run.sh: vellaro-diff built for every platform it is packaged
# for, from one checkout, and its tests there.
#   build/diff-win64        static, mingw-w64 x86_64
#   build/diff-wasm         WebAssembly with WASI (clang 14, wasi-libc)
#   build/diff-linux-x64, build/diff-linux-arm64
#                           zig 0.11's clang, libc++ and musl, linked
#                           statically (no LGPL library in them); they run
#                           on any Linux, glibc's or musl's
#   build/diff-darwin-x64, build/diff-darwin-arm64, build/diff-win-arm64
#                           zig 0.11's clang, libc++ and C libraries
#                           (cmake/zig.cmake): built and checked here, run
#                           on the user's machine only
# Every platform's build compiles Debian's sources of libdeflate and the
# image libraries (cmake/ImageLibraries.cmake), the versions the native
# build links, so that every platform reads and writes the same bytes.
#
# zig and what it builds of its runtimes for each target (libc++ takes
# minutes) are kept in VELLARO_ZIG_DIR, by default BUILD/zig: a second
# build of the release elsewhere can share them.

# The platforms whose programs run here, under emulation or Wine or node.
diff_platform_run_names() {
    echo linux-x64 linux-arm64 win64 wasm
}

# The platforms built with zig, whose programs are only checked here.
diff_platform_zig_names() {
    echo darwin-x64 darwin-arm64 win-arm64
}

diff_platform_names() {
    echo "$(diff_platform_run_names) $(diff_platform_zig_names)"
}

# The zig target of a platform built with zig, or nothing.
diff_platform_zig_target() {
    case "$1" in
    linux-x64) echo x86_64-linux-musl ;;
    linux-arm64) echo aarch64-linux-musl ;;
    darwin-x64) echo x86_64-macos.11.0 ;;
    darwin-arm64) echo aarch64-macos.11.0 ;;
    win-arm64) echo aarch64-windows-gnu ;;
    esac
}

# diff_platform_build ROOT BUILD NAME: configures and builds one platform's tree.
diff_platform_build() {
    local root="$1" build="$2" name="$3" toolchain="" zig_target
    local options=() targets=()
    zig_target="$(diff_platform_zig_target "$name")"
    case "$name" in
    win64) toolchain="$root/cmake/mingw-x86_64.cmake" ;;
    wasm) toolchain="$root/cmake/wasm32-wasi.cmake" ;;
    esac
    if [ -n "$zig_target" ]; then
        local zig_dir="${VELLARO_ZIG_DIR:-$build/zig}" zig
        zig="$(bash "$root/scripts/zig.sh" "$zig_dir" | tail -1)" || return 1
        toolchain="$root/cmake/zig.cmake"
        options=(-DVELLARO_ZIG="$zig" -DVELLARO_ZIG_TARGET="$zig_target" -DVELLARO_ZIG_CACHE="$zig_dir/cache")
    fi
    # Only the program where its tests cannot run here.
    case " $(diff_platform_zig_names) " in
    *" $name "*) targets=(--target vellaro-diff) ;;
    esac
    local dir="$build/diff-$name"
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DVELLARO_DIFF_ONLY=ON \
        ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} "${options[@]}" -DVELLARO_DEPS_DIR="$build/deps" >/dev/null &&
        cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" "${targets[@]}" >"$build/diff-$name-build.log" 2>&1 || {
        cat "$build/diff-$name-build.log" >&2
        return 1
    }
}

diff_platform_build_all() {
    local root="$1" build="$2" name
    for name in $(diff_platform_names); do
        diff_platform_build "$root" "$build" "$name" || return 1
    done
}

# musl_root_prepare MUSL_ROOT SOURCE_ROOT BUILD PAIRS: a root holding musl's loader and C
# library alone (Debian's musl package), a program linked to it, the Linux
# x86-64 programs and the pairs; no glibc anywhere in it.
musl_root_prepare() {
    local musl="$1" root="$2" build="$3" pairs="$4"
    rm -rf "$musl"
    mkdir -p "$musl/lib" "$musl/bin" "$musl/work"
    cp -L /lib/ld-musl-x86_64.so.1 "$musl/lib/"
    musl-gcc -O2 -o "$musl/musl-exec" "$root/tests/scripts/MuslExec.c"
    cp "$build/diff-linux-x64/vellaro-diff" "$build/diff-linux-x64/diff_cases" \
        "$build/diff-linux-x64/vellaro_diff_c_tests" "$musl/bin/"
    cp -r "$pairs" "$musl/work/pairs"
}

# diff_platform_test ROOT BUILD NAME [RUNNER...]: the platform's answers
# against the Linux x86-64 build's.
diff_platform_test() {
    local root="$1" build="$2" name="$3"
    shift 3
    local args=(--name "$name" --reference "$build/diff-linux-x64" --pairs "$build/diff-pairs"
        --work "$build/diff-tests/$name")
    case "$name" in
    linux-x64) args+=(--build "$build/diff-linux-x64") ;;
    linux-x64-musl)
        musl_root_prepare "$build/musl-root" "$root" "$build" "$build/diff-pairs" || return 1
        args=(--name "$name" --reference "$build/diff-linux-x64" --pairs "$build/musl-root/work/pairs"
            --work "$build/musl-root/work/tests" --build "$build/musl-root/bin"
            --runner "$root/tests/scripts/musl-chroot-run.sh $build/musl-root") ;;
    linux-arm64) args+=(--build "$build/diff-linux-arm64" --runner qemu-aarch64) ;;
    win64) args+=(--build "$build/diff-win64" --suffix .exe --runner "$VELLARO_WINE") ;;
    wasm) args+=(--build "$build/diff-wasm" --no-command --runner "node $root/scripts/wasi-run.mjs") ;;
    esac
    /usr/bin/python3 "$root/tests/scripts/diff-platform-test.py" "${args[@]}"
}

# The pairs every platform is tested on.
diff_platform_pairs() {
    local build="$1"
    mkdir -p "$build/diff-pairs"
    [ -f "$build/diff-pairs/photos-right.png" ] || "$build/native/vellaro_pairs" write "$build/diff-pairs"
    bash "$(dirname "${BASH_SOURCE[0]}")/format-pairs.sh" "$build/diff-pairs" hd
}
