# Cross-compile for 32-bit Windows with Debian's MinGW-w64 (posix thread model,
# linked statically like the 64-bit build). For camera libraries that exist
# only as 32-bit DLLs: a process loads DLLs of its own bitness only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CAMSUB_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${CAMSUB_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CAMSUB_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CAMSUB_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CAMSUB_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
