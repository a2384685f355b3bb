# The Debian package, made by CMake's own packager from the install rules:
#   cpack -G DEB     (in the build directory)
# It installs under /usr whatever prefix the build was configured with, and
# passes lintian: the files of packaging/debian give it the copyright file in
# the machine-readable format, its changelog and the lintian overrides, each
# with its reason (the program's static linking, a package that closes no
# Debian bug). The changelog and the overrides are a package's alone: a
# plain cmake --install leaves them out.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvero)
set(CPACK_PACKAGE_VENDOR "KALVERO")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The package's own revision of the upstream version: packaging/debian/changelog
# starts with the same version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "inspect, check and edit the Dorvel mail configuration file")
# One line of the extended description per entry.
set(CPACK_PACKAGE_DESCRIPTION
  "KALVERO reads dorvel.cfg, the binary configuration file of the Dorvel mail"
  "client. It lists the records in the file, dumps the whole file field by"
  "field, shows one record, checks the file for damage (CRCs, record headers,"
  "directory slots and the record chain), compares two files record by record"
  "and field by field (/f) and deletes one record in place, all or nothing."
  "It writes plain text, or with /j one JSON document for scripts. Only a"
  "deletion and the roll-back of an interrupted deletion ever write to the"
  "configuration file.")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "KALVERO maintainers <maintainers@kalvero.example>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The completion is loaded by bash-completion; the program runs without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)

set(kalvero_debian ${CMAKE_SOURCE_DIR}/packaging/debian)
install(FILES ${kalvero_debian}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
find_program(KALVERO_GZIP gzip)
if(KALVERO_GZIP)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.Debian.gz
    COMMAND ${CMAKE_COMMAND} -DGZIP=${KALVERO_GZIP} -DINPUT=${kalvero_debian}/changelog
            -DOUTPUT=${CMAKE_BINARY_DIR}/changelog.Debian.gz -P ${CMAKE_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${kalvero_debian}/changelog ${CMAKE_SOURCE_DIR}/cmake/gzip_file.cmake
    COMMENT "Compressing the package's changelog"
    VERBATIM)
  add_custom_target(kalvero_debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT debian EXCLUDE_FROM_ALL)
endif()
# The overrides of the program's static linking join the others only when
# the program is linked so.
file(READ ${kalvero_debian}/lintian-overrides kalvero_overrides)
if(KALVERO_RUNTIME_LINKAGE STREQUAL "static")
  file(READ ${kalvero_debian}/lintian-overrides-static kalvero_static_overrides)
  string(APPEND kalvero_overrides "${kalvero_static_overrides}")
endif()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/lintian-overrides CONTENT "${kalvero_overrides}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${kalvero_debian}/lintian-overrides ${kalvero_debian}/lintian-overrides-static)
install(FILES ${CMAKE_BINARY_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME kalvero COMPONENT debian EXCLUDE_FROM_ALL)
# One package of the plain install and the package's own files.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
# The program needs at most the C and C++ runtime, nothing when it is linked
# without shared libraries. dpkg-shlibdeps names what it needs, with the
# versions, when it is there; else the linkage says.
find_program(KALVERO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KALVERO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(KALVERO_RUNTIME_LINKAGE STREQUAL "static-c++")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
elseif(NOT KALVERO_RUNTIME_LINKAGE STREQUAL "static")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
