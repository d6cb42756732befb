# Windows tree (mingw-w64, static): the program, its framework, the practice
# board and the tests that run under Wine.

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Our application framework.
add_library(vellaro_framework STATIC
  framework/Application.cpp
  framework/Button.cpp
  framework/Dialog.cpp
  framework/GdiHandles.cpp
  framework/Window.cpp
)
target_link_libraries(vellaro_framework PUBLIC comctl32 gdi32 user32 shell32 msimg32)

# The screen-capture side of the pass: copying the screen, the pixel block.
add_library(vellaro_capture STATIC
  capture/PixelBuffer.cpp
  capture/ScreenCapture.cpp
)
target_link_libraries(vellaro_capture PUBLIC vellaro_core vellaro_framework)

# The program: its main dialog and pass (app/), the overlay and the controls.
# The overlay and the labels reach the main dialog through g_pAssistDlg, so
# they are linked as one library.
add_library(vellaro_app STATIC
  app/AboutDlg.cpp
  app/AssistDlg.cpp
  app/AssistDlgPass.cpp
  app/AssistDlgTracking.cpp
  controls/ColorLabel.cpp
  controls/IconButton.cpp
  controls/LabelTip.cpp
  overlay/OverlayWnd.cpp
)
target_link_libraries(vellaro_app PUBLIC vellaro_capture vellaro_rules vellaro_framework)

set(VELLARO_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(VELLARO_ICONS
  ${VELLARO_ICON_DIR}/mainframe.ico ${VELLARO_ICON_DIR}/analyse.ico ${VELLARO_ICON_DIR}/hide.ico
  ${VELLARO_ICON_DIR}/exit.ico ${VELLARO_ICON_DIR}/about.ico ${VELLARO_ICON_DIR}/dunmarrow.ico
  ${VELLARO_ICON_DIR}/kestile.ico)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${VELLARO_ICONS}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make-icons.py ${VELLARO_ICON_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-icons.py
  COMMENT "Drawing the icons")
add_custom_target(vellaro_icons DEPENDS ${VELLARO_ICONS})

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(VELLARO_MANIFEST_ARCH amd64)
  set(VELLARO_WINE_ARCH win64)
else()
  set(VELLARO_MANIFEST_ARCH x86)
  set(VELLARO_WINE_ARCH win32)
endif()
configure_file(app/Vellaro.manifest.in ${VELLARO_ICON_DIR}/Vellaro.manifest @ONLY)

set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${VELLARO_ICON_DIR} -I${CMAKE_SOURCE_DIR}")
set_source_files_properties(app/Vellaro.rc PROPERTIES OBJECT_DEPENDS "${VELLARO_ICONS}")

add_executable(Vellaro WIN32 framework/AppEntry.cpp framework/AllocationCount.cpp app/AssistApp.cpp app/Vellaro.rc)
target_link_libraries(Vellaro PRIVATE vellaro_app)
# The link map: what went into the program, for the notices its package
# carries (scripts/notices.py).
target_link_options(Vellaro PRIVATE -Wl,-Map=${CMAKE_BINARY_DIR}/Vellaro.map)
# Test builds count what the program's C++ code holds (framework/AllocationCount.cpp).
if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
  target_compile_definitions(Vellaro PRIVATE VELLARO_COUNT_ALLOCATIONS)
endif()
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

# Where the tests run under emulation (the 32-bit tree on a host that cannot
# run 32-bit code itself), their time limits stretch by this factor.
set(VELLARO_TIMEOUT_SCALE 1 CACHE STRING "Factor on the Wine tests' time limits")

# A program that runs beside the assistant in-process or drives it and the
# board as processes (the desktop driver), optionally registered as a test.
#   IN_PROCESS  links the program's code, a practice board and their resources
#   PROGRAMS    needs Vellaro.exe and PracticeBoard.exe built next to it
#   TEST        runs under Wine through CTest, with TIMEOUT and LABELS
#   SCRIPTED    a test program like TEST's that a script runs (not CTest)
function(vellaro_wine_program name)
  cmake_parse_arguments(P "IN_PROCESS;PROGRAMS;TEST;SCRIPTED" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${P_SOURCES} tests/win/DesktopDriver.cpp)
  target_link_libraries(${name} PRIVATE ${P_LIBS} vellaro_capture vellaro_framework)
  if(P_IN_PROCESS)
    target_sources(${name} PRIVATE practice/BoardDlg.cpp app/Vellaro.rc practice/PracticeBoard.rc)
    target_link_libraries(${name} PRIVATE vellaro_app vellaro_practice)
    add_dependencies(${name} vellaro_icons)
  endif()
  if(P_PROGRAMS)
    add_dependencies(${name} Vellaro PracticeBoard)
  endif()
  if(P_TEST OR P_SCRIPTED)
    # Each test of it is held to the whole program's limit on the host.
    target_sources(${name} PRIVATE tests/win/TestWatchdog.cpp)
    target_compile_definitions(${name} PRIVATE VELLARO_TEST_LIMIT_SECONDS=${P_TIMEOUT})
    target_link_libraries(${name} PRIVATE gtest_main)
  endif()
  if(P_TEST)
    add_test(NAME win.${name} COMMAND ${name})
    math(EXPR timeout "${P_TIMEOUT} * ${VELLARO_TIMEOUT_SCALE}")
    set_tests_properties(win.${name} PROPERTIES LABELS "wine;${P_LABELS}" TIMEOUT ${timeout})
  else()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
endfunction()

# The 32-bit program checked as a file, where it cannot be run: as Windows
# would load it (this build), its self-test on programs made to be wrong,
# and the Release package built twice. No Wine needed (label release).
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  set(VELLARO_WINE32_DLLS /usr/lib/i386-linux-gnu/wine/i386-windows)
  add_test(NAME release.program_loads
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scripts/pe-check.py $<TARGET_FILE:Vellaro>
            ${CMAKE_SOURCE_DIR}/app/Vellaro.rc ${VELLARO_WINE32_DLLS})
  add_test(NAME release.check_refuses_faults COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scripts/pe-check-test.sh
           ${CMAKE_SOURCE_DIR})
  add_test(NAME release.package_reproducible COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scripts/package-test.sh
           ${CMAKE_SOURCE_DIR})
  set_tests_properties(release.program_loads release.check_refuses_faults release.package_reproducible
    PROPERTIES LABELS release TIMEOUT 600)
endif()

# The portable core's tests run here too: the Windows build must give the
# same luma and the same regions as the native one.
vellaro_wine_program(core_tests TEST TIMEOUT 120 SOURCES ${VELLARO_CORE_TEST_SOURCES}
  LIBS vellaro_testsupport vellaro_practice)

# A picture pair painted with GDI through the capture's pixel transfer.
vellaro_wine_program(gdi_extraction_tests TEST TIMEOUT 120 SOURCES tests/win/GdiExtractionTest.cpp
  LIBS vellaro_testsupport)

# The framework on small dialogs of its own.
vellaro_wine_program(framework_tests TEST TIMEOUT 120
  SOURCES tests/win/FrameworkTest.cpp tests/win/FrameworkTest.rc)

# End to end: the program and the practice board as processes.
vellaro_wine_program(assistant_tests TEST PROGRAMS TIMEOUT 300 SOURCES tests/win/AssistantTest.cpp
  tests/win/CompositeCheck.cpp tests/win/ProcessProbe.cpp
  LIBS vellaro_practice psapi)
add_dependencies(assistant_tests VellaroProbe)

# The pass in-process, with a practice board in the test's own thread.
vellaro_wine_program(analysis_pass_tests TEST IN_PROCESS TIMEOUT 300 SOURCES tests/win/AnalysisPassTest.cpp)

# The assistant at 120, 144 and 192 DPI, each in a Wine prefix of its own:
# the dialogs' texts inside their controls, then the end-to-end checks of
# the composite and the clicks (label scale).
vellaro_wine_program(dpi_layout_tests SCRIPTED IN_PROCESS TIMEOUT 120 SOURCES tests/win/DisplayScaleLayoutTest.cpp)
add_test(NAME win.display_scale COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scripts/display-scale-test.sh
         ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
math(EXPR VELLARO_SCALE_TIMEOUT "600 * ${VELLARO_TIMEOUT_SCALE}")
set_tests_properties(win.display_scale PROPERTIES LABELS "wine;scale" TIMEOUT ${VELLARO_SCALE_TIMEOUT})
add_dependencies(dpi_layout_tests assistant_tests)

# Two monitors, the board on the one that is not the primary, left of it and
# above it (negative coordinates), on an X server of the run's own with two
# outputs: the monitors Wine presents, then the end-to-end checks of the
# capture, the overlay's place and follow, and the clicks (label monitors).
vellaro_wine_program(monitor_layout_tests SCRIPTED TIMEOUT 60 SOURCES tests/win/MonitorLayoutTest.cpp)
add_test(NAME win.monitor_layouts COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scripts/monitor-layout-test.sh
         ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
math(EXPR VELLARO_MONITORS_TIMEOUT "600 * ${VELLARO_TIMEOUT_SCALE}")
set_tests_properties(win.monitor_layouts PROPERTIES LABELS "wine;monitors" TIMEOUT ${VELLARO_MONITORS_TIMEOUT})
add_dependencies(monitor_layout_tests assistant_tests)

# The controls' look, read back from the screen.
vellaro_wine_program(controls_tests TEST IN_PROCESS TIMEOUT 120 SOURCES tests/win/ControlsTest.cpp)

# The probe that counts what another process holds (GDI objects, windows,
# heap bytes): a DLL loaded into it by a remote thread, and its test.
add_library(VellaroProbe SHARED tests/win/ProbeDll.cpp)
set_target_properties(VellaroProbe PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(VellaroProbe PRIVATE user32 gdi32)
# Its routines are found by name: in the 32-bit build a WINAPI (stdcall)
# export would otherwise be named VellaroProbe@4.
target_link_options(VellaroProbe PRIVATE -Wl,--kill-at)
# The bench's own guarantees (a stuck, crashed or ended test program leaves
# nothing running) are checked in the same program.
vellaro_wine_program(process_probe_tests TEST PROGRAMS TIMEOUT 120 SOURCES tests/win/ProcessProbeTest.cpp
  tests/win/ProcessProbe.cpp tests/win/BenchTest.cpp LIBS psapi)
add_dependencies(process_probe_tests VellaroProbe pointer_size)

# The seeded monkey: random player actions and game window changes against
# the real assistant, with invariants after every event (a short fixed-seed
# run here; ./run.sh monkey runs longer).
vellaro_wine_program(monkey PROGRAMS SOURCES tests/win/Monkey.cpp tests/win/MonkeyChecks.cpp
  tests/win/MonkeyEvents.cpp tests/win/MonkeyWorld.cpp tests/win/CompositeCheck.cpp tests/win/ProcessProbe.cpp
  LIBS vellaro_rules vellaro_diff psapi)
add_dependencies(monkey VellaroProbe)
add_test(NAME win.monkey COMMAND monkey --events 150 --seed 20261213)
math(EXPR VELLARO_MONKEY_TIMEOUT "300 * ${VELLARO_TIMEOUT_SCALE}")
set_tests_properties(win.monkey PROPERTIES LABELS "wine;monkey" TIMEOUT ${VELLARO_MONKEY_TIMEOUT})

# The emulated guest's self-test (scripts/guest-session.sh): the pointer
# size where a program runs, and a program that fails on purpose.
add_executable(pointer_size tests/win/PointerSize.cpp)
set_target_properties(pointer_size PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# The screen a session's programs see, checked when the session starts
# (scripts/wine-session.sh).
add_executable(screen_probe tests/win/ScreenProbe.cpp)
set_target_properties(screen_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The runner of every Windows test names a program that ended having
# printed nothing, with its status and Wine's error lines.
add_test(NAME win.silent_end COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scripts/wine-run-test.sh ${CMAKE_SOURCE_DIR}
         ${CMAKE_BINARY_DIR})
set_tests_properties(win.silent_end PROPERTIES LABELS wine TIMEOUT 120)
# A session on a fresh prefix runs on its own wineserver (label session: a
# fresh prefix takes a minute in the emulated guest, and the guest's session
# is made by its own script).
add_test(NAME win.fresh_session COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scripts/wine-session-test.sh
         ${CMAKE_SOURCE_DIR} ${VELLARO_WINE_ARCH})
set_tests_properties(win.fresh_session PROPERTIES LABELS "wine;session" TIMEOUT 180)

# The player's own file: the Release exe from the release zip, through the
# end-to-end tests (./run.sh package makes the zip first).
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  add_test(NAME win.player_exe COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scripts/release-e2e.sh ${CMAKE_SOURCE_DIR}
           ${CMAKE_BINARY_DIR})
  math(EXPR VELLARO_PLAYER_TIMEOUT "300 * ${VELLARO_TIMEOUT_SCALE}")
  set_tests_properties(win.player_exe PROPERTIES LABELS "wine;player" TIMEOUT ${VELLARO_PLAYER_TIMEOUT})
endif()

# The fault catalogue, end to end.
vellaro_wine_program(fault_tests TEST PROGRAMS TIMEOUT 300 SOURCES tests/win/FaultTest.cpp tests/win/CompositeCheck.cpp)

# A thousand passes (label soak; ./run.sh test runs it too).
vellaro_wine_program(soak_tests TEST IN_PROCESS TIMEOUT 900 LABELS soak SOURCES tests/win/SoakTest.cpp
  tests/win/ProcessProbe.cpp LIBS psapi)
add_dependencies(soak_tests VellaroProbe)

# The scripted demo round, and the headless demo as a test.
vellaro_wine_program(DemoRound PROGRAMS SOURCES tools/demo/DemoRound.cpp LIBS vellaro_diff)
add_test(NAME win.demo_headless
  COMMAND env -u DISPLAY bash ${CMAKE_SOURCE_DIR}/scripts/demo.sh ${CMAKE_BINARY_DIR} ${VELLARO_WINE_ARCH}
          ${CMAKE_BINARY_DIR}/demo-test-screenshots)
math(EXPR VELLARO_DEMO_TIMEOUT "300 * ${VELLARO_TIMEOUT_SCALE}")
set_tests_properties(win.demo_headless PROPERTIES LABELS wine TIMEOUT ${VELLARO_DEMO_TIMEOUT})

# Latency and idle cost (./run.sh measure) and where one pass spends its
# time: measurements, not tests.
vellaro_wine_program(vellaro_measure PROGRAMS SOURCES bench/win/Measure.cpp)
# The bare programs that stand for the platform: a window with a 100 ms
# timer, the pass's platform calls on F3, a dialog that finds and follows the
# game. Plain Win32, none of our code.
add_executable(IdleBaseline WIN32 bench/win/IdleBaseline.cpp)
add_executable(PassBaseline WIN32 bench/win/PassBaseline.cpp bench/win/BarePass.cpp bench/win/BarePass.rc)
target_link_libraries(PassBaseline PRIVATE gdi32 user32 msimg32)
add_executable(StartBaseline WIN32 bench/win/StartBaseline.cpp bench/win/StartBaseline.rc)
set_source_files_properties(bench/win/StartBaseline.rc PROPERTIES OBJECT_DEPENDS "${VELLARO_ICONS}")
target_link_libraries(StartBaseline PRIVATE shell32)
add_dependencies(StartBaseline vellaro_icons)
set_target_properties(IdleBaseline PassBaseline StartBaseline PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(vellaro_measure IdleBaseline PassBaseline StartBaseline)
vellaro_wine_program(pass_breakdown IN_PROCESS SOURCES bench/win/PassBreakdown.cpp bench/win/BarePass.cpp bench/win/BarePass.rc
  LIBS msimg32)
