# orvane_exports(TARGET LIST LIB PREFIX [OBJECT_LIBRARY])
# Generates, from a library's export list, the Windows .def file or the Linux
# version script for TARGET (built from its own sources and, if given, the
# objects of OBJECT_LIBRARY), and the X-macro table <LIB>_exports.inc that tests
# and hosts use. The public header include/<LIB>.h is committed; it also
# carries LICENSE and the project version. The test "exports.header.<LIB>"
# fails when it no longer matches the list, the licence or the version, and the
# target update-headers rewrites it.
set(ORVANE_EXPORTS_PY ${PROJECT_SOURCE_DIR}/codegen/exports.py)
set(ORVANE_LINK_DEF_PY ${PROJECT_SOURCE_DIR}/codegen/link_def.py)
set(ORVANE_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
if(NOT TARGET update-headers)
  add_custom_target(update-headers)
endif()

if(WIN32)
  if(CMAKE_DLLTOOL)
    set(ORVANE_DLLTOOL ${CMAKE_DLLTOOL})
  else()
    find_program(ORVANE_DLLTOOL NAMES ${MINGW_TRIPLET}-dlltool dlltool REQUIRED)
  endif()
  # Writes import libraries as Microsoft's tools do (short import form); given
  # a .def and no objects, lld-link writes only the import library.
  find_program(ORVANE_LLD_LINK NAMES lld-link-14 lld-link REQUIRED)
endif()

function(orvane_exports target list lib prefix)
  set(objects $<TARGET_OBJECTS:${target}>)
  if(ARGC GREATER 4)
    list(APPEND objects $<TARGET_OBJECTS:${ARGV4}>)
  endif()
  set(gen ${ORVANE_GENERATED_DIR})
  file(MAKE_DIRECTORY ${gen})
  set(outputs ${gen}/${lib}_exports.inc)
  set(args --table ${gen}/${lib}_exports.inc)
  if(WIN32)
    list(APPEND outputs ${gen}/${lib}.def ${gen}/${lib}.import.def ${gen}/${lib}.lib.def)
    list(APPEND args --def ${gen}/${lib}.def --import-def ${gen}/${lib}.import.def --lib-def ${gen}/${lib}.lib.def)
  else()
    list(APPEND outputs ${gen}/${lib}.ver)
    list(APPEND args --version-script ${gen}/${lib}.ver)
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${Python3_EXECUTABLE} ${ORVANE_EXPORTS_PY} ${list} --lib ${lib} --prefix ${prefix} ${args}
    DEPENDS ${list} ${ORVANE_EXPORTS_PY}
    COMMENT "Generating the export files of ${lib}")
  add_custom_target(${target}_exports DEPENDS ${outputs})
  add_dependencies(${target} ${target}_exports)
  if(WIN32)
    # Linked with the listed exports its objects define (see codegen/link_def.py).
    add_custom_command(TARGET ${target} PRE_LINK
      COMMAND ${Python3_EXECUTABLE} ${ORVANE_LINK_DEF_PY} ${gen}/${lib}.def ${gen}/${lib}.link.def
              ${CMAKE_NM} ${objects}
      COMMAND_EXPAND_LISTS VERBATIM)
    target_link_options(${target} PRIVATE ${gen}/${lib}.link.def)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${gen}/${lib}.def)
    # The DLL as a Windows host names it, beside import libraries for hosts
    # that link at build time: lib<LIB>.dll.a for MinGW and <LIB>.lib in the
    # short import format of Microsoft's linker. The linker's own import
    # library would bind the exported name plus another underscore, so
    # dlltool replaces it. Both run in the output folder with bare file names:
    # GNU dlltool names its members and symbols after the path it is given.
    set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${ORVANE_DLLTOOL} -d ${gen}/${lib}.import.def -D ${lib}.dll -l $<TARGET_LINKER_FILE_NAME:${target}>
      COMMAND ${ORVANE_LLD_LINK} /nologo /machine:x86 /def:${gen}/${lib}.lib.def /out:${lib}.dll /implib:${lib}.lib
      WORKING_DIRECTORY $<TARGET_LINKER_FILE_DIR:${target}>
      BYPRODUCTS ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${lib}.lib
      COMMENT "Import libraries of ${lib}.dll"
      VERBATIM)
    set_property(GLOBAL APPEND PROPERTY ORVANE_EXPORT_INSTALL_FILES ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${lib}.lib)
  else()
    target_link_options(${target} PRIVATE -Wl,--version-script=${gen}/${lib}.ver -Wl,--no-undefined)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${gen}/${lib}.ver)
  endif()
  add_custom_target(update-header-${lib}
    COMMAND ${Python3_EXECUTABLE} ${ORVANE_EXPORTS_PY} ${list} --lib ${lib} --prefix ${prefix}
            --header ${PROJECT_SOURCE_DIR}/include/${lib}.h
            --version ${PROJECT_VERSION} --license ${PROJECT_SOURCE_DIR}/LICENSE)
  add_dependencies(update-headers update-header-${lib})
  # The host reference carries the same tables; update-headers refreshes it too.
  add_custom_target(update-reference-${lib}
    COMMAND ${Python3_EXECUTABLE} ${ORVANE_EXPORTS_PY} ${list} --lib ${lib} --prefix ${prefix}
            --markdown-into ${PROJECT_SOURCE_DIR}/docs/reference.md)
  add_dependencies(update-headers update-reference-${lib})
  set_property(GLOBAL APPEND PROPERTY ORVANE_EXPORT_LISTS "${lib}|${prefix}|${list}")
endfunction()

# orvane_export_table()
# After every orvane_exports call: the export table of all the libraries,
# exports.json, for binding generators. Built into the generated directory and
# installed as <datadir>/OrvaneFx/exports.json; the committed docs/exports.json
# and the Python bindings made from it (bindings/python) are refreshed by
# update-headers and checked by the tests "exports.json" and "exports.python".
function(orvane_export_table)
  get_property(lists GLOBAL PROPERTY ORVANE_EXPORT_LISTS)
  set(args)
  set(deps)
  foreach(entry ${lists})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 lib)
    list(GET parts 2 listfile)
    list(APPEND args --library ${lib}=${listfile})
    list(APPEND deps ${listfile})
  endforeach()
  set(json ${ORVANE_GENERATED_DIR}/exports.json)
  add_custom_command(OUTPUT ${json}
    COMMAND ${Python3_EXECUTABLE} ${ORVANE_EXPORTS_PY} ${args} --json ${json}
    DEPENDS ${deps} ${ORVANE_EXPORTS_PY}
    COMMENT "Generating the export table")
  add_custom_target(export_table ALL DEPENDS ${json})
  set(bindings ${PROJECT_SOURCE_DIR}/bindings/python)
  add_custom_target(update-export-table
    COMMAND ${Python3_EXECUTABLE} ${ORVANE_EXPORTS_PY} ${args} --json ${PROJECT_SOURCE_DIR}/docs/exports.json
    COMMAND ${Python3_EXECUTABLE} ${bindings}/generate.py ${PROJECT_SOURCE_DIR}/docs/exports.json
            ${bindings}/orvanefx/_exports.py)
  add_dependencies(update-headers update-export-table)
  string(REPLACE ";" "|" args "${args}")
  set_property(GLOBAL PROPERTY ORVANE_EXPORT_TABLE_ARGS "${args}")
endfunction()

# orvane_install_exports()
# Install rules for what the functions above make that ships: exports.json,
# and on Windows each library's import library for Microsoft's linker.
function(orvane_install_exports)
  install(FILES ${ORVANE_GENERATED_DIR}/exports.json DESTINATION ${CMAKE_INSTALL_DATADIR}/OrvaneFx COMPONENT dev)
  get_property(libs GLOBAL PROPERTY ORVANE_EXPORT_INSTALL_FILES)
  if(libs)
    install(FILES ${libs} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  endif()
endfunction()
