# Fails when the committed docs/formats.json is not what the format table
# (effects/texture/formats/table.cpp) gives: -DTOOL writes it to -DOUT.
execute_process(COMMAND ${TOOL} ${OUT} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "cannot write ${OUT}")
endif()
file(READ ${OUT} fresh)
file(READ ${COMMITTED} committed)
if(NOT fresh STREQUAL committed)
  message(FATAL_ERROR "${COMMITTED} is out of date with the format table: run `cmake --build <dir> --target update-headers`")
endif()
