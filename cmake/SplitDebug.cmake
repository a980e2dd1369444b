# Install-time step of a stripped install (cmake/Packaging.cmake): copies the
# debug information of ORVANE_SPLIT_BUILT (the build tree's library, built
# with -g) into ORVANE_SPLIT_OUT/usr/lib/debug/.build-id/xx/rest.debug and
# links the installed, stripped ORVANE_SPLIT_INSTALLED to it. A library built
# without debug information is left as it is.
execute_process(COMMAND "${ORVANE_READELF}" -S "${ORVANE_SPLIT_BUILT}" OUTPUT_VARIABLE _sections)
if(NOT _sections MATCHES "\\.debug_info")
  return()
endif()
# The build id, as readelf prints it.
execute_process(COMMAND "${ORVANE_READELF}" -n "${ORVANE_SPLIT_BUILT}" OUTPUT_VARIABLE _notes)
if(NOT _notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${ORVANE_SPLIT_BUILT} has no build id")
endif()
set(_dir "${ORVANE_SPLIT_OUT}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}")
set(_debug "${_dir}/${CMAKE_MATCH_2}.debug")
file(MAKE_DIRECTORY "${_dir}")
execute_process(COMMAND "${ORVANE_OBJCOPY}" --only-keep-debug --compress-debug-sections "${ORVANE_SPLIT_BUILT}" "${_debug}"
                RESULT_VARIABLE _rc)
if(_rc)
  message(FATAL_ERROR "objcopy --only-keep-debug failed on ${ORVANE_SPLIT_BUILT}")
endif()
file(CHMOD "${_debug}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND "${ORVANE_OBJCOPY}" --remove-section=.gnu_debuglink "--add-gnu-debuglink=${_debug}"
                        "${ORVANE_SPLIT_INSTALLED}" RESULT_VARIABLE _rc)
if(_rc)
  message(FATAL_ERROR "objcopy --add-gnu-debuglink failed on ${ORVANE_SPLIT_INSTALLED}")
endif()
