# orvane_version_resource(TARGET DESCRIPTION)
# Links a VERSIONINFO resource into the Windows DLL TARGET: file and product
# version from the project version, the description, the copyright and
# licence line, and <TARGET>.dll as the original file name.
include_guard(GLOBAL)
enable_language(RC)
set(ORVANE_COPYRIGHT_YEAR 2026 CACHE STRING "Year in the copyright line of the Windows version resource")

function(orvane_version_resource target description)
  set(_vi_name ${target})
  set(_vi_description "${description}")
  set(_vi_year ${ORVANE_COPYRIGHT_YEAR})
  set(rc ${PROJECT_BINARY_DIR}/generated/${target}.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
