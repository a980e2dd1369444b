# cmake -DCLANG=clang -DLLD_LINK=lld-link -DOBJDUMP=objdump -DSOURCE=msvc_host.c
#       -DINCLUDES="a|b" -DLIBS="OrvaneFx.lib|ZintuFx.lib" -DDEFS="OrvaneFx.lib.def|ZintuFx.lib.def"
#       -DOUT=dir -P msvc_link.cmake
#
# Builds msvc_host.c as Microsoft's tools would and checks that the exe
# imports, from each DLL, exactly the names that DLL exports (the names in
# its .lib.def, generated from the export list): the decorated stdcall
# names such as _Render_Color@16, and Texture_Setup as it is.
foreach(var INCLUDES LIBS DEFS)
  string(REPLACE "|" ";" ${var} "${${var}}")
endforeach()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(include_args)
foreach(d ${INCLUDES})
  list(APPEND include_args -I${d})
endforeach()
execute_process(COMMAND ${CLANG} --target=i686-pc-windows-msvc -ffreestanding -c ${SOURCE} ${include_args}
                        -o ${OUT}/msvc_host.obj
  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "compiling for the MSVC ABI failed:\n${log}")
endif()
execute_process(COMMAND ${LLD_LINK} /nologo /nodefaultlib /entry:entry /subsystem:console
                        /out:${OUT}/msvc_host.exe ${OUT}/msvc_host.obj ${LIBS}
  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lld-link with the import libraries failed:\n${log}")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${OUT}/msvc_host.exe OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump -p failed")
endif()

# The import table, by DLL: "DLL Name: X.dll" and then lines "<vma> <hint> <name>".
string(REPLACE "\n" ";" lines "${dump}")
set(dll "")
foreach(line IN LISTS lines)
  if(line MATCHES "DLL Name: (.+)$")
    set(dll ${CMAKE_MATCH_1})
  elseif(dll AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+  ([^ ]+)$")
    list(APPEND imported_${dll} ${CMAKE_MATCH_1})
  elseif(line STREQUAL "")
    set(dll "")
  endif()
endforeach()

set(failures 0)
foreach(def ${DEFS})
  file(STRINGS ${def} def_lines)
  list(GET def_lines 0 library)
  string(REGEX REPLACE "^LIBRARY +" "" library "${library}")
  set(wanted)
  foreach(l ${def_lines})
    if(l MATCHES "^ +([^ ]+)$")
      list(APPEND wanted ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(got ${imported_${library}})
  list(SORT wanted)
  list(SORT got)
  list(LENGTH wanted n)
  list(LENGTH got m)
  message("${library}: ${n} exports, ${m} imported by name")
  if(NOT wanted STREQUAL got)
    set(missing ${wanted})
    list(REMOVE_ITEM missing ${got})
    set(extra ${got})
    list(REMOVE_ITEM extra ${wanted})
    message("${library}: not imported: ${missing}; imported but not exported: ${extra}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "the MSVC-style host does not import what the DLLs export")
endif()
