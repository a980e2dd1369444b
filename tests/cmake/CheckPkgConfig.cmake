# Builds the consumer SOURCE (a C file) with nothing but the compiler CC and
# the flags pkg-config gives from the .pc files in PC_DIR, and runs it against
# the libraries in the libdir those files name. Used on an install into a
# scratch prefix and on an unpacked .deb, so the files must find their prefix
# from where they lie. WORK is scratch space; STATIC, when set, links the
# static archives.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(ENV{PKG_CONFIG_PATH} ${PC_DIR})
unset(ENV{PKG_CONFIG_LIBDIR})
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

function(pc out)
  execute_process(COMMAND pkg-config ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc)
    message(FATAL_ERROR "pkg-config ${ARGN} failed")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The files point into the tree they were found in, wherever it is.
pc(libdir --variable=libdir OrvaneFx)
pc(includedir --variable=includedir ZintuFx)
get_filename_component(libdir ${libdir} REALPATH)
get_filename_component(includedir ${includedir} REALPATH)
get_filename_component(pcdir ${PC_DIR} REALPATH)
get_filename_component(pcparent ${pcdir} DIRECTORY)
if(NOT libdir STREQUAL pcparent)
  message(FATAL_ERROR "libdir is ${libdir}, not the directory above ${PC_DIR}")
endif()
if(NOT EXISTS ${includedir}/OrvaneFx.h OR NOT EXISTS ${includedir}/ZintuFx.h)
  message(FATAL_ERROR "includedir ${includedir} holds no headers")
endif()

# OrvaneFx alone brings ZintuFx, whose glInitExt every host calls first, and
# GL for the host's context; the host's window needs X11 besides. Static
# archives (STATIC set) bring their own imports through --static.
pc(version --modversion OrvaneFx)
if(STATIC)
  set(static_flag --static)
endif()
pc(flags --cflags --libs ${static_flag} OrvaneFx x11)
if(NOT flags MATCHES "-lZintuFx" OR NOT flags MATCHES "-lGL")
  message(FATAL_ERROR "OrvaneFx does not bring ZintuFx and GL: ${flags}")
endif()
string(REPLACE "." ";" parts ${version})
list(GET parts 0 major)
list(GET parts 1 minor)
list(GET parts 2 patch)
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND ${CC} -std=c11 -Wall -Werror ${SOURCE} -o ${WORK}/consumer
                        -DEXPECT_MAJOR=${major} -DEXPECT_MINOR=${minor} -DEXPECT_PATCH=${patch} ${flags}
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the consumer does not build with the flags pkg-config gives: ${flags}")
endif()
set(ENV{LD_LIBRARY_PATH} ${libdir})
execute_process(COMMAND ${WORK}/consumer RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the consumer built with pkg-config does not run against ${libdir}")
endif()
