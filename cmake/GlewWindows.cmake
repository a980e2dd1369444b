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

set(GLEW_WIN_SOURCE_CACHE "${CMAKE_BINARY_DIR}/_deps/glew-src"
    CACHE PATH "Folder holding glew_*.orig.tar.xz and its extracted tree")

function(_glew_win_find_tarball out)
  file(GLOB found "${GLEW_WIN_SOURCE_CACHE}/glew_*.orig.tar.xz")
  list(SORT found)
  list(POP_BACK found last)
  set(${out} "${last}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY "${GLEW_WIN_SOURCE_CACHE}")
_glew_win_find_tarball(_glew_tarball)
if(NOT _glew_tarball)
  find_program(APT_GET_EXECUTABLE apt-get)
  if(NOT APT_GET_EXECUTABLE)
    message(FATAL_ERROR "GLEW source: no tarball in ${GLEW_WIN_SOURCE_CACHE} and no apt-get to fetch one")
  endif()
  message(STATUS "GLEW source: apt-get source --download-only glew")
  execute_process(
    COMMAND "${APT_GET_EXECUTABLE}" source --download-only glew
    WORKING_DIRECTORY "${GLEW_WIN_SOURCE_CACHE}"
    RESULT_VARIABLE _glew_rv
    OUTPUT_VARIABLE _glew_out
    ERROR_VARIABLE _glew_out)
  _glew_win_find_tarball(_glew_tarball)
  if(NOT _glew_rv EQUAL 0 OR NOT _glew_tarball)
    message(FATAL_ERROR "GLEW source: apt-get source failed (is a deb-src entry configured? "
                        "scripts/setup adds one):\n${_glew_out}")
  endif()
endif()

string(REGEX MATCH "glew_([0-9.]+)\\.orig" _ "${_glew_tarball}")
set(GLEW_WIN_VERSION "${CMAKE_MATCH_1}")
set(GLEW_WIN_SOURCE_DIR "${GLEW_WIN_SOURCE_CACHE}/glew-${GLEW_WIN_VERSION}")
if(NOT EXISTS "${GLEW_WIN_SOURCE_DIR}/src/glew.c")
  message(STATUS "GLEW source: extracting ${_glew_tarball}")
  file(ARCHIVE_EXTRACT INPUT "${_glew_tarball}" DESTINATION "${GLEW_WIN_SOURCE_CACHE}")
  if(NOT EXISTS "${GLEW_WIN_SOURCE_DIR}/src/glew.c")
    message(FATAL_ERROR "GLEW source: ${_glew_tarball} has no glew-${GLEW_WIN_VERSION}/src/glew.c")
  endif()
endif()

if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(_glew_bin_dir "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
else()
  set(_glew_bin_dir "${CMAKE_BINARY_DIR}/bin")
endif()
set(_glew_lib_dir "${CMAKE_BINARY_DIR}/_deps/glew-build")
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
          -o "${GLEW_WIN_DLL}" "${GLEW_WIN_SOURCE_DIR}/src/glew.c"
          "-Wl,--out-implib,${_glew_implib}"
          -lopengl32 -lgdi32 -luser32 -lkernel32 -lmsvcrt
  DEPENDS "${GLEW_WIN_SOURCE_DIR}/src/glew.c"
  COMMENT "Building glew32.dll ${GLEW_WIN_VERSION}"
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
