# GLFW for the Windows cross build (the demo's window and GL context), built
# from Debian's glfw3 source package with GLFW's own mingw-w64 toolchain file.
#
# Include only when cross-compiling for Windows. Provides:
#   glfw               IMPORTED STATIC target (libglfw3.a, GLFW's include/),
#                      the name GLFW's own CMake package gives it
#   GLFW_WIN_SOURCE_DIR  the extracted source tree (its LICENSE.md ships in
#                      the notices)
#
# The source tarball is looked for in GLFW_WIN_SOURCE_CACHE, else fetched with
# `apt-get source --download-only glfw3` as for GLEW.
include_guard(GLOBAL)
include(DebianSource)
include(ExternalProject)

set(GLFW_WIN_SOURCE_CACHE "${PROJECT_BINARY_DIR}/_deps/glfw-src"
    CACHE PATH "Folder holding glfw3_*.orig.tar.gz and its extracted tree")
debian_source(glfw3 "${GLFW_WIN_SOURCE_CACHE}" "glfw3_*.orig.tar.*" GLFW_WIN_SOURCE_DIR APPLY_PATCHES)
if(NOT EXISTS "${GLFW_WIN_SOURCE_DIR}/CMake/i686-w64-mingw32.cmake")
  message(FATAL_ERROR "GLFW source: no CMake/i686-w64-mingw32.cmake in ${GLFW_WIN_SOURCE_DIR}")
endif()

set(_glfw_prefix "${PROJECT_BINARY_DIR}/_deps/glfw-install")
set(_glfw_lib "${_glfw_prefix}/lib/libglfw3.a")
# A separate CMake run, so that none of the project's flags reach GLFW; -O2
# without debug information, as the other third-party code in the package.
ExternalProject_Add(glfw_win
  SOURCE_DIR "${GLFW_WIN_SOURCE_DIR}"
  BINARY_DIR "${PROJECT_BINARY_DIR}/_deps/glfw-build"
  INSTALL_DIR "${_glfw_prefix}"
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${GLFW_WIN_SOURCE_DIR}/CMake/i686-w64-mingw32.cmake
             -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR> -DCMAKE_INSTALL_LIBDIR=lib
             -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG"
             -DBUILD_SHARED_LIBS=OFF -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF
  BUILD_BYPRODUCTS "${_glfw_lib}"
  UPDATE_COMMAND ""
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

file(MAKE_DIRECTORY "${_glfw_prefix}/include")
add_library(glfw STATIC IMPORTED GLOBAL)
set_target_properties(glfw PROPERTIES
  IMPORTED_LOCATION "${_glfw_lib}"
  INTERFACE_INCLUDE_DIRECTORIES "${_glfw_prefix}/include"
  INTERFACE_LINK_LIBRARIES "opengl32;gdi32")
add_dependencies(glfw glfw_win)
