# Cross-compiles for 64-bit Windows with Debian's mingw-w64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ROMWRIGHT_MINGW_PREFIX x86_64-w64-mingw32)
# The posix flavour has std::thread and std::mutex; the win32 one lacks them
# in GCC 12.
find_program(ROMWRIGHT_MINGW_CXX NAMES ${ROMWRIGHT_MINGW_PREFIX}-g++-posix ${ROMWRIGHT_MINGW_PREFIX}-g++ REQUIRED)
set(CMAKE_CXX_COMPILER ${ROMWRIGHT_MINGW_CXX})
# GoogleTest's project also enables C.
find_program(ROMWRIGHT_MINGW_CC NAMES ${ROMWRIGHT_MINGW_PREFIX}-gcc-posix ${ROMWRIGHT_MINGW_PREFIX}-gcc)
if(ROMWRIGHT_MINGW_CC)
  set(CMAKE_C_COMPILER ${ROMWRIGHT_MINGW_CC})
endif()
find_program(CMAKE_RC_COMPILER NAMES ${ROMWRIGHT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ROMWRIGHT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Without it the .exe needs libstdc++, libgcc and winpthread DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
