# The Windows release: kalvero-1.0-windows-x86_64.zip in the build tree,
# holding the program (stripped), the README, the man page as plain text and
# the example file, in one folder of the same name.
#   cmake --build --preset windows --target windows_zip
set(KALVERO_WINDOWS_RELEASE kalvero-${PROJECT_VERSION}-windows-x86_64)
set(kalvero_stage ${CMAKE_BINARY_DIR}/${KALVERO_WINDOWS_RELEASE})
set(kalvero_release_files ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/examples/dorvel.cfg)

find_program(KALVERO_MANDOC mandoc)
if(KALVERO_MAN_PAGE AND KALVERO_MANDOC)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/kalvero.txt
    COMMAND ${CMAKE_COMMAND} -DMANDOC=${KALVERO_MANDOC} -DINPUT=${KALVERO_MAN_PAGE}
            -DOUTPUT=${CMAKE_BINARY_DIR}/kalvero.txt -P ${CMAKE_SOURCE_DIR}/cmake/man_text.cmake
    DEPENDS ${KALVERO_MAN_PAGE} ${CMAKE_SOURCE_DIR}/cmake/man_text.cmake kalvero_man
    COMMENT "Making the man page as text, kalvero.txt"
    VERBATIM)
  list(APPEND kalvero_release_files ${CMAKE_BINARY_DIR}/kalvero.txt)
else()
  message(STATUS "scdoc or mandoc not found: the Windows release is made without the man page")
endif()

add_custom_target(windows_zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${kalvero_stage} ${kalvero_stage}.zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${kalvero_stage}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kalvero> ${kalvero_release_files} ${kalvero_stage}
  COMMAND ${CMAKE_STRIP} ${kalvero_stage}/kalvero.exe
  COMMAND ${CMAKE_COMMAND} -E tar cf ${kalvero_stage}.zip --format=zip ${KALVERO_WINDOWS_RELEASE}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS kalvero ${kalvero_release_files}
  COMMENT "Making ${KALVERO_WINDOWS_RELEASE}.zip"
  VERBATIM)
