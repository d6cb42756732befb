# The libraries the comparer reads JPEG, WebP and TIFF with, and zlib under
# libtiff's Deflate: `vellaro_image_libraries`, one target over them.
#
# Natively, Debian's static archives of libjpeg-turbo, libwebp and zlib.
# libtiff is built from Debian's source everywhere, with only the codecs a
# screenshot uses (none, LZW, Deflate, PackBits): Debian's build carries
# JBIG (GPL), JPEG, WebP, LZMA, ZSTD and LERC, and their libraries with it.
# For other targets, and for the fuzzers (which want every decoder's code
# instrumented), every library is built from Debian's source of the version
# installed here (scripts/debian-source.sh), so that every platform decodes
# alike. Sources are fetched once into VELLARO_DEPS_DIR.

set(VELLARO_DEPS_DIR "${CMAKE_SOURCE_DIR}/build/deps" CACHE PATH "Where Debian's sources of the libraries are unpacked")

# vellaro_debian_source(VAR PACKAGE): the unpacked source of PACKAGE's
# Debian source package, fetched on first use.
function(vellaro_debian_source var package)
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/debian-source.sh ${package} ${VELLARO_DEPS_DIR}
                  OUTPUT_VARIABLE tree OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT IS_DIRECTORY "${tree}")
    message(FATAL_ERROR "The source of ${package} could not be fetched (scripts/debian-source.sh)")
  endif()
  set(${var} ${tree} PARENT_SCOPE)
endfunction()

# vellaro_third_party(TARGET TREE NAME SOURCES...): a static library built
# from a fetched tree, quietly (its warnings are its own), with file names
# in its debug information that do not name this machine's folders.
function(vellaro_third_party target tree name)
  add_library(${target} STATIC ${ARGN})
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:C>:-O2;-w;-ffile-prefix-map=${tree}=${name}>")
  set_target_properties(${target} PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE OFF)
endfunction()

if(CMAKE_CROSSCOMPILING OR VELLARO_FUZZ)
  set(VELLARO_IMAGE_FROM_SOURCE ON)
else()
  set(VELLARO_IMAGE_FROM_SOURCE OFF)
endif()
math(EXPR VELLARO_POINTER_BYTES "${CMAKE_SIZEOF_VOID_P}")

add_library(vellaro_image_libraries INTERFACE)
if(NOT VELLARO_IMAGE_LIBRARIES)
  return()
endif()

# zlib
if(VELLARO_IMAGE_FROM_SOURCE)
  vellaro_debian_source(zlib_tree zlib1g-dev)
  vellaro_third_party(vellaro_zlib ${zlib_tree} zlib
    ${zlib_tree}/adler32.c ${zlib_tree}/compress.c ${zlib_tree}/crc32.c ${zlib_tree}/deflate.c
    ${zlib_tree}/infback.c ${zlib_tree}/inffast.c ${zlib_tree}/inflate.c ${zlib_tree}/inftrees.c
    ${zlib_tree}/trees.c ${zlib_tree}/uncompr.c ${zlib_tree}/zutil.c)
  target_include_directories(vellaro_zlib SYSTEM PUBLIC ${zlib_tree})
  set(VELLARO_ZLIB vellaro_zlib)
else()
  find_library(VELLARO_ZLIB_ARCHIVE NAMES libz.a REQUIRED)
  set(VELLARO_ZLIB ${VELLARO_ZLIB_ARCHIVE})
endif()

# libjpeg-turbo, its libjpeg interface (version 6.2, as Debian's libjpeg62-turbo).
if(VELLARO_IMAGE_FROM_SOURCE)
  vellaro_debian_source(jpeg_tree libjpeg62-turbo-dev)
  set(jpeg_config ${CMAKE_BINARY_DIR}/libjpeg-turbo)
  set(JPEG_LIB_VERSION 62)
  set(VERSION 2.1.5)
  set(LIBJPEG_TURBO_VERSION_NUMBER 2001005)
  set(D_ARITH_CODING_SUPPORTED 1)
  set(MEM_SRCDST_SUPPORTED 1)
  set(BITS_IN_JSAMPLE 8)
  set(BUILD "debian")
  set(INLINE "__inline__ __attribute__((always_inline))")
  # Its SIMD code, as Debian's packages have it, decoding to the C paths'
  # bytes: on 64-bit ARM Neon in C intrinsics (zig's clang 16 takes them);
  # on x86-64 Windows and Linux assembly for nasm (SSE2 and AVX2, chosen at
  # run time). Not for Intel Macs: zig 0.11's Mach-O linker refuses the
  # absolute symbols nasm writes there. The fuzzers keep the C paths, which
  # they instrument.
  set(jpeg_simd "")
  if(NOT VELLARO_FUZZ AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(jpeg_simd neon)
  elseif(NOT VELLARO_FUZZ AND CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    if(WIN32)
      set(jpeg_simd x86_64)
      set(jpeg_nasm_format win64 -DWIN64)
    elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
      set(jpeg_simd x86_64)
      set(jpeg_nasm_format elf64 -DELF)
    endif()
  endif()
  if(jpeg_simd)
    # WITH_SIMD gives the tables the SIMD code takes (16-bit multipliers for
    # its inverse DCTs, which it refuses otherwise) and its buffers' alignment.
    set(WITH_SIMD 1)
    set(THREAD_LOCAL "__thread")  # the SIMD code's first-use setup, once a thread
  else()
    set(WITH_SIMD "")
    set(THREAD_LOCAL "")  # one decompressor a thread: no state shared between threads
  endif()
  set(SIZE_T ${VELLARO_POINTER_BYTES})
  set(COPYRIGHT_YEAR 2022)
  # unsigned long is as wide as size_t everywhere but 64-bit Windows.
  if(NOT (WIN32 AND VELLARO_POINTER_BYTES EQUAL 8))
    set(HAVE_BUILTIN_CTZL 1)
  endif()
  configure_file(${jpeg_tree}/jconfig.h.in ${jpeg_config}/jconfig.h)
  configure_file(${jpeg_tree}/jconfigint.h.in ${jpeg_config}/jconfigint.h)
  configure_file(${jpeg_tree}/jversion.h.in ${jpeg_config}/jversion.h)
  set(jpeg_sources jaricom.c jcomapi.c jdapimin.c jdapistd.c jdarith.c jdatasrc.c jdcoefct.c jdcolor.c
      jddctmgr.c jdhuff.c jdicc.c jdinput.c jdmainct.c jdmarker.c jdmaster.c jdmerge.c jdphuff.c jdpostct.c
      jdsample.c jdtrans.c jerror.c jidctflt.c jidctfst.c jidctint.c jidctred.c jquant1.c jquant2.c jutils.c
      jmemmgr.c jmemnobs.c jsimd_none.c)
  if(jpeg_simd STREQUAL "neon")
    set(HAVE_VLD1_S16_X3 1)
    set(HAVE_VLD1_U16_X2 1)
    set(HAVE_VLD1Q_U8_X4 1)
    configure_file(${jpeg_tree}/simd/arm/neon-compat.h.in ${jpeg_config}/neon-compat.h @ONLY)
    list(REMOVE_ITEM jpeg_sources jsimd_none.c)
    list(APPEND jpeg_sources simd/arm/jcgray-neon.c simd/arm/jcphuff-neon.c simd/arm/jcsample-neon.c
         simd/arm/jdmerge-neon.c simd/arm/jdsample-neon.c simd/arm/jfdctfst-neon.c simd/arm/jidctred-neon.c
         simd/arm/jquanti-neon.c simd/arm/jccolor-neon.c simd/arm/jidctint-neon.c simd/arm/jidctfst-neon.c
         simd/arm/aarch64/jchuff-neon.c simd/arm/jdcolor-neon.c simd/arm/jfdctint-neon.c
         simd/arm/aarch64/jsimd.c)
  elseif(jpeg_simd STREQUAL "x86_64")
    list(GET jpeg_nasm_format 0 CMAKE_ASM_NASM_OBJECT_FORMAT)
    enable_language(ASM_NASM)
    list(REMOVE_ITEM jpeg_sources jsimd_none.c)
    set(jpeg_asm jsimdcpu jfdctflt-sse jccolor-sse2 jcgray-sse2 jchuff-sse2 jcphuff-sse2 jcsample-sse2
        jdcolor-sse2 jdmerge-sse2 jdsample-sse2 jfdctfst-sse2 jfdctint-sse2 jidctflt-sse2 jidctfst-sse2
        jidctint-sse2 jidctred-sse2 jquantf-sse2 jquanti-sse2 jccolor-avx2 jcgray-avx2 jcsample-avx2
        jdcolor-avx2 jdmerge-avx2 jdsample-avx2 jfdctint-avx2 jidctint-avx2 jquanti-avx2)
    list(TRANSFORM jpeg_asm PREPEND simd/x86_64/)
    list(TRANSFORM jpeg_asm APPEND .asm)
    list(APPEND jpeg_sources ${jpeg_asm} simd/x86_64/jsimd.c)
  endif()
  list(TRANSFORM jpeg_sources PREPEND ${jpeg_tree}/)
  vellaro_third_party(vellaro_jpeg ${jpeg_tree} libjpeg-turbo ${jpeg_sources})
  target_include_directories(vellaro_jpeg SYSTEM PUBLIC ${jpeg_config} ${jpeg_tree})
  # The environment (JPEGMEM, JSIMD_FORCE*) does not change how a file is read.
  target_compile_definitions(vellaro_jpeg PRIVATE NO_GETENV NO_PUTENV)
  if(jpeg_simd STREQUAL "neon")
    target_compile_definitions(vellaro_jpeg PRIVATE NEON_INTRINSICS)
  elseif(jpeg_simd STREQUAL "x86_64")
    # Objects with no time in them, so that the same sources give the same bytes.
    list(GET jpeg_nasm_format 1 jpeg_nasm_system)
    set(jpeg_nasm_options --reproducible ${jpeg_nasm_system} -D__x86_64__ -I${jpeg_tree}/simd/nasm/
        -I${jpeg_tree}/simd/x86_64/)
    target_compile_options(vellaro_jpeg PRIVATE "$<$<COMPILE_LANGUAGE:ASM_NASM>:${jpeg_nasm_options}>")
  endif()
  target_link_libraries(vellaro_image_libraries INTERFACE vellaro_jpeg)
else()
  find_path(VELLARO_JPEG_INCLUDE jpeglib.h REQUIRED)
  find_library(VELLARO_JPEG_ARCHIVE NAMES libjpeg.a REQUIRED)
  target_include_directories(vellaro_image_libraries SYSTEM INTERFACE ${VELLARO_JPEG_INCLUDE})
  target_link_libraries(vellaro_image_libraries INTERFACE ${VELLARO_JPEG_ARCHIVE})
endif()

# libwebp's decoder.
if(VELLARO_IMAGE_FROM_SOURCE)
  vellaro_debian_source(webp_tree libwebp-dev)
  file(GLOB webp_sources ${webp_tree}/src/dec/*.c ${webp_tree}/src/dsp/*.c ${webp_tree}/src/utils/*.c)
  # The encoder's halves of the shared folders.
  list(FILTER webp_sources EXCLUDE REGEX "/(cost|enc|lossless_enc|ssim)(_[a-z0-9_]+)?\\.c$")
  list(FILTER webp_sources EXCLUDE REGEX "/(bit_writer|huffman_encode|quant_levels)_utils\\.c$")
  vellaro_third_party(vellaro_webp ${webp_tree} libwebp ${webp_sources})
  target_include_directories(vellaro_webp SYSTEM PUBLIC ${webp_tree}/src ${webp_tree})
  target_link_libraries(vellaro_image_libraries INTERFACE vellaro_webp)
else()
  find_path(VELLARO_WEBP_INCLUDE webp/decode.h REQUIRED)
  find_library(VELLARO_WEBP_ARCHIVE NAMES libwebp.a REQUIRED)
  target_include_directories(vellaro_image_libraries SYSTEM INTERFACE ${VELLARO_WEBP_INCLUDE})
  target_link_libraries(vellaro_image_libraries INTERFACE ${VELLARO_WEBP_ARCHIVE})
endif()

# libtiff, always from source, with the four codecs above and nothing that
# writes or reads beyond them.
vellaro_debian_source(tiff_tree libtiff6)
set(tiff_config ${CMAKE_BINARY_DIR}/libtiff)
foreach(bits 8 16 32 64)
  set(TIFF_INT${bits}_T int${bits}_t)
  set(TIFF_UINT${bits}_T uint${bits}_t)
endforeach()
if(VELLARO_POINTER_BYTES EQUAL 8)
  set(TIFF_SSIZE_T int64_t)
else()
  set(TIFF_SSIZE_T int32_t)
endif()
set(SIZEOF_SIZE_T ${VELLARO_POINTER_BYTES})
set(HOST_FILLORDER FILLORDER_LSB2MSB)
set(HOST_BIG_ENDIAN 0)
set(HAVE_IEEEFP 1)
set(LZW_SUPPORT 1)
set(PACKBITS_SUPPORT 1)
set(ZIP_SUPPORT 1)
set(STRIPCHOP_DEFAULT 1)
set(SUBIFD_SUPPORT 1)
set(DEFAULT_EXTRASAMPLE_AS_ALPHA 1)
set(CHECK_JPEG_YCBCR_SUBSAMPLING 1)
set(MDI_SUPPORT 1)
set(CHUNKY_STRIP_READ_SUPPORT 1)
set(HAVE_ASSERT_H 1)
set(HAVE_FCNTL_H 1)
set(HAVE_SYS_TYPES_H 1)
set(HAVE_UNISTD_H 1)
set(STRIP_SIZE_DEFAULT 8192)
set(TIFF_MAX_DIR_COUNT 1048576)
set(PACKAGE_NAME LibTIFF)
set(PACKAGE_VERSION 4.5.0)
configure_file(${tiff_tree}/libtiff/tiffconf.h.cmake.in ${tiff_config}/tiffconf.h)
configure_file(${tiff_tree}/libtiff/tif_config.h.cmake.in ${tiff_config}/tif_config.h)
set(tiff_sources tif_aux.c tif_close.c tif_codec.c tif_color.c tif_compress.c tif_dir.c tif_dirinfo.c
    tif_dirread.c tif_dirwrite.c tif_dumpmode.c tif_error.c tif_extension.c tif_flush.c tif_getimage.c
    tif_hash_set.c tif_lzw.c tif_open.c tif_packbits.c tif_predict.c tif_print.c tif_read.c tif_strip.c
    tif_swab.c tif_tile.c tif_unix.c tif_version.c tif_warning.c tif_write.c tif_zip.c)
list(TRANSFORM tiff_sources PREPEND ${tiff_tree}/libtiff/)
vellaro_third_party(vellaro_tiff ${tiff_tree} libtiff ${tiff_sources})
target_include_directories(vellaro_tiff SYSTEM PUBLIC ${tiff_config} ${tiff_tree}/libtiff)
if(VELLARO_SANITIZE)
  # On x86-64 libtiff's LZW decoder reads its input 8 bytes at a time
  # wherever they lie, on purpose (the processor takes such loads); the
  # sanitizer's other checks stay on for it.
  target_compile_options(vellaro_tiff PRIVATE -fno-sanitize=alignment)
endif()
if(VELLARO_IMAGE_FROM_SOURCE)
  target_link_libraries(vellaro_tiff PUBLIC vellaro_zlib)
else()
  target_link_libraries(vellaro_tiff PUBLIC ${VELLARO_ZLIB})
  # Debian's zlib.h, beside the other headers.
endif()
target_link_libraries(vellaro_image_libraries INTERFACE vellaro_tiff)
