# Cross-compiling for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64).
#   cmake --preset windows      or      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The programs are linked statically, so kalvero.exe needs no DLL beside it,
# and run under Wine where it is installed (the tests use that).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KALVERO_MINGW_TRIPLET x86_64-w64-mingw32)

# Debian ships the compiler in two threading models; the POSIX one has
# std::thread, std::mutex and friends.
find_program(CMAKE_CXX_COMPILER NAMES ${KALVERO_MINGW_TRIPLET}-g++-posix ${KALVERO_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${KALVERO_MINGW_TRIPLET}-gcc-posix ${KALVERO_MINGW_TRIPLET}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${KALVERO_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KALVERO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine through wine-run.sh: quiet, crashes failing, by default in a prefix
# of the build tree's own (made on its first start, in about five seconds;
# some 700 MB).
find_program(KALVERO_WINE NAMES wine wine64)
set(KALVERO_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "The Wine prefix the tests run in")
if(KALVERO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${KALVERO_WINEPREFIX} WINE=${KALVERO_WINE}
      sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()
