# Fails when a committed file no longer matches what the export list gives:
# the public header (-DOPTION=--header) or the tables spliced into the host
# reference (-DOPTION=--markdown-into, which edits a copy of the file in place).
# With -DARGS=a|b|... the generator runs as `GEN a b ... OUT` instead (the
# export table of both lists, the Python bindings made from it).
# The header is made with the project version (-DVERSION) and the licence
# text (-DLICENSE), so a new version or licence also makes it out of date.
if(OPTION STREQUAL "--markdown-into")
  configure_file(${COMMITTED} ${OUT} COPYONLY)
endif()
if(DEFINED ARGS)
  string(REPLACE "|" ";" args "${ARGS}")
  set(cmd ${PY} ${GEN} ${args} ${OUT})
  set(LIB "OrvaneFx and ZintuFx")
else()
  set(extra)
  if(OPTION STREQUAL "--header")
    set(extra --version ${VERSION} --license ${LICENSE})
  endif()
  set(cmd ${PY} ${GEN} ${LIST} --lib ${LIB} --prefix ${PREFIX} ${OPTION} ${OUT} ${extra})
endif()
execute_process(COMMAND ${cmd} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "cannot generate ${OUT}")
endif()
file(READ ${OUT} fresh)
file(READ ${COMMITTED} committed)
if(NOT fresh STREQUAL committed)
  message(FATAL_ERROR "${COMMITTED} is out of date with the ${LIB} export list, the project version or LICENSE: run `cmake --build <dir> --target update-headers`")
endif()
