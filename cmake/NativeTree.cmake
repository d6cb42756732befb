# Native (Linux) tree: unit tests of the portable core and the benchmarks.
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(core_tests ${VELLARO_CORE_TEST_SOURCES})
target_link_libraries(core_tests PRIVATE vellaro_testsupport vellaro_practice GTest::gtest_main)
gtest_discover_tests(core_tests PROPERTIES LABELS native)

# A display scale's stretch and shrink, simulated on the practice board's
# scenes (native only: arithmetic, nothing of Windows).
add_executable(display_scale_tests tests/native/DisplayScaleTest.cpp)
target_link_libraries(display_scale_tests PRIVATE vellaro_practice vellaro_rules GTest::gtest_main)
gtest_discover_tests(display_scale_tests PROPERTIES LABELS native)

# libpng writes the PNG kinds the tests feed our reader, and reads back what
# our writer made: the format's reference implementation on both sides.
find_package(PNG REQUIRED)
add_executable(vellaro_diff_tests tests/native/VellaroDiffTest.cpp tests/native/PngCodecTest.cpp
  tests/native/ColorRuleTest.cpp tests/native/BatchTest.cpp tests/native/AntiAliasingTest.cpp
  tests/native/OutputFilesTest.cpp tests/native/LibraryTest.cpp tests/native/BmpReaderTest.cpp
  tests/native/PictureReadersTest.cpp tests/native/ColorBandsTest.cpp tests/native/MemoryPlanTest.cpp)
target_link_libraries(vellaro_diff_tests PRIVATE vellaro_diff_cli vellaro_testsupport PNG::PNG GTest::gtest_main)
target_compile_definitions(vellaro_diff_tests PRIVATE VELLARO_DIFF_EXE="$<TARGET_FILE:vellaro-diff>")
add_dependencies(vellaro_diff_tests vellaro-diff)
gtest_discover_tests(vellaro_diff_tests PROPERTIES LABELS native)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The batch report in a real browser (Debian's Chromium, driven by
# python3-websocket): it loads cleanly and shows the first differing pair.
add_test(NAME report.browser COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scripts/report-browser-test.py
         $<TARGET_FILE:vellaro-diff> ${CMAKE_BINARY_DIR}/report-browser-test)
set_tests_properties(report.browser PROPERTIES LABELS native TIMEOUT 120)

# Anti-aliased edges against the usual image-diff tools (odiff and
# pixelmatch from the npm registry, at the bench's versions), on scenes
# ImageMagick draws with and without anti-aliasing.
add_test(NAME aa.peers COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scripts/aa-peers-test.py
         $<TARGET_FILE:vellaro-diff> ${CMAKE_SOURCE_DIR}/bench/peers/package.json ${CMAKE_BINARY_DIR}/aa-peers-test)
set_tests_properties(aa.peers PROPERTIES LABELS native TIMEOUT 300)

# vellaro-odiff, the npm package's command, against odiff on odiff's own
# command lines (odiff from the registry, beside aa.peers' copy).
add_test(NAME odiff.command COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scripts/odiff-command-test.py
         $<TARGET_FILE:vellaro-diff> ${CMAKE_SOURCE_DIR}/bench/peers/package.json
         ${CMAKE_SOURCE_DIR}/vellaro-diff/node ${CMAKE_BINARY_DIR}/odiff-command-test)
set_tests_properties(odiff.command PROPERTIES LABELS native TIMEOUT 300)

# JPEG pairs made by Debian's cjpeg from the bench's pairs count within 1 %
# of odiff (the plain build's answer: the sanitized tree reads JPEG in the
# readers' own tests).
if(NOT VELLARO_SANITIZE)
  add_test(NAME jpeg.peers COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scripts/jpeg-peers-test.py
           $<TARGET_FILE:vellaro-diff> $<TARGET_FILE:vellaro_pairs> ${CMAKE_SOURCE_DIR}/bench/peers/package.json
           ${CMAKE_BINARY_DIR}/jpeg-peers-test)
  set_tests_properties(jpeg.peers PROPERTIES LABELS native TIMEOUT 300)
endif()

# Pictures beyond the memory budget, compared a band of rows at a time, give
# what whole pictures give; the very tall pair's peak is measured in the
# plain build alone.
if(VELLARO_SANITIZE)
  set(VELLARO_TALL_PAIR "")
else()
  set(VELLARO_TALL_PAIR "--tall")
endif()
add_test(NAME banded.path COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scripts/banded-path-test.py
         $<TARGET_FILE:vellaro-diff> $<TARGET_FILE:vellaro_pairs> ${CMAKE_BINARY_DIR}/banded-path-test
         ${VELLARO_TALL_PAIR})
set_tests_properties(banded.path PROPERTIES LABELS native TIMEOUT 600)

# Every BMP, JPEG, WebP and TIFF kind ImageMagick writes reads as ImageMagick
# reads it.
add_test(NAME picture.kinds COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scripts/picture-kinds-test.py
         $<TARGET_FILE:vellaro-diff> ${CMAKE_BINARY_DIR}/picture-kinds-test)
set_tests_properties(picture.kinds PROPERTIES LABELS native TIMEOUT 120)

# The tree's layering and handle discipline, and the check's own cases.
add_test(NAME layers COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check-layers.py ${CMAKE_SOURCE_DIR})
add_test(NAME layers.selftest COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scripts/check-layers-test.py)
set_tests_properties(layers layers.selftest PROPERTIES LABELS native)
# The Node package's numbers are the C interface's.
add_test(NAME node.contract COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/node-contract.py
         ${CMAKE_SOURCE_DIR} --check)
set_tests_properties(node.contract PROPERTIES LABELS native)

# Benchmarks (./run.sh bench).
# The picture pairs of the whole-process comparison with other diff tools.
add_executable(vellaro_pairs bench/peers/PeerPairs.cpp)
target_link_libraries(vellaro_pairs PRIVATE vellaro_diff vellaro_practice)
add_executable(process_timer bench/peers/ProcessTimer.cpp)
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(core_bench bench/CoreBench.cpp bench/BenchInputs.cpp)
  target_link_libraries(core_bench PRIVATE vellaro_testsupport vellaro_practice vellaro_diff benchmark::benchmark)
  find_package(OpenCV QUIET COMPONENTS core imgproc)
  if(OpenCV_FOUND)
    target_sources(core_bench PRIVATE bench/OpenCvPipeline.cpp)
    target_include_directories(core_bench SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
    target_link_libraries(core_bench PRIVATE ${OpenCV_LIBS})
    target_compile_definitions(core_bench PRIVATE VELLARO_BENCH_OPENCV)
  endif()
endif()

# libFuzzer targets (./run.sh fuzz, built with clang).
if(VELLARO_FUZZ)
  foreach(target fuzz_bmp fuzz_png fuzz_core)
    if(target STREQUAL fuzz_bmp)
      add_executable(${target} fuzz/FuzzBmp.cpp)
      target_link_libraries(${target} PRIVATE vellaro_diff)
    elseif(target STREQUAL fuzz_png)
      add_executable(${target} fuzz/FuzzPng.cpp)
      target_link_libraries(${target} PRIVATE vellaro_diff PNG::PNG)
    else()
      add_executable(${target} fuzz/FuzzCore.cpp)
      target_link_libraries(${target} PRIVATE vellaro_core)
    endif()
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  endforeach()
  # The image libraries' readers, one target each from one source.
  foreach(kind jpeg webp tiff)
    add_executable(fuzz_${kind} fuzz/FuzzDecoder.cpp)
    string(TOUPPER ${kind} KIND)
    target_compile_definitions(fuzz_${kind} PRIVATE VELLARO_FUZZ_${KIND})
    target_link_libraries(fuzz_${kind} PRIVATE vellaro_diff)
    target_compile_options(fuzz_${kind} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${kind} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()
