# Cross-compile for 64-bit Windows with Debian's MinGW-w64 g++ (posix thread
# model, linked statically like the shipped build): the second compiler, which
# keeps the shipped programs compiling without warnings under g++ too.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CAMSUB_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CAMSUB_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CAMSUB_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CAMSUB_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CAMSUB_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
