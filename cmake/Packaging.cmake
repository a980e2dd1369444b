# The installed documentation and the Linux packages: three .debs as Debian
# splits a library (liborvanefx1, the shared libraries; liborvanefx-dev, what a
# host builds with; python3-orvanefx, the Python package) and one .tar.gz of
# the whole install tree (`cpack` in a build directory, or scripts/package).
# A game that only loads the libraries installs liborvanefx1 alone.
if(WIN32)
  return()  # the Windows zip, documents included, is made by scripts/package-win32
endif()
set(ORVANE_PACKAGE_NAME orvanefx)  # the source package, as the changelog names it
set(ORVANE_PACKAGE_CONTACT "the OrvaneFx authors <maintainers@orvanefx.invalid>"
    CACHE STRING "Maintainer named in the Debian packages and their changelog")
set(_runtime_deb liborvanefx${PROJECT_VERSION_MAJOR})
set(_dev_deb liborvanefx-dev)
set(_python_deb python3-orvanefx)

# The documentation directory as Debian names it: the copyright file and the
# changelog belong there.
set(_doc ${CMAKE_BINARY_DIR}/package-docs)
set(_doc_inputs ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/codegen/debian_docs.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_doc_inputs})
execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/codegen/debian_docs.py
                        --package ${ORVANE_PACKAGE_NAME} --maintainer ${ORVANE_PACKAGE_CONTACT}
                        --license ${PROJECT_SOURCE_DIR}/LICENSE --changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md
                        --out ${_doc}
                RESULT_VARIABLE _rc)
if(_rc)
  message(FATAL_ERROR "cannot write the package's copyright and changelog")
endif()
# The runtime package's documentation directory holds the copyright and the
# changelog; the other two packages depend on that exact version and link
# their directories to it, as Debian's own split libraries do.
install(FILES ${_doc}/copyright ${_doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_runtime_deb}
        COMPONENT runtime)
foreach(_comp dev python)
  set(_name ${_${_comp}_deb})
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc\")
    file(CREATE_LINK ${_runtime_deb} \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/${_name}\" SYMBOLIC)"
    COMPONENT ${_comp})
endforeach()
# The host author's documentation and the examples, with the development files.
install(FILES ${_doc}/copyright ${_doc}/changelog.gz
        ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT dev)
# Under docs/ as in the source tree, so that the README's links hold.
file(GLOB _doc_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${_doc_pages} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/bindings/python/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/bindings/python
        COMPONENT dev)
# The examples build where they land: the C host with its own CMakeLists.txt
# through find_package(OrvaneFx), the Python host beside the sprites it loads.
install(FILES ${PROJECT_SOURCE_DIR}/examples/minimal/minimal.c ${PROJECT_SOURCE_DIR}/examples/minimal/CMakeLists.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/minimal COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/examples/python/host.py DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/python
        COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/examples/fxdemo/assets/checker.png ${PROJECT_SOURCE_DIR}/examples/fxdemo/assets/spark.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/fxdemo/assets COMPONENT dev)

# The Python package, for Debian's Python 3; it finds the libraries beside
# its install tree, else by soname.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/bindings/python/orvanefx DESTINATION lib/python3/dist-packages
        COMPONENT python FILES_MATCHING PATTERN "*.py" PATTERN __pycache__ EXCLUDE)

# A stripped install (cpack, cmake --install --strip) keeps each library's
# debug information apart: usr/lib/debug/.build-id/xx/rest.debug under
# ${CMAKE_BINARY_DIR}/debug-symbols, where gdb finds it by build id, and a
# .gnu_debuglink in the installed file naming it. Shared libraries only: a
# static archive's debug information is the host's to keep.
foreach(_lib OrvaneFx ZintuFx)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP AND \"$<TARGET_PROPERTY:${_lib},TYPE>\" STREQUAL SHARED_LIBRARY)
      set(ORVANE_SPLIT_BUILT \"$<TARGET_FILE:${_lib}>\")
      set(ORVANE_SPLIT_INSTALLED \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${_lib}>\")
      set(ORVANE_SPLIT_OUT \"${CMAKE_BINARY_DIR}/debug-symbols\")
      set(ORVANE_OBJCOPY \"${CMAKE_OBJCOPY}\")
      set(ORVANE_READELF \"${CMAKE_READELF}\")
      include(\"${CMAKE_CURRENT_LIST_DIR}/SplitDebug.cmake\")
    endif()" COMPONENT runtime)
endforeach()

set(CPACK_PACKAGE_NAME ${ORVANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "the OrvaneFx authors")
set(CPACK_PACKAGE_CONTACT ${ORVANE_PACKAGE_CONTACT})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "OpenGL 1.x effects and extension libraries for host programs")
# A .deb's description: its synopsis, then the text (CPack indents it).
set(_about "OrvaneFx and ZintuFx give a host program, such as a game or the runtime of
a game-scripting language, OpenGL 1.x services through plain C exports.
OrvaneFx offers render state and immediate-mode primitives, projection of
points through feedback mode, textures loaded from image files, a particle
system, meshes with tangent generation and view-frustum culling. ZintuFx
starts the GL extension loader, answers which extensions the driver offers,
forwards multitexture and buffer-object calls and offers small utilities.
.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" _system)
set(CPACK_PACKAGE_FILE_NAME OrvaneFx-${PROJECT_VERSION}-${_system})
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
# One .deb per component; the tarball stays one tree with all of them.
set(CPACK_COMPONENTS_ALL runtime dev python)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_COMPONENTS_GROUPING IGNORE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Each .deb's description starts with its own synopsis: CPack would put the
# project's summary in front of it unless the summary is its default.
file(WRITE ${CMAKE_BINARY_DIR}/CPackOptions.cmake
  "if(CPACK_GENERATOR STREQUAL \"DEB\")\n"
  "  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY \"\${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}\")\n"
  "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackOptions.cmake)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${_runtime_deb})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "OpenGL 1.x effects and extension libraries (shared libraries)
${_about}
This package holds the shared libraries libOrvaneFx and libZintuFx, which a
host loads at run time.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${_dev_deb})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "OpenGL 1.x effects and extension libraries (development files)
${_about}
This package holds the headers, the link names, a CMake package, pkg-config
files, the export table, the documentation and examples.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME ${_python_deb})
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "OpenGL 1.x effects and extension libraries (Python 3 bindings)
${_about}
This package holds the module orvanefx for Python 3, which calls every
export of both libraries with its arguments checked.")
# The runtime's Depends from the libraries' own imports (dpkg-shlibdeps). The
# shlibs file tells packages built against the libraries what to depend on;
# the trigger has dpkg refresh the loader's cache once per run.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(_control ${CMAKE_BINARY_DIR}/package-control)
file(WRITE ${_control}/shlibs
  "libOrvaneFx ${PROJECT_VERSION_MAJOR} ${_runtime_deb} (>= ${PROJECT_VERSION})\n"
  "libZintuFx ${PROJECT_VERSION_MAJOR} ${_runtime_deb} (>= ${PROJECT_VERSION})\n")
file(WRITE ${_control}/triggers "activate-noawait ldconfig\n")
# CPack writes a postinst and postrm that call ldconfig for libraries under
# /usr/lib unless the control files include scripts of those names; naming
# ones that do not exist leaves both out (CPack adds only the files it could
# copy), and the trigger does their work.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${_control}/shlibs ${_control}/triggers
    ${_control}/none/postinst ${_control}/none/postrm)
# The development files and the Python package go with the runtime of their
# own version. What pkg-config and find_package(OrvaneFx) need on a host's
# build machine: the .pc files require gl, the CMake package finds OpenGL;
# the Python package needs Debian's interpreter.
set(_same "${_runtime_deb} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${_same}, libgl-dev")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${_same}, python3:any")
include(CPack)
