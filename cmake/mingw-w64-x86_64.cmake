# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model,
# which std::thread needs):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#     [-DCMAKE_PREFIX_PATH="QT;XLSXWRITER"]
# The programs are linked statically, so no MinGW DLL has to travel with them.
# Where Wine is installed, the build runs its own programs (the master lists'
# scrambling, test discovery, ctest) through it, in the Wine prefix of the
# build folder (build-win/wine), never in ~/.wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_AR ${_mingw}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_mingw}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
# The prefixes given for the build (the Qt for MinGW of scripts/build-qt-mingw.sh,
# the cross-built GoogleTest and libxlsxwriter) hold Windows libraries: they
# are roots of the target system too.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages installed into a prefix of the build (GoogleTest) are found too.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(QUORVANTA_WINE NAMES wine wine64)
if(QUORVANTA_WINE)
  # Wine makes the prefix on its first run. No Mono or Gecko installer is
  # offered there (the programs need neither).
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
      ${QUORVANTA_WINE})
endif()

# pkg-config must not offer the build machine's Linux libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${_mingw}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
