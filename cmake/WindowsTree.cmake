# Windows tree (i686 mingw-w64, static): the program, its framework and the
# tests that run under Wine.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fexec-charset=CP936>)
add_compile_definitions(WINVER=0x0601 _WIN32_WINNT=0x0601 _WIN32_IE=0x0800 STRICT)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The portable core's tests run here too: the 32-bit build must give the same
# luma and the same regions as the native one.
add_executable(core_tests
  tests/native/LumaTest.cpp
  tests/native/PictureExtractionTest.cpp
  tests/native/DifferenceMarksTest.cpp
  tests/native/DifferenceRegionsTest.cpp
  tests/native/PipelineReferenceTest.cpp
)
target_link_libraries(core_tests PRIVATE vellaro_testsupport gtest_main)
add_test(NAME win.core_tests COMMAND core_tests)

# Our application framework.
add_library(vellaro_framework STATIC
  framework/Application.cpp
  framework/Button.cpp
  framework/Dialog.cpp
  framework/GdiHandles.cpp
  framework/Window.cpp
)
target_link_libraries(vellaro_framework PUBLIC comctl32 gdi32 user32 shell32 msimg32)

add_library(vellaro_winanalysis STATIC
  analysis/PixelBuffer.cpp
)
target_link_libraries(vellaro_winanalysis PUBLIC vellaro_core vellaro_framework)

add_executable(gdi_extraction_tests tests/win/GdiExtractionTest.cpp)
target_link_libraries(gdi_extraction_tests PRIVATE vellaro_winanalysis vellaro_testsupport gtest_main)
add_test(NAME win.gdi_extraction_tests COMMAND gdi_extraction_tests)
set_tests_properties(win.core_tests win.gdi_extraction_tests PROPERTIES LABELS wine TIMEOUT 120)

add_executable(framework_tests tests/win/FrameworkTest.cpp tests/win/framework_tests.rc)
target_include_directories(framework_tests PRIVATE tests/win)
target_link_libraries(framework_tests PRIVATE vellaro_framework gtest_main)
add_test(NAME win.framework_tests COMMAND framework_tests)
set_tests_properties(win.framework_tests PROPERTIES LABELS wine TIMEOUT 120)
