# The Debian package, made by CMake's own packager from the install rules:
#   cpack -G DEB     (in the build directory)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvero)
set(CPACK_PACKAGE_VENDOR "KALVERO")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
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
