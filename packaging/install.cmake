# What `cmake --install` (and `make install`) puts under the prefix, and the Debian package that
# `make package` makes from the same rules with CPack. Included at the end of the top CMakeLists.txt,
# after every folder that defines a program.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual pages carry the version of project().
foreach(page velmoras.1 velmoras-draw.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
endforeach()

install(TARGETS velmoras RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/man/velmoras.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET velmoras-draw)
  install(TARGETS velmoras-draw RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_BINARY_DIR}/man/velmoras-draw.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# The README with the picture it shows, the licence, and the example sections (their lines end with
# CR, as the program reads them).
set(velmoras_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/velmoras)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${velmoras_doc})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${velmoras_doc}/examples)

# What `make install` builds before it installs: every program that exists.
add_custom_target(installed_programs)
add_dependencies(installed_programs velmoras)
if(TARGET velmoras-draw)
  add_dependencies(installed_programs velmoras-draw)
endif()

# ---- The Debian package: velmoras_<version>_<arch>.deb ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmoras)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The maintainer field: whoever builds the package for others sets it to their own name and address.
set(VELMORAS_MAINTAINER "velmoras developers <velmoras@example.org>" CACHE STRING
    "Maintainer field of the Debian package: name <address>")
set(CPACK_PACKAGE_CONTACT ${VELMORAS_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "area, centroid and second moments of a plane cross-section")
# The long description, lines of at most 80 characters as Debian asks.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "velmoras asks for a plane cross-section as polygonal areas, each with a"
  "weight (solid, hole or scaled) and its nodes in counter-clockwise order,"
  "integrates every polygon exactly, edge by edge, and prints the total area,"
  "the centroid, and the second moments and the product of inertia about axes"
  "through the centroid. Every value is single precision and every step is"
  "evaluated in 80-bit extended precision, so a section gives the same digits"
  "on every run. It reads the answers on the terminal or from a redirected"
  "standard input, and writes a transcript when both streams are redirected.")
if(TARGET velmoras-draw)
  string(APPEND CPACK_PACKAGE_DESCRIPTION
         "\nvelmoras-draw draws a section typed for velmoras as one SVG picture.")
endif()
# The dependencies are what dpkg-shlibdeps finds (packaging/build-deb.sh links the programs with the
# shared libraries; a statically linked build has none).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)  # the programs without their symbols, as Debian installs them
# Files that only a Debian package has (copyright, changelog, lintian's overrides), and the manual
# pages and changelog compressed, are put into CPack's staging folder before it is packed.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian_files.cmake)
set(CPACK_VELMORAS_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(CPACK_VELMORAS_STRIP ${CMAKE_STRIP})
include(CPack)
