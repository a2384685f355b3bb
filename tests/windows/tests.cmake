# The test suite built for Windows (cross-compiled with MinGW-w64) and run
# under Wine. Included from tests/CMakeLists.txt in place of the Linux rules.
#
# GoogleTest comes from the sources Debian ships (package googletest), built
# with the cross compiler. The whole suite is one CTest entry: a test per
# entry would start Wine a thousand times, and ask it for the list first. The fuzz target's replay of its seeds runs too (fuzz/). Left out:
# the real-process tests of the deletion, which drive the program under
# strace from a POSIX shell, and the shell tests of the completion, the man
# page, the install tree, the package and the presets. They run in the
# Linux build.
set(KALVERO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KALVERO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its own warnings are not this project's to fix.
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)

# The programs see Wine's drive Z: where the host sees /.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(kalvero_drive "Z:")
else()
  set(kalvero_drive "")
endif()

file(GLOB_RECURSE KALVERO_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
list(REMOVE_ITEM KALVERO_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/store/process_test.cpp)
# The agreement of the JSON and the text walks the fuzz seeds through a shell
# command; it is the same on every platform and runs in the Linux build.
list(REMOVE_ITEM KALVERO_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/json/agreement_test.cpp)
file(GLOB KALVERO_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
list(REMOVE_ITEM KALVERO_TEST_SUPPORT ${CMAKE_CURRENT_SOURCE_DIR}/support/fixture.cpp)
# foo_windows.cpp in place of foo.cpp, as in the program's layers.
set(kalvero_windows_support ${KALVERO_TEST_SUPPORT})
list(FILTER kalvero_windows_support INCLUDE REGEX "_windows\\.cpp$")
foreach(unit ${kalvero_windows_support})
  string(REGEX REPLACE "_windows\\.cpp$" ".cpp" replaced ${unit})
  list(REMOVE_ITEM KALVERO_TEST_SUPPORT ${replaced})
endforeach()

add_library(kalvero_fixture STATIC support/fixture.cpp)
target_include_directories(kalvero_fixture PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kalvero_fixture PUBLIC kalvero_core)

add_executable(kalvero_tests ${KALVERO_TEST_SOURCES} ${KALVERO_TEST_SUPPORT})
target_include_directories(kalvero_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kalvero_tests PRIVATE kalvero_fixture kalvero_core gtest gtest_main nlohmann_json::nlohmann_json)
target_compile_definitions(kalvero_tests PRIVATE
  KALVERO_BINARY="${kalvero_drive}$<TARGET_FILE:kalvero>"
  KALVERO_SOURCE_DIR="${kalvero_drive}${CMAKE_SOURCE_DIR}"
  KALVERO_MAKE_EXAMPLE="${kalvero_drive}$<TARGET_FILE:make_example>")
add_dependencies(kalvero_tests kalvero make_example)
add_test(NAME windows_suite COMMAND kalvero_tests)
set_tests_properties(windows_suite PROPERTIES TIMEOUT 1200)

# The Windows program against the Linux build, byte for byte.
set(KALVERO_LINUX_BINARY "" CACHE FILEPATH "The Linux build's kalvero, for the Windows program to match")
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME windows_same_as_linux
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/same_as_linux.sh "${KALVERO_LINUX_BINARY}"
            ${CMAKE_SOURCE_DIR}/examples $<TARGET_FILE:kalvero> ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(windows_same_as_linux PROPERTIES SKIP_RETURN_CODE 77)
endif()

# The release zip, made and unpacked.
if(CMAKE_CROSSCOMPILING_EMULATOR AND TARGET windows_zip)
  find_program(KALVERO_OBJDUMP NAMES ${CMAKE_OBJDUMP} x86_64-w64-mingw32-objdump)
  add_test(NAME windows_release_zip
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/release_test.sh ${CMAKE_BINARY_DIR} ${KALVERO_OBJDUMP}
            ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
