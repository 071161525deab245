# Cross build for Windows x64 with Debian's MinGW-w64 compiler (POSIX thread model, which
# std::thread and std::timed_mutex need):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DVIDORRA_FFMPEG=OFF -DVIDORRA_GUI=OFF
# The programs link the C and C++ runtimes and winpthread statically, so the .exe files run on a
# bare Windows (or Wine) with no DLL beside them. ctest runs the test programs through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VIDORRA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VIDORRA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VIDORRA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VIDORRA_MINGW_TRIPLE}-windres)

# Libraries and headers only from the MinGW tree; the build machine's programs stay usable.
set(CMAKE_FIND_ROOT_PATH /usr/${VIDORRA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config would answer with the build machine's libraries.
set(PKG_CONFIG_EXECUTABLE "" CACHE FILEPATH "no pkg-config for the Windows build" FORCE)

# zlib's archive, not its import library.
set(ZLIB_USE_STATIC_LIBS ON)

# -static takes winpthread's archive too (the posix compiler otherwise links its DLL).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine runs the tests; wine64 directly, since Debian's `wine` wrapper is a separate package.
find_program(VIDORRA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VIDORRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VIDORRA_WINE})
endif()
