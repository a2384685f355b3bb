# Installs the man page for the prefix of this install, which may not be the
# prefix the build was configured with: the documents' folder the page names
# is the one of this install. Run by the install rules with
#   KALVERO_PAGE            the page as built
#   KALVERO_BUILT_DOC_DIR   the documents' folder the built page names
#   KALVERO_DOCDIR          the documents' folder, relative to the prefix or not
#   KALVERO_MANDIR          the manual's folder, the same
#   KALVERO_GZIP            gzip, or nothing to install the page uncompressed
if(IS_ABSOLUTE "${KALVERO_DOCDIR}")
  set(doc_dir "${KALVERO_DOCDIR}")
else()
  set(doc_dir "${CMAKE_INSTALL_PREFIX}/${KALVERO_DOCDIR}")
endif()
if(IS_ABSOLUTE "${KALVERO_MANDIR}")
  set(man_dir "${KALVERO_MANDIR}/man1")
else()
  set(man_dir "${CMAKE_INSTALL_PREFIX}/${KALVERO_MANDIR}/man1")
endif()
file(READ "${KALVERO_PAGE}" text)
# scdoc writes each full stop of a text as ".\&".
string(REPLACE "." ".\\&" built "${KALVERO_BUILT_DOC_DIR}")
string(REPLACE "." ".\\&" wanted "${doc_dir}")
string(REPLACE "${built}" "${wanted}" text "${text}")
get_filename_component(stage "${KALVERO_PAGE}" DIRECTORY)
set(stage "${stage}/installed")
file(MAKE_DIRECTORY "${stage}")
file(WRITE "${stage}/kalvero.1" "${text}")
if(KALVERO_GZIP)
  execute_process(COMMAND "${KALVERO_GZIP}" -9nf "${stage}/kalvero.1" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on the man page")
  endif()
  file(INSTALL "${stage}/kalvero.1.gz" DESTINATION "${man_dir}")
else()
  file(INSTALL "${stage}/kalvero.1" DESTINATION "${man_dir}")
endif()
