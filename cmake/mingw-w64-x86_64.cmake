# Cross-building for 64-bit Windows with Debian's MinGW-w64 (POSIX threads
# flavour, for std::thread). Everything is linked statically, so the .exe
# files need nothing but the DLLs every Windows has; test programs run
# through wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORMEL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORMEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORMEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ORMEL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORMEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No link time in the files' headers, so that the same source gives the
# same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -mconsole -Wl,--no-insert-timestamp")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
