# Cross toolchain: 32-bit Windows (the program players run), posix thread model.
set(VELLARO_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
