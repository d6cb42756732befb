# Cross toolchain: WebAssembly with WASI (Debian's clang 14, wasi-libc and
# its libc++), for vellaro-diff's library where no native binary runs. No
# threads and no exceptions there; SIMD (simd128) for the compiler to use.
# Programs run here under node's WASI (scripts/wasi-run.mjs).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(VELLARO_WASM ON)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_AR llvm-ar-14 CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib-14 CACHE FILEPATH "")
set(CMAKE_C_FLAGS_INIT "-msimd128")
set(CMAKE_CXX_FLAGS_INIT "-msimd128 -fno-exceptions")
# A stack of 1 MB. Memory starts at 1 GB (address space: pages are taken as
# they are touched) and may grow to 4 GB: node's WASI keeps the memory it
# was given at the start, and a program that grows its memory afterwards
# has node write into freed memory (a crash in node, seen with node 20).
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,-z,stack-size=1048576 -Wl,--initial-memory=1073741824 -Wl,--max-memory=4294967296")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CROSSCOMPILING_EMULATOR node;${CMAKE_CURRENT_LIST_DIR}/../scripts/wasi-run.mjs)
