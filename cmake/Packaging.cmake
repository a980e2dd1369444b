# The installed documentation and the Linux packages: one .deb for Debian and
# its derivatives, and a .tar.gz of the same install tree (`cpack` in a build
# directory, or scripts/package). One package, not a runtime/-dev pair: a host
# author installs one file and gets the libraries, headers, CMake package and
# pkg-config files together.
if(WIN32)
  return()  # the Windows zip, documents included, is made by scripts/package-win32
endif()
set(ORVANE_PACKAGE_NAME orvanefx)
set(ORVANE_PACKAGE_CONTACT "the OrvaneFx authors <maintainers@orvanefx.invalid>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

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
install(FILES ${_doc}/copyright ${_doc}/changelog.gz
        ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Under docs/ as in the source tree, so that the README's links hold.
file(GLOB _doc_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${_doc_pages} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# The Python package, for Debian's Python 3; it finds the libraries by soname.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/bindings/python/orvanefx DESTINATION lib/python3/dist-packages
        FILES_MATCHING PATTERN "*.py" PATTERN __pycache__ EXCLUDE)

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
    endif()")
endforeach()

set(CPACK_PACKAGE_NAME ${ORVANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "the OrvaneFx authors")
set(CPACK_PACKAGE_CONTACT ${ORVANE_PACKAGE_CONTACT})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "OpenGL 1.x effects and extension libraries for host programs")
set(CPACK_PACKAGE_DESCRIPTION "OrvaneFx and ZintuFx give a host program, such as a game or the runtime of
a game-scripting language, OpenGL 1.x services through plain C exports.
OrvaneFx offers render state and immediate-mode primitives, projection of
points through feedback mode, textures loaded from image files, a particle
system, meshes with tangent generation and view-frustum culling. ZintuFx
starts the GL extension loader, answers which extensions the driver offers,
forwards multitexture and buffer-object calls and offers small utilities.
.
This package holds both shared libraries, their headers, a CMake package
and pkg-config files.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" _system)
set(CPACK_PACKAGE_FILE_NAME OrvaneFx-${PROJECT_VERSION}-${_system})
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries' own imports (dpkg-shlibdeps). The shlibs file
# tells packages built against the libraries what to depend on; the trigger
# has dpkg refresh the loader's cache once per run.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(_control ${CMAKE_BINARY_DIR}/package-control)
file(WRITE ${_control}/shlibs
  "libOrvaneFx ${PROJECT_VERSION_MAJOR} ${ORVANE_PACKAGE_NAME} (>= ${PROJECT_VERSION})\n"
  "libZintuFx ${PROJECT_VERSION_MAJOR} ${ORVANE_PACKAGE_NAME} (>= ${PROJECT_VERSION})\n")
file(WRITE ${_control}/triggers "activate-noawait ldconfig\n")
# CPack writes a postinst and postrm that call ldconfig for libraries under
# /usr/lib unless the control files include scripts of those names; naming
# ones that do not exist leaves both out (CPack adds only the files it could
# copy), and the trigger does their work.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_control}/shlibs ${_control}/triggers
    ${_control}/none/postinst ${_control}/none/postrm)
# One package holds the runtime and the development files, which lintian
# reads as a runtime package with a -dev file in it. The .deb alone carries
# the overrides that say so; the install tree and the tarball stay as they are.
file(WRITE ${_control}/usr/share/lintian/overrides/${ORVANE_PACKAGE_NAME}
  "# The runtime and development files of both libraries are one package.\n"
  "${ORVANE_PACKAGE_NAME}: link-to-shared-library-in-wrong-package *\n"
  "${ORVANE_PACKAGE_NAME}: package-name-doesnt-match-sonames *\n")
file(WRITE ${CMAKE_BINARY_DIR}/CPackOptions.cmake
  "if(CPACK_GENERATOR STREQUAL \"DEB\")\n"
  "  set(CPACK_INSTALLED_DIRECTORIES \"${_control}/usr;/usr\")\n"
  "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackOptions.cmake)
# What pkg-config and find_package(OrvaneFx) need on a host's build machine:
# the .pc files require gl, the CMake package finds OpenGL; and the
# interpreter of the Python package in dist-packages.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl-dev, python3:any")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
