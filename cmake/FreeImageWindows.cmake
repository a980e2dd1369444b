# FreeImage for the Windows cross build.
#
# Include only when cross-compiling for Windows. Provides:
#   FreeImage::FreeImage  IMPORTED SHARED target: FreeImage's header and an
#                         import library of FreeImage.dll, made by dlltool from
#                         third_party/freeimage/FreeImage.def (the functions this project calls)
#   FREEIMAGE_WIN_SOURCE_DIR  Debian's FreeImage source tree, where the header
#                         comes from; third_party/freeimage builds FreeImage.dll
#                         from it (target freeimage_dll), which ships beside
#                         the libraries and which the wine lane runs against
#   FREEIMAGE_WIN_DLL     where that DLL is put (beside the executables)
include_guard(GLOBAL)
include(DebianSource)

set(FREEIMAGE_WIN_SOURCE_CACHE "${PROJECT_BINARY_DIR}/_deps/freeimage-src"
    CACHE PATH "Folder holding freeimage_*.orig.tar.xz and its extracted tree")
debian_source(freeimage "${FREEIMAGE_WIN_SOURCE_CACHE}" "freeimage_*.orig.tar.*" FREEIMAGE_WIN_SOURCE_DIR
              APPLY_PATCHES)
if(NOT EXISTS "${FREEIMAGE_WIN_SOURCE_DIR}/Source/FreeImage.h")
  message(FATAL_ERROR "FreeImage source: no Source/FreeImage.h in ${FREEIMAGE_WIN_SOURCE_DIR}")
endif()

# Only the public header goes on the include path, not the source tree.
set(_fi_include "${PROJECT_BINARY_DIR}/_deps/freeimage-include")
file(MAKE_DIRECTORY "${_fi_include}")
configure_file("${FREEIMAGE_WIN_SOURCE_DIR}/Source/FreeImage.h" "${_fi_include}/FreeImage.h" COPYONLY)

if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(FREEIMAGE_WIN_DLL "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/FreeImage.dll")
else()
  set(FREEIMAGE_WIN_DLL "${PROJECT_BINARY_DIR}/bin/FreeImage.dll")
endif()
set(_fi_implib "${PROJECT_BINARY_DIR}/_deps/freeimage-build/libFreeImage.dll.a")
set(_fi_def "${PROJECT_SOURCE_DIR}/third_party/freeimage/FreeImage.def")
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/_deps/freeimage-build")
if(NOT ORVANE_DLLTOOL)
  find_program(ORVANE_DLLTOOL NAMES ${MINGW_TRIPLET}-dlltool dlltool REQUIRED)
endif()
# Run in the output folder with a bare file name: dlltool names its symbols
# after the path it is given, which would reach the DLLs' debug files.
add_custom_command(OUTPUT "${_fi_implib}"
  COMMAND "${ORVANE_DLLTOOL}" -d "${_fi_def}" -D FreeImage.dll -l libFreeImage.dll.a
  WORKING_DIRECTORY "${PROJECT_BINARY_DIR}/_deps/freeimage-build"
  DEPENDS "${_fi_def}"
  COMMENT "FreeImage import library"
  VERBATIM)
add_custom_target(freeimage_win_implib DEPENDS "${_fi_implib}")

add_library(FreeImage::FreeImage SHARED IMPORTED GLOBAL)
set_target_properties(FreeImage::FreeImage PROPERTIES
  IMPORTED_LOCATION "${FREEIMAGE_WIN_DLL}"
  IMPORTED_IMPLIB "${_fi_implib}"
  INTERFACE_INCLUDE_DIRECTORIES "${_fi_include}")
add_dependencies(FreeImage::FreeImage freeimage_win_implib)
add_subdirectory(${PROJECT_SOURCE_DIR}/third_party/freeimage ${PROJECT_BINARY_DIR}/_deps/freeimage-build/dll)
# Whatever links FreeImage also needs the DLL to run.
add_dependencies(FreeImage::FreeImage freeimage_dll)
