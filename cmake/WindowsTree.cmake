# Windows tree (i686 mingw-w64, static): the program, its framework and the
# tests that run under Wine.

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The portable core's tests run here too: the 32-bit build must give the same
# luma and the same regions as the native one.
add_executable(core_tests ${VELLARO_CORE_TEST_SOURCES})
target_link_libraries(core_tests PRIVATE vellaro_testsupport vellaro_practice gtest_main)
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

add_executable(framework_tests tests/win/FrameworkTest.cpp tests/win/DesktopDriver.cpp tests/win/framework_tests.rc)
target_include_directories(framework_tests PRIVATE tests/win)
target_link_libraries(framework_tests PRIVATE vellaro_framework gtest_main)
add_test(NAME win.framework_tests COMMAND framework_tests)
set_tests_properties(win.framework_tests PROPERTIES LABELS wine TIMEOUT 120)

# The program.
add_library(vellaro_app STATIC
  analysis/AnalysisPass.cpp
  app/AboutDlg.cpp
  app/AssistDlg.cpp
  app/GameTracking.cpp
  controls/ColorLabel.cpp
  controls/IconButton.cpp
  controls/LabelTip.cpp
  overlay/OverlayWnd.cpp
)
target_link_libraries(vellaro_app PUBLIC vellaro_winanalysis vellaro_framework)

set(VELLARO_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(VELLARO_ICONS
  ${VELLARO_ICON_DIR}/mainframe.ico ${VELLARO_ICON_DIR}/analyse.ico ${VELLARO_ICON_DIR}/hide.ico
  ${VELLARO_ICON_DIR}/exit.ico ${VELLARO_ICON_DIR}/about.ico ${VELLARO_ICON_DIR}/dunmarrow.ico
  ${VELLARO_ICON_DIR}/kestile.ico)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${VELLARO_ICONS}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make_icons.py ${VELLARO_ICON_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_icons.py
  COMMENT "Drawing the icons")
add_custom_target(vellaro_icons DEPENDS ${VELLARO_ICONS})

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(VELLARO_MANIFEST_ARCH amd64)
else()
  set(VELLARO_MANIFEST_ARCH x86)
endif()
configure_file(app/Vellaro.manifest.in ${VELLARO_ICON_DIR}/Vellaro.manifest @ONLY)

set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${VELLARO_ICON_DIR} -I${CMAKE_SOURCE_DIR}/app")
set_source_files_properties(app/Vellaro.rc PROPERTIES OBJECT_DEPENDS "${VELLARO_ICONS}")

add_executable(Vellaro WIN32 framework/AppEntry.cpp app/AssistApp.cpp app/Vellaro.rc)
target_link_libraries(Vellaro PRIVATE vellaro_app)
add_dependencies(Vellaro vellaro_icons)
set_target_properties(Vellaro PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The practice board: the game's stand-in for tests and the demo.
add_executable(PracticeBoard WIN32
  framework/AppEntry.cpp
  practice/PracticeBoardApp.cpp
  practice/BoardDlg.cpp
  practice/PracticeBoard.rc
)
target_link_libraries(PracticeBoard PRIVATE vellaro_practice vellaro_framework)
set_target_properties(PracticeBoard PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# End to end: the program and the practice board as processes.
add_executable(assistant_tests tests/win/AssistantTest.cpp tests/win/DesktopDriver.cpp)
target_include_directories(assistant_tests PRIVATE tests/win)
target_link_libraries(assistant_tests PRIVATE vellaro_practice vellaro_framework gtest_main)
add_dependencies(assistant_tests Vellaro PracticeBoard)
add_test(NAME win.assistant_tests COMMAND assistant_tests)
set_tests_properties(win.assistant_tests PROPERTIES LABELS wine TIMEOUT 300)

# The pass in-process, with a practice board in the test's own thread.
add_executable(analysis_pass_tests tests/win/AnalysisPassTest.cpp practice/BoardDlg.cpp app/Vellaro.rc
  practice/PracticeBoard.rc)
target_link_libraries(analysis_pass_tests PRIVATE vellaro_app vellaro_practice gtest_main)
add_dependencies(analysis_pass_tests vellaro_icons)
add_test(NAME win.analysis_pass_tests COMMAND analysis_pass_tests)
set_tests_properties(win.analysis_pass_tests PROPERTIES LABELS wine TIMEOUT 300)

# Latency and idle cost under Wine (run by ./run.sh measure; not a test).
add_executable(vellaro_measure bench/win/Measure.cpp tests/win/DesktopDriver.cpp)
target_link_libraries(vellaro_measure PRIVATE vellaro_framework)
add_dependencies(vellaro_measure Vellaro PracticeBoard)
set_target_properties(vellaro_measure PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The controls' look, read back from the screen.
add_executable(controls_tests tests/win/ControlsTest.cpp tests/win/DesktopDriver.cpp app/Vellaro.rc)
target_include_directories(controls_tests PRIVATE tests/win)
target_link_libraries(controls_tests PRIVATE vellaro_app gtest_main)
add_dependencies(controls_tests vellaro_icons)
add_test(NAME win.controls_tests COMMAND controls_tests)
set_tests_properties(win.controls_tests PROPERTIES LABELS wine TIMEOUT 120)

# The scripted demo round, and the headless demo as a test.
add_executable(DemoRound tools/demo/DemoRound.cpp tests/win/DesktopDriver.cpp)
target_link_libraries(DemoRound PRIVATE vellaro_framework)
add_dependencies(DemoRound Vellaro PracticeBoard)
set_target_properties(DemoRound PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(VELLARO_WINE_ARCH win64)
else()
  set(VELLARO_WINE_ARCH win32)
endif()
add_test(NAME win.demo_headless
  COMMAND env -u DISPLAY bash ${CMAKE_SOURCE_DIR}/scripts/demo.sh ${CMAKE_BINARY_DIR} ${VELLARO_WINE_ARCH}
          ${CMAKE_BINARY_DIR}/demo-test-screenshots)
set_tests_properties(win.demo_headless PROPERTIES LABELS wine TIMEOUT 300)
# Where the time of one pass goes, step by step, in-process (not a test).
add_executable(pass_breakdown bench/win/PassBreakdown.cpp practice/BoardDlg.cpp app/Vellaro.rc
  practice/PracticeBoard.rc)
target_link_libraries(pass_breakdown PRIVATE vellaro_app vellaro_practice)
add_dependencies(pass_breakdown vellaro_icons)
set_target_properties(pass_breakdown PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# A thousand passes (label soak; ./run.sh test runs it too).
add_executable(soak_tests tests/win/SoakTest.cpp practice/BoardDlg.cpp app/Vellaro.rc practice/PracticeBoard.rc)
target_link_libraries(soak_tests PRIVATE vellaro_app vellaro_practice psapi gtest_main)
add_dependencies(soak_tests vellaro_icons)
add_test(NAME win.soak_tests COMMAND soak_tests)
set_tests_properties(win.soak_tests PROPERTIES LABELS "wine;soak" TIMEOUT 900)

# The fault catalogue, end to end.
add_executable(fault_tests tests/win/FaultTest.cpp tests/win/DesktopDriver.cpp)
target_include_directories(fault_tests PRIVATE tests/win)
target_link_libraries(fault_tests PRIVATE vellaro_framework gtest_main)
add_dependencies(fault_tests Vellaro PracticeBoard)
add_test(NAME win.fault_tests COMMAND fault_tests)
set_tests_properties(win.fault_tests PROPERTIES LABELS wine TIMEOUT 300)
