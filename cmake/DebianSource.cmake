# debian_source(<package> <cache-dir> <tarball-glob> <out-var> [APPLY_PATCHES])
#
# Finds the upstream tarball of a Debian source package in <cache-dir> or
# fetches it there with `apt-get source --download-only <package>` (a deb-src
# entry must be configured: scripts/setup adds one), extracts it once, and
# sets <out-var> to the extracted top folder. APPLY_PATCHES also applies
# Debian's patch series (from the package's debian.tar.xz), as Debian builds it.
include_guard(GLOBAL)

# The tarball's single top folder (its name varies between packages).
function(_debian_source_top package cache out)
  file(GLOB top LIST_DIRECTORIES true "${cache}/tree/*")
  list(LENGTH top n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "${package} source: expected one folder in ${cache}/tree, found: ${top}")
  endif()
  set(${out} "${top}" PARENT_SCOPE)
endfunction()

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
    # A mirror may lack the newest revision's .dsc or debian.tar while still
    # serving the upstream tarball, which is all that is needed here (the
    # patch series is checked for below when it is wanted).
    if(NOT found)
      message(FATAL_ERROR "${package} source: apt-get source failed (is a deb-src entry configured? "
                          "scripts/setup adds one):\n${log}")
    endif()
  endif()
  # Some upstream tarballs come with a detached signature (.asc) beside them.
  list(FILTER found EXCLUDE REGEX "\\.asc$")
  list(SORT found)
  list(POP_BACK found tarball)
  set(stamp "${cache}/.extracted")
  if(NOT EXISTS "${stamp}")
    message(STATUS "${package} source: extracting ${tarball}")
    file(MAKE_DIRECTORY "${cache}/tree")
    file(REMOVE_RECURSE "${cache}/tree")
    file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${cache}/tree")
    _debian_source_top(${package} "${cache}" top)
    if("APPLY_PATCHES" IN_LIST ARGN)
      file(GLOB debian_tarball "${cache}/*.debian.tar.*")
      if(NOT debian_tarball)
        message(FATAL_ERROR "${package} source: no debian.tar.* in ${cache}")
      endif()
      file(ARCHIVE_EXTRACT INPUT "${debian_tarball}" DESTINATION "${top}")
      file(STRINGS "${top}/debian/patches/series" series REGEX "^[^#]")
      foreach(patch IN LISTS series)
        execute_process(COMMAND patch -p1 -s -i "${top}/debian/patches/${patch}"
          WORKING_DIRECTORY "${top}" RESULT_VARIABLE rv OUTPUT_VARIABLE log ERROR_VARIABLE log)
        if(NOT rv EQUAL 0)
          message(FATAL_ERROR "${package} source: patch ${patch} does not apply:\n${log}")
        endif()
      endforeach()
    endif()
    file(WRITE "${stamp}" "${tarball}\n")
  endif()
  _debian_source_top(${package} "${cache}" top)
  set(${out} "${top}" PARENT_SCOPE)
endfunction()
