# Cross build for 32-bit Windows with Debian's mingw-w64.
#
#   cmake -S . -B build-win -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
#
# Outputs need only system DLLs plus glew32.dll and FreeImage.dll: the GCC
# runtime, libstdc++ and winpthread are all linked in statically.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(MINGW_TRIPLET i686-w64-mingw32 CACHE STRING "mingw-w64 target triplet")

# posix, not Debian's default win32: GCC 12's win32 thread model has no
# std::mutex or std::thread.
set(MINGW_THREADS posix CACHE STRING "mingw-w64 compiler variant: posix or win32")

set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-${MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-${MINGW_THREADS})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

# Look for target libraries and headers under the mingw sysroot only, so a
# host libGL or libGLEW is never picked up; build tools still come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 arithmetic, as the x86-64 Linux build has it: the code relies on floats
# being rounded to single precision at every step, which x87 registers do not
# do. Hosts may call with a stack aligned to only 4 bytes (the 32-bit Windows
# ABI promises no more), so functions that need 16 realign it themselves.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")

# -static pulls libgcc, libstdc++ and libwinpthread in from their archives;
# system DLLs are still imported (their import libraries are archives too),
# and so is any DLL linked by its import library's full path. No link time in
# the PE header, so that the same sources give the same files.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
endforeach()

# Lets cross builds run their own test executables.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
