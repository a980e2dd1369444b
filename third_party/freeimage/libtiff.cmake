# libtiff from Debian's `tiff` source package (with Debian's patches), built
# into FreeImage.dll for PluginTIFF and the TIFF metadata readers. Codecs as
# Debian's own build has them, except those whose libraries are not built
# here (JBIG, LERC, LZMA, ZSTD, WebP-in-TIFF): CCITT fax, LZW, PackBits,
# ThunderScan, NeXT, LogLuv, deflate and Pixar log (zlib), JPEG and old JPEG
# (the libjpeg-turbo built beside it). No tif_unix.c or tif_win32.c: FreeImage's
# TIFF plugin supplies the file, memory and message routines they would.
# Sets LIBTIFF_SOURCE_DIR and makes the object library freeimage_libtiff.
debian_source(tiff "${PROJECT_BINARY_DIR}/_deps/libtiff-src" "tiff_*.orig.tar.*" LIBTIFF_SOURCE_DIR APPLY_PATCHES)
set(tiff ${LIBTIFF_SOURCE_DIR}/libtiff)
set(tiff_config ${CMAKE_CURRENT_BINARY_DIR}/tiff)

file(STRINGS ${LIBTIFF_SOURCE_DIR}/VERSION PACKAGE_VERSION LIMIT_COUNT 1)
set(PACKAGE_NAME LibTIFF)
set(PACKAGE_TARNAME tiff)
set(PACKAGE_STRING "LibTIFF ${PACKAGE_VERSION}")
set(PACKAGE_BUGREPORT "tiff@lists.osgeo.org")
set(PACKAGE_URL "https://libtiff.gitlab.io/libtiff/")
set(SIZEOF_SIZE_T 4)
set(STRIP_SIZE_DEFAULT 8192)
set(TIFF_MAX_DIR_COUNT 1048576)
set(TIFF_INT8_T int8_t)
set(TIFF_INT16_T int16_t)
set(TIFF_INT32_T int32_t)
set(TIFF_INT64_T int64_t)
set(TIFF_UINT8_T uint8_t)
set(TIFF_UINT16_T uint16_t)
set(TIFF_UINT32_T uint32_t)
set(TIFF_UINT64_T uint64_t)
set(TIFF_SSIZE_T int32_t)
set(HOST_FILLORDER FILLORDER_LSB2MSB)
set(HOST_BIG_ENDIAN 0)
foreach(v HAVE_ASSERT_H HAVE_FCNTL_H HAVE_IO_H HAVE_SYS_TYPES_H HAVE_UNISTD_H HAVE_SETMODE HAVE_IEEEFP
          CCITT_SUPPORT JPEG_SUPPORT OJPEG_SUPPORT LOGLUV_SUPPORT LZW_SUPPORT NEXT_SUPPORT PACKBITS_SUPPORT
          PIXARLOG_SUPPORT THUNDER_SUPPORT ZIP_SUPPORT SUBIFD_SUPPORT DEFAULT_EXTRASAMPLE_AS_ALPHA
          CHECK_JPEG_YCBCR_SUBSAMPLING MDI_SUPPORT STRIPCHOP_DEFAULT)
  set(${v} 1)
endforeach()
configure_file(${tiff}/tif_config.h.cmake.in ${tiff_config}/tif_config.h)
configure_file(${tiff}/tiffconf.h.cmake.in ${tiff_config}/tiffconf.h)

set(tiff_sources aux close codec color compress dir dirinfo dirread dirwrite dumpmode error extension fax3
    fax3sm flush getimage hash_set jpeg luv lzw next ojpeg open packbits pixarlog predict print read strip
    swab thunder tile version warning write zip)
list(TRANSFORM tiff_sources PREPEND ${tiff}/tif_)
list(TRANSFORM tiff_sources APPEND .c)
add_library(freeimage_libtiff OBJECT ${tiff_sources})
target_include_directories(freeimage_libtiff PRIVATE ${tiff_config} ${tiff} ${CMAKE_CURRENT_BINARY_DIR}/jpeg
  ${LIBJPEG_SOURCE_DIR} ${MINGW_ZLIB_INCLUDE})
target_compile_options(freeimage_libtiff PRIVATE -w -O2 -g0)
