# debian_source(<package> <cache-dir> <tarball-glob> <out-var>)
#
# Finds the upstream tarball of a Debian source package in <cache-dir> or
# fetches it there with `apt-get source --download-only <package>` (a deb-src
# entry must be configured: scripts/setup adds one), extracts it once, and
# sets <out-var> to the extracted top folder.
include_guard(GLOBAL)

function(debian_source package cache glob out)
  file(MAKE_DIRECTORY "${cache}")
  file(GLOB found "${cache}/${glob}")
  if(NOT found)
    find_program(APT_GET_EXECUTABLE apt-get)
    if(NOT APT_GET_EXECUTABLE)
      message(FATAL_ERROR "${package} source: no ${glob} in ${cache} and no apt-get to fetch one")
    endif()
    message(STATUS "${package} source: apt-get source --download-only ${package}")
    execute_process(COMMAND "${APT_GET_EXECUTABLE}" source --download-only ${package}
      WORKING_DIRECTORY "${cache}" RESULT_VARIABLE rv OUTPUT_VARIABLE log ERROR_VARIABLE log)
    file(GLOB found "${cache}/${glob}")
    if(NOT rv EQUAL 0 OR NOT found)
      message(FATAL_ERROR "${package} source: apt-get source failed (is a deb-src entry configured? "
                          "scripts/setup adds one):\n${log}")
    endif()
  endif()
  list(SORT found)
  list(POP_BACK found tarball)
  set(stamp "${cache}/.extracted")
  if(NOT EXISTS "${stamp}")
    message(STATUS "${package} source: extracting ${tarball}")
    file(MAKE_DIRECTORY "${cache}/tree")
    file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${cache}/tree")
    file(WRITE "${stamp}" "${tarball}\n")
  endif()
  # The tarball's single top folder (its name varies between packages).
  file(GLOB top LIST_DIRECTORIES true "${cache}/tree/*")
  list(LENGTH top n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "${package} source: expected one folder in ${cache}/tree, found: ${top}")
  endif()
  set(${out} "${top}" PARENT_SCOPE)
endfunction()
