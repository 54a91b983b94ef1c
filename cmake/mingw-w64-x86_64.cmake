# Cross build for 64-bit Windows with Debian's mingw-w64. The posix-thread
# variant of the compiler is the one with std::thread and std::mutex, which Qt
# needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CO2_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CO2_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CO2_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CO2_MINGW_TRIPLE}-windres)

# Libraries, headers and packages come from the target's sysroot and the
# prefixes given in CMAKE_PREFIX_PATH (the cross-built Qt); programs run at
# build time come from the host (Qt's moc, rcc and uic through QT_HOST_PATH).
set(CMAKE_FIND_ROOT_PATH /usr/${CO2_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
