# Installs the build into a scratch prefix, checks the installed export table
# and builds and runs a consumer against it through find_package.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed")
endif()
# The export table binding generators read, at the path packages keep stable.
file(READ ${BUILD}/generated/exports.json built)
if(NOT EXISTS ${WORK}/prefix/share/OrvaneFx/exports.json)
  message(FATAL_ERROR "share/OrvaneFx/exports.json is not installed")
endif()
file(READ ${WORK}/prefix/share/OrvaneFx/exports.json installed)
if(NOT installed STREQUAL built)
  message(FATAL_ERROR "the installed exports.json is not the build's")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -DCMAKE_PREFIX_PATH=${WORK}/prefix
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the consumer cannot find the installed package")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the consumer does not build against the installed package")
endif()
execute_process(COMMAND ${WORK}/build/consumer RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the consumer does not run against the installed libraries")
endif()

# The same consumer with pkg-config only, after the tree has moved: the .pc
# files must not name the prefix they were installed to.
file(RENAME ${WORK}/prefix ${WORK}/moved)
file(GLOB_RECURSE pc_files ${WORK}/moved/*.pc)
list(GET pc_files 0 pc_file)
get_filename_component(PC_DIR ${pc_file} DIRECTORY)
set(SOURCE ${SOURCE}/main.c)
set(WORK ${WORK}/pkg-config)
include(${CMAKE_CURRENT_LIST_DIR}/CheckPkgConfig.cmake)
