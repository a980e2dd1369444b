# Installs the build into a scratch prefix and the Python package with pip
# into a scratch directory, offline, then runs the package's tests and the
# example host against the installed files only.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed")
endif()
file(READ ${WORK}/prefix/share/OrvaneFx/exports.json installed)
file(READ ${ROOT}/docs/exports.json committed)
if(NOT installed STREQUAL committed)
  message(FATAL_ERROR "the installed share/OrvaneFx/exports.json differs from docs/exports.json")
endif()

# pip builds in the source directory: give it a copy.
file(COPY ${SOURCE}/ DESTINATION ${WORK}/src PATTERN __pycache__ EXCLUDE PATTERN build EXCLUDE
     PATTERN *.egg-info EXCLUDE PATTERN tests EXCLUDE)
execute_process(COMMAND ${CMAKE_COMMAND} -E env PIP_DISABLE_PIP_VERSION_CHECK=1
                ${PY} -m pip install --quiet --no-build-isolation --no-deps --no-index --target ${WORK}/site ${WORK}/src
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "pip cannot install the package offline")
endif()

set(env ${CMAKE_COMMAND} -E env PYTHONPATH=${WORK}/site ORVANEFX_LIB_DIR=${WORK}/prefix/lib
    SDL_VIDEODRIVER=x11 PYTHONDONTWRITEBYTECODE=1)
execute_process(COMMAND ${env} ${PY} -c "import orvanefx; print(orvanefx.__file__)"
                OUTPUT_VARIABLE where OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(rc OR NOT where STREQUAL "${WORK}/site/orvanefx/__init__.py")
  message(FATAL_ERROR "the installed package is not the one imported: ${where}")
endif()
execute_process(COMMAND ${env} ${PY} -m pytest -q -p no:cacheprovider ${SOURCE}/tests RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the package's tests fail against the installed tree")
endif()
execute_process(COMMAND ${env} ${PY} ${ROOT}/examples/python/host.py ${EXAMPLE_CHECKS} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the example host fails against the installed tree")
endif()
