# The static archives as a host gets them: configures ROOT with
# BUILD_SHARED_LIBS OFF, builds and installs it, then runs the install checks
# (CheckInstall.cmake: find_package and pkg-config consumers) on that tree, and
# checks that the consumers carry the libraries inside and use the shared GLEW.
# WORK is scratch space.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${ROOT} -B ${WORK}/lib -DBUILD_SHARED_LIBS=OFF
                        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=${WERROR}
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the static build does not configure")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/lib --parallel 2 RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the static build does not build")
endif()
foreach(lib OrvaneFx ZintuFx)
  if(NOT EXISTS ${WORK}/lib/lib/lib${lib}.a)
    message(FATAL_ERROR "the static build makes no lib${lib}.a")
  endif()
endforeach()

set(BUILD ${WORK}/lib)
set(STATIC ON)
set(top ${WORK})
set(WORK ${top}/install)
include(${CMAKE_CURRENT_LIST_DIR}/CheckInstall.cmake)

foreach(consumer ${top}/install/build/consumer ${top}/install/pkg-config/consumer)
  execute_process(COMMAND ${READELF} -d ${consumer} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
  if(rc OR dynamic MATCHES "lib(OrvaneFx|ZintuFx)" OR NOT dynamic MATCHES "libGLEW")
    message(FATAL_ERROR "${consumer} does not hold the libraries and use the shared GLEW:\n${dynamic}")
  endif()
endforeach()
