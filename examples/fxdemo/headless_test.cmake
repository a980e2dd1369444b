# cmake -DDEMO=fxdemo -DCHECK=fxdemo_check_frame -DOUT=dir [-DRUN=wine-run -DPREFIX=dir]
#     -P headless_test.cmake
#
# Runs the demo for 24 frames with a screenshot every 12 into a fresh
# directory, then checks the exit status, the files and the last frame.
# RUN: the Windows programs run through scripts/wine-run in that prefix.
if(RUN)
  set(run ${RUN} --prefix ${PREFIX})
endif()
file(REMOVE_RECURSE ${OUT})
execute_process(
  COMMAND ${run} ${DEMO} --frames 24 --every 12 --size 480x270 --no-vsync --out ${OUT}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fxdemo exited with status ${rc}")
endif()
if(NOT out MATCHES "fxdemo: done: 24 frames")
  message(FATAL_ERROR "fxdemo did not print its final line")
endif()

file(GLOB frames ${OUT}/frame_*.png)
list(SORT frames)
if(NOT frames STREQUAL "${OUT}/frame_00012.png;${OUT}/frame_00024.png")
  message(FATAL_ERROR "expected frame_00012.png and frame_00024.png, found: ${frames}")
endif()
foreach(f ${frames})
  execute_process(COMMAND ${run} ${CHECK} ${f} 480x270 RESULT_VARIABLE crc)
  if(NOT crc EQUAL 0)
    message(FATAL_ERROR "${f} does not pass the frame check")
  endif()
endforeach()
