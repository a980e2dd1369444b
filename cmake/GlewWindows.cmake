# glew32.dll for the Windows cross build, built from Debian's GLEW source.
#
# Include only when cross-compiling for Windows. Provides:
#   glew_win        custom target that builds glew32.dll and libglew32.dll.a
#   GLEW::glew_win  IMPORTED SHARED target to link against; consumers get
#                   GLEW's include/ and no GLEW_BUILD, so they see dllimport
#                   declarations and every module shares glew32.dll's
#                   __glew* entry-point variables
#   GLEW_WIN_DLL    full path of glew32.dll, put in CMAKE_RUNTIME_OUTPUT_DIRECTORY
#                   (set it before including) or else <build>/bin, so that
#                   executables there find it
#
# The source tarball is looked for in GLEW_WIN_SOURCE_CACHE; when none is
# there, `apt-get source --download-only glew` fetches it (no root needed,
# but a deb-src entry must be configured: scripts/setup adds one).

include_guard(GLOBAL)
include(DebianSource)

set(GLEW_WIN_SOURCE_CACHE "${PROJECT_BINARY_DIR}/_deps/glew-src"
    CACHE PATH "Folder holding glew_*.orig.tar.xz and its extracted tree")
debian_source(glew "${GLEW_WIN_SOURCE_CACHE}" "glew_*.orig.tar.*" GLEW_WIN_SOURCE_DIR)
if(NOT EXISTS "${GLEW_WIN_SOURCE_DIR}/src/glew.c")
  message(FATAL_ERROR "GLEW source: no src/glew.c in ${GLEW_WIN_SOURCE_DIR}")
endif()
get_filename_component(GLEW_WIN_VERSION "${GLEW_WIN_SOURCE_DIR}" NAME)

if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(_glew_bin_dir "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
else()
  set(_glew_bin_dir "${PROJECT_BINARY_DIR}/bin")
endif()
set(_glew_lib_dir "${PROJECT_BINARY_DIR}/_deps/glew-build")
file(MAKE_DIRECTORY "${_glew_bin_dir}" "${_glew_lib_dir}")
set(GLEW_WIN_DLL "${_glew_bin_dir}/glew32.dll")
set(_glew_implib "${_glew_lib_dir}/libglew32.dll.a")

# Built by a plain compiler call rather than add_library so that none of the
# project's warning or sanitizer options reach GLEW's generated code. GLEW
# brings its own DllMainCRTStartup, hence -nostdlib; msvcrt supplies strlen.
add_custom_command(
  OUTPUT "${GLEW_WIN_DLL}" "${_glew_implib}"
  COMMAND "${CMAKE_C_COMPILER}" -O2 -DGLEW_BUILD -DWIN32_LEAN_AND_MEAN
          "-I${GLEW_WIN_SOURCE_DIR}/include"
          -fno-builtin -fno-stack-protector -shared -nostdlib
          -o glew32.dll "${GLEW_WIN_SOURCE_DIR}/src/glew.c"
          "-Wl,--out-implib,${_glew_implib}" -Wl,--no-insert-timestamp
          -lopengl32 -lgdi32 -luser32 -lkernel32 -lmsvcrt
  DEPENDS "${GLEW_WIN_SOURCE_DIR}/src/glew.c"
  # ld picks a DLL's base address from a hash of the output name as given:
  # a bare name gives every build tree the same glew32.dll.
  WORKING_DIRECTORY "${_glew_bin_dir}"
  COMMENT "Building glew32.dll from ${GLEW_WIN_VERSION}"
  VERBATIM)
add_custom_target(glew_win DEPENDS "${GLEW_WIN_DLL}" "${_glew_implib}")

add_library(GLEW::glew_win SHARED IMPORTED GLOBAL)
set_target_properties(GLEW::glew_win PROPERTIES
  IMPORTED_LOCATION "${GLEW_WIN_DLL}"
  IMPORTED_IMPLIB "${_glew_implib}"
  INTERFACE_INCLUDE_DIRECTORIES "${GLEW_WIN_SOURCE_DIR}/include"
  INTERFACE_LINK_LIBRARIES opengl32)
# Followed transitively: whatever links GLEW::glew_win waits for the DLL.
add_dependencies(GLEW::glew_win glew_win)
