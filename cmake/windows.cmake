# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, whose
# std::thread and std::mutex the product uses), against the prefix scripts/windows-deps builds:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/windows.cmake -DORDOVAN_WINDOWS_PREFIX=build-win/prefix ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ORDOVAN_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORDOVAN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORDOVAN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ORDOVAN_MINGW}-windres)
set(CMAKE_AR ${ORDOVAN_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ORDOVAN_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# The prefix is passed on to every try_compile, so that checks there see the same libraries.
set(ORDOVAN_WINDOWS_PREFIX "" CACHE PATH "The cross prefix that scripts/windows-deps builds")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORDOVAN_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${ORDOVAN_MINGW} ${ORDOVAN_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefix's .pc files only, never the build machine's.
if(ORDOVAN_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${ORDOVAN_WINDOWS_PREFIX}/lib/pkgconfig:${ORDOVAN_WINDOWS_PREFIX}/share/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# One executable with no DLL of the compiler's beside it: the C++ runtime, libgcc and
# winpthreads are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
