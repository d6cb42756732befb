# Cross toolchain: 64-bit Windows, for running the tests under wine64 on
# machines whose kernel runs no 32-bit code.
set(VELLARO_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
