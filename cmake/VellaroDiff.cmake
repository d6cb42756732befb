# vellaro-diff: the library in three layers, each a folder, arrows pointing
# down only (scripts/check-layers.py checks them):
#   cli/      the command: options, the one way through every form, batch, report
#   api/      the C interface (vellaro_diff.h) the command and the Node package use
#   compare/  both rules, their settings, regions and the pictures they draw
#   io/       PNG, JPEG, WebP, TIFF and BMP into the one picture type; PNG and BMP back
# over the analysis core (analysis/), which does the game's rule bit for bit.

set(VELLARO_DIFF_LIBRARY_SOURCES
  vellaro-diff/io/BmpReader.cpp
  vellaro-diff/io/BmpWriter.cpp
  vellaro-diff/io/DecoderEnd.cpp
  vellaro-diff/io/FileView.cpp
  vellaro-diff/io/Deflate.cpp
  vellaro-diff/io/Picture.cpp
  vellaro-diff/io/PictureFile.cpp
  vellaro-diff/io/PictureRows.cpp
  vellaro-diff/io/PictureSize.cpp
  vellaro-diff/io/PngChunkReader.cpp
  vellaro-diff/io/PngFilters.cpp
  vellaro-diff/io/PngPixels.cpp
  vellaro-diff/io/PngReader.cpp
  vellaro-diff/io/PngStreamWriter.cpp
  vellaro-diff/io/PngWriter.cpp
  vellaro-diff/io/ReadAhead.cpp
  vellaro-diff/compare/Annotation.cpp
  vellaro-diff/compare/AntiAliasing.cpp
  vellaro-diff/compare/AssistantRule.cpp
  vellaro-diff/compare/ColorBands.cpp
  vellaro-diff/compare/ColorRegions.cpp
  vellaro-diff/compare/ColorRule.cpp
  vellaro-diff/compare/DiffBands.cpp
  vellaro-diff/compare/DiffLines.cpp
  vellaro-diff/compare/DiffPicture.cpp
  vellaro-diff/compare/JsonReport.cpp
  vellaro-diff/api/MemoryPlan.cpp
  vellaro-diff/api/VellaroDiff.cpp
)
set(VELLARO_DIFF_CLI_SOURCES
  vellaro-diff/cli/BatchForm.cpp
  vellaro-diff/cli/BatchOutput.cpp
  vellaro-diff/cli/CiReports.cpp
  vellaro-diff/cli/Command.cpp
  vellaro-diff/cli/HtmlReport.cpp
  vellaro-diff/cli/JsonValue.cpp
  vellaro-diff/cli/MergeCommand.cpp
  vellaro-diff/cli/Options.cpp
  vellaro-diff/cli/OutputFiles.cpp
  vellaro-diff/cli/ResultText.cpp
  vellaro-diff/cli/Run.cpp
  vellaro-diff/cli/SelfCheck.cpp
  vellaro-diff/cli/Server.cpp
  vellaro-diff/cli/SingleForm.cpp
)

add_library(vellaro_diff STATIC ${VELLARO_DIFF_LIBRARY_SOURCES})
target_link_libraries(vellaro_diff PUBLIC vellaro_core)
# The version, one line of vellaro-diff/version.txt (the packages read it too).
file(STRINGS ${CMAKE_SOURCE_DIR}/vellaro-diff/version.txt VELLARO_DIFF_VERSION LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/vellaro-diff/version.txt)
set_source_files_properties(vellaro-diff/api/VellaroDiff.cpp PROPERTIES
  COMPILE_DEFINITIONS VELLARO_DIFF_VERSION="${VELLARO_DIFF_VERSION}")
# Row filters and pixel loops run over every byte of a picture.
set_source_files_properties(vellaro-diff/io/PngFilters.cpp vellaro-diff/io/PngReader.cpp
  vellaro-diff/io/PngPixels.cpp vellaro-diff/io/PngRows.cpp vellaro-diff/compare/ColorRule.cpp
  vellaro-diff/compare/AntiAliasing.cpp vellaro-diff/compare/DiffPicture.cpp
  PROPERTIES COMPILE_OPTIONS -O3)

# WebAssembly (WASI) has no threads: every band and both pictures run on
# the one thread there.
if(VELLARO_WASM)
  target_compile_definitions(vellaro_diff PUBLIC VELLARO_NO_THREADS)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(vellaro_diff PUBLIC Threads::Threads)
endif()

# JPEG, WebP and TIFF, and PNG, JPEG and TIFF read a band at a time (zlib's
# inflate for PNG), wherever the comparer is built as a product: not in the
# assistant's Windows test trees, which compare its own BMP files.
if(WIN32 AND NOT VELLARO_DIFF_ONLY)
  set(VELLARO_IMAGE_LIBRARIES OFF)
else()
  set(VELLARO_IMAGE_LIBRARIES ON)
endif()
include(cmake/ImageLibraries.cmake)
if(VELLARO_IMAGE_LIBRARIES)
  target_sources(vellaro_diff PRIVATE vellaro-diff/io/JpegDecoder.cpp vellaro-diff/io/JpegReader.cpp
                                      vellaro-diff/io/JpegRows.cpp vellaro-diff/io/PngRows.cpp
                                      vellaro-diff/io/TiffFile.cpp vellaro-diff/io/TiffReader.cpp
                                      vellaro-diff/io/TiffRows.cpp vellaro-diff/io/WebpReader.cpp)
  target_link_libraries(vellaro_diff PUBLIC vellaro_image_libraries)
  target_compile_definitions(vellaro_diff PUBLIC VELLARO_IMAGE_LIBRARIES)
endif()

# The deflate library: libdeflate everywhere the comparer is packaged, so
# that every platform writes the same bytes. Built from Debian's source of
# it where Debian has no build for the target (fetched by
# cmake/ImageLibraries.cmake, or given as VELLARO_DEFLATE_SOURCE), else
# Debian's static archive. The assistant's Windows test trees have neither:
# their library reads and writes BMP only.
# VELLARO_DEFLATE=zlib builds on zlib instead, for measuring the two.
set(VELLARO_DEFLATE "libdeflate" CACHE STRING "libdeflate, zlib or none")
set(VELLARO_DEFLATE_SOURCE "" CACHE PATH "libdeflate's source, to build it for the target")
if(VELLARO_IMAGE_LIBRARIES AND CMAKE_CROSSCOMPILING AND NOT VELLARO_DEFLATE_SOURCE)
  vellaro_debian_source(VELLARO_DEFLATE_SOURCE libdeflate-dev)
endif()
if(VELLARO_DEFLATE STREQUAL "zlib")
  find_package(ZLIB REQUIRED)
  target_compile_definitions(vellaro_diff PRIVATE VELLARO_DEFLATE_ZLIB)
  target_link_libraries(vellaro_diff PUBLIC ZLIB::ZLIB)
elseif(VELLARO_DEFLATE STREQUAL "libdeflate" AND VELLARO_DEFLATE_SOURCE)
  set(VELLARO_DEFLATE_TREE ${VELLARO_DEFLATE_SOURCE})
  if(CMAKE_C_COMPILER_ID STREQUAL "Clang" AND CMAKE_C_COMPILER_VERSION VERSION_GREATER_EQUAL 16)
    # libdeflate 1.14 builds its fast paths (the BMI2 decompressor, the
    # CRC-32 and Adler-32 of PCLMUL, AVX2, ARM's CRC and PMULL) for a clang
    # that reports their builtins, and clang 16 reports them only where
    # they are the baseline: a copy of the source says clang has them, as
    # it does for the functions marked with their target.
    set(VELLARO_DEFLATE_TREE ${CMAKE_BINARY_DIR}/libdeflate)
    file(COPY ${VELLARO_DEFLATE_SOURCE}/ DESTINATION ${VELLARO_DEFLATE_TREE})
    foreach(arch x86)
      file(READ ${VELLARO_DEFLATE_SOURCE}/lib/${arch}/cpu_features.h features)
      string(REGEX REPLACE "__has_builtin\\(__builtin_[a-z0-9_]+\\)" "1" features "${features}")
      file(WRITE ${VELLARO_DEFLATE_TREE}/lib/${arch}/cpu_features.h "${features}")
    endforeach()
  endif()
  file(GLOB VELLARO_DEFLATE_C ${VELLARO_DEFLATE_TREE}/lib/*.c ${VELLARO_DEFLATE_TREE}/lib/x86/*.c
       ${VELLARO_DEFLATE_TREE}/lib/arm/*.c)
  add_library(vellaro_libdeflate STATIC ${VELLARO_DEFLATE_C})
  target_include_directories(vellaro_libdeflate SYSTEM PUBLIC ${VELLARO_DEFLATE_TREE})
  target_compile_options(vellaro_libdeflate PRIVATE -O2 -w -ffile-prefix-map=${VELLARO_DEFLATE_TREE}=libdeflate)
  target_compile_definitions(vellaro_diff PRIVATE VELLARO_DEFLATE_LIBDEFLATE)
  target_link_libraries(vellaro_diff PUBLIC vellaro_libdeflate)
elseif(VELLARO_DEFLATE STREQUAL "libdeflate" AND NOT WIN32)
  find_path(VELLARO_DEFLATE_INCLUDE libdeflate.h REQUIRED)
  # From its static archive where Debian has it: the tool is then one file
  # that starts in half the time.
  find_library(VELLARO_DEFLATE_ARCHIVE NAMES libdeflate.a)
  find_library(VELLARO_DEFLATE_LIBRARY NAMES deflate REQUIRED)
  target_include_directories(vellaro_diff SYSTEM PRIVATE ${VELLARO_DEFLATE_INCLUDE})
  target_compile_definitions(vellaro_diff PRIVATE VELLARO_DEFLATE_LIBDEFLATE)
  if(VELLARO_DEFLATE_ARCHIVE)
    target_link_libraries(vellaro_diff PUBLIC ${VELLARO_DEFLATE_ARCHIVE})
  else()
    target_link_libraries(vellaro_diff PUBLIC ${VELLARO_DEFLATE_LIBRARY})
  endif()
endif()

if(WIN32)
  # The C99 printf of mingw-w64, not the system's: numbers are written the
  # same as on every other platform.
  target_compile_definitions(vellaro_diff PUBLIC __USE_MINGW_ANSI_STDIO=1)
endif()

if(VELLARO_WASM)
  # The library as a WebAssembly module without a main: the C interface and
  # the allocator are its exports.
  add_executable(vellaro-diff-wasm vellaro-diff/api/WasmModule.c)
  target_link_libraries(vellaro-diff-wasm PRIVATE vellaro_diff)
  set_target_properties(vellaro-diff-wasm PROPERTIES OUTPUT_NAME vellaro_diff SUFFIX ".wasm"
                                                     RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} LINKER_LANGUAGE CXX)
  set(VELLARO_WASM_EXPORTS vd_default_options vd_compare_memory vd_compare_files vd_free_result vd_version
      vd_reads_png vd_options_new vd_options_free vd_options_set vd_options_set_ignore vd_options_set_mask
      vd_result_status vd_result_trouble_input vd_result_trouble_kind vd_trouble_name vd_result_problem
      vd_result_json vd_result_json_size
      vd_result_picture vd_result_picture_size vd_compare_rgba_pair vd_result_diff_width vd_result_diff_height
      vd_ended_problem vd_ended_input malloc free)
  list(TRANSFORM VELLARO_WASM_EXPORTS PREPEND "-Wl,--export=")
  # A library module: its memory grows as pictures need (the host reads the
  # memory afresh after every call).
  # The link map: what went into the module, for the notices it ships with
  # (scripts/notices.py).
  target_link_options(vellaro-diff-wasm PRIVATE -mexec-model=reactor ${VELLARO_WASM_EXPORTS}
                      -Wl,--Map=${CMAKE_BINARY_DIR}/vellaro_diff.wasm.map)
endif()

# The command, everywhere but WebAssembly (no threads or file system there:
# the Node package calls the library itself).
if(NOT VELLARO_WASM)
  add_library(vellaro_diff_cli STATIC ${VELLARO_DIFF_CLI_SOURCES})
  target_link_libraries(vellaro_diff_cli PUBLIC vellaro_diff)
  add_executable(vellaro-diff vellaro-diff/cli/Main.cpp)
  target_link_libraries(vellaro-diff PRIVATE vellaro_diff_cli)
  set_target_properties(vellaro-diff PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  if(NOT VELLARO_SANITIZE AND NOT VELLARO_FUZZ AND NOT APPLE)
    # A whole process is most of what a small pair costs: no loader work,
    # and one file that runs on any Linux (glibc or musl) or Windows as it is.
    # (macOS has no static programs: the system's libSystem is the one library.)
    target_link_options(vellaro-diff PRIVATE -static)
  endif()
  # What went in, for the notices the program ships with (scripts/notices.py).
  if(VELLARO_ZIG)
    set_target_properties(vellaro-diff PROPERTIES CXX_LINKER_LAUNCHER
                                                  "${VELLARO_ZIG_TOOLS}/zig-link-record;${CMAKE_BINARY_DIR}/vellaro-diff.map")
    if(WIN32)
      # zig's COFF linker stamps the time of the link: the same sources must give the same bytes.
      find_package(Python3 REQUIRED COMPONENTS Interpreter)
      add_custom_command(TARGET vellaro-diff POST_BUILD
                         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/pe-timestamp.py $<TARGET_FILE:vellaro-diff>)
    endif()
  else()
    target_link_options(vellaro-diff PRIVATE -Wl,-Map=${CMAKE_BINARY_DIR}/vellaro-diff.map)
  endif()
endif()

# The C interface's own tests, in C.
add_executable(vellaro_diff_c_tests tests/c/VellaroDiffCTest.c)
target_link_libraries(vellaro_diff_c_tests PRIVATE vellaro_diff)
# A C program over a C++ library: linked by the C++ driver for its runtime.
set_target_properties(vellaro_diff_c_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                                                      LINKER_LANGUAGE CXX)
if(NOT VELLARO_SANITIZE AND NOT VELLARO_FUZZ AND NOT VELLARO_WASM)
  target_link_options(vellaro_diff_c_tests PRIVATE -static)
endif()
add_test(NAME diff.c_api COMMAND vellaro_diff_c_tests)
set_tests_properties(diff.c_api PROPERTIES LABELS "native;diff")

# The same cases on every platform: its output is held against the native one.
add_executable(diff_cases tests/c/DiffCases.c)
target_link_libraries(diff_cases PRIVATE vellaro_diff)
set_target_properties(diff_cases PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} LINKER_LANGUAGE CXX)
if(NOT VELLARO_SANITIZE AND NOT VELLARO_FUZZ AND NOT VELLARO_WASM)
  target_link_options(diff_cases PRIVATE -static)
endif()

# One comparison through the library as a whole process, natively and in
# WebAssembly, for the bench to time the two alike.
add_executable(compare_pair bench/peers/ComparePair.c)
target_link_libraries(compare_pair PRIVATE vellaro_diff)
set_target_properties(compare_pair PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} LINKER_LANGUAGE CXX)
