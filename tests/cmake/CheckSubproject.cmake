# Configures the host project SOURCE with the libraries as its subproject
# (HOW: subdirectory or fetchcontent; ROOT: this source tree), builds and runs
# it, and checks that installing the host installs nothing of the libraries.
# Extra host settings come in ARGS (|-separated), e.g. -DBUILD_SHARED_LIBS=OFF
# for the static archives. WORK is scratch space.
file(REMOVE_RECURSE ${WORK})
string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -DORVANE_HOW=${HOW} -DORVANE_SOURCE=${ROOT}
                        -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ARGS}
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the host does not configure with the libraries as its subproject (${HOW})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build --parallel 2 RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the host does not build with the libraries as its subproject (${HOW})")
endif()
execute_process(COMMAND ${WORK}/build/consumer RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the host built with the libraries as its subproject (${HOW}) does not run")
endif()
# What the libraries are: shared objects the host needs at run time, or
# archives linked into it; GLEW is a shared library either way.
execute_process(COMMAND ${READELF} -d ${WORK}/build/consumer OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "readelf cannot read the host")
endif()
if(ARGS MATCHES "BUILD_SHARED_LIBS=OFF")
  if(dynamic MATCHES "lib(OrvaneFx|ZintuFx)" OR NOT dynamic MATCHES "libGLEW")
    message(FATAL_ERROR "the static host does not hold the libraries and use the shared GLEW:\n${dynamic}")
  endif()
elseif(NOT dynamic MATCHES "libOrvaneFx\\.so" OR NOT dynamic MATCHES "libZintuFx\\.so")
  message(FATAL_ERROR "the host does not need the shared OrvaneFx and ZintuFx:\n${dynamic}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${WORK}/build --prefix ${WORK}/prefix RESULT_VARIABLE rc)
file(GLOB_RECURSE installed ${WORK}/prefix/*)
if(rc OR installed)
  message(FATAL_ERROR "installing the host installs the subproject's files: ${installed}")
endif()
