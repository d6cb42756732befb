# Native (Linux) tree: unit tests of the portable core and the benchmarks.
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(core_tests ${VELLARO_CORE_TEST_SOURCES})
target_link_libraries(core_tests PRIVATE vellaro_testsupport vellaro_practice GTest::gtest_main)
gtest_discover_tests(core_tests PROPERTIES LABELS native)

add_executable(vellaro_diff_tests tests/native/VellaroDiffTest.cpp)
target_link_libraries(vellaro_diff_tests PRIVATE vellaro_diff_lib vellaro_testsupport GTest::gtest_main)
target_compile_definitions(vellaro_diff_tests PRIVATE VELLARO_DIFF_EXE="$<TARGET_FILE:vellaro-diff>")
add_dependencies(vellaro_diff_tests vellaro-diff)
gtest_discover_tests(vellaro_diff_tests PROPERTIES LABELS native)
