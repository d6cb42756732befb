# Cross toolchain: zig 0.11's C and C++ compiler (scripts/zig.sh fetches
# it), for vellaro-diff's programs where Debian has no compiler (macOS,
# Windows on ARM). zig brings the C library and libc++ of every target and
# builds them on first use, into VELLARO_ZIG_CACHE.
#   -DVELLARO_ZIG=/path/to/zig -DVELLARO_ZIG_TARGET=aarch64-macos.11.0
#   -DVELLARO_ZIG_CACHE=/path/to/cache
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELLARO_ZIG VELLARO_ZIG_TARGET VELLARO_ZIG_CACHE)
if(NOT VELLARO_ZIG OR NOT VELLARO_ZIG_TARGET OR NOT VELLARO_ZIG_CACHE)
  message(FATAL_ERROR "zig.cmake needs VELLARO_ZIG, VELLARO_ZIG_TARGET and VELLARO_ZIG_CACHE")
endif()

string(REGEX MATCH "^[^-]+" VELLARO_ZIG_CPU "${VELLARO_ZIG_TARGET}")
if(VELLARO_ZIG_TARGET MATCHES "-linux")
  set(CMAKE_SYSTEM_NAME Linux)
elseif(VELLARO_ZIG_TARGET MATCHES "-macos")
  set(CMAKE_SYSTEM_NAME Darwin)
elseif(VELLARO_ZIG_TARGET MATCHES "-windows-")
  set(CMAKE_SYSTEM_NAME Windows)
else()
  message(FATAL_ERROR "zig.cmake: no system known for ${VELLARO_ZIG_TARGET}")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${VELLARO_ZIG_CPU})

# CMake runs one program as the compiler: a small script per tool and
# target, which also keeps zig's caches in the build tree.
set(VELLARO_ZIG_TOOLS "${VELLARO_ZIG_CACHE}/tools/${VELLARO_ZIG_TARGET}")
foreach(tool cc c++ ar ranlib)
  set(script "${VELLARO_ZIG_TOOLS}/zig-${tool}")
  set(drop "")
  if(tool STREQUAL "cc" OR tool STREQUAL "c++")
    set(command "${tool} -target ${VELLARO_ZIG_TARGET}")
    # CMake asks the linker for its search paths with -Wl,-v, which zig's
    # Mach-O linker refuses: the wrapper leaves it out.
    set(drop "for a do shift; [ \"$a\" = -Wl,-v ] || set -- \"$@\" \"$a\"; done\n")
  else()
    set(command "${tool}")
  endif()
  file(WRITE "${script}" "#!/bin/sh\nexport ZIG_GLOBAL_CACHE_DIR='${VELLARO_ZIG_CACHE}/global' "
                         "ZIG_LOCAL_CACHE_DIR='${VELLARO_ZIG_CACHE}/local'\n"
                         "${drop}exec '${VELLARO_ZIG}' ${command} \"$@\"\n")
  file(CHMOD "${script}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
endforeach()
# zig's linkers write no map. The record of what went into a program is the
# link line zig runs (every archive and object file it is given, zig's own
# libc++, compiler runtime and C library among them):
#   zig-link-record RECORD LINK-COMMAND...
file(WRITE "${VELLARO_ZIG_TOOLS}/zig-link-record"
     "#!/bin/sh\nrecord=\"$1\"\nshift\n"
     "ZIG_VERBOSE_LINK=1 \"$@\" 2>\"$record.out\"\nstatus=$?\n"
     "grep -E '^(zig ld|lld-link|ld.lld) ' \"$record.out\" >\"$record\"\n"
     "grep -v -E '^(zig ld|lld-link|ld.lld|ar rcs) ' \"$record.out\" >&2\n"
     "rm -f \"$record.out\"\n"
     "if [ $status -eq 0 ] && [ ! -s \"$record\" ]; then\n"
     "  echo \"zig-link-record: zig printed no link line for $record\" >&2\n  exit 1\nfi\n"
     "exit $status\n")
file(CHMOD "${VELLARO_ZIG_TOOLS}/zig-link-record" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_C_COMPILER "${VELLARO_ZIG_TOOLS}/zig-cc")
set(CMAKE_CXX_COMPILER "${VELLARO_ZIG_TOOLS}/zig-c++")
set(CMAKE_AR "${VELLARO_ZIG_TOOLS}/zig-ar" CACHE FILEPATH "")
set(CMAKE_RANLIB "${VELLARO_ZIG_TOOLS}/zig-ranlib" CACHE FILEPATH "")
# CMake's checks compile without linking: a linked test program would make
# zig build the target's libc++ and C library a first time, in Debug, before
# the Release build builds them again.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_COMPILER_TARGET ${VELLARO_ZIG_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${VELLARO_ZIG_TARGET})
# Unlinked, the thread library checks would pass for a library that is not
# there. Threads are the C library's on macOS and Linux; on Windows, libc++
# runs on the system's own threads.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(CMAKE_USE_WIN32_THREADS_INIT 1)
  set(CMAKE_HAVE_LIBC_PTHREAD "" CACHE INTERNAL "")
  set(CMAKE_HAVE_PTHREADS_CREATE "" CACHE INTERNAL "")
  set(CMAKE_HAVE_PTHREAD_CREATE "" CACHE INTERNAL "")
else()
  set(CMAKE_HAVE_LIBC_PTHREAD 1 CACHE INTERNAL "")
endif()
# Nothing of the host's is searched.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH "${VELLARO_ZIG_CACHE}/no-sysroot")
