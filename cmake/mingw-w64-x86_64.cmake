# Cross-compile for 64-bit Windows with Debian's MinGW-w64 (posix thread model:
# GoogleTest needs it, and it links statically like the rest).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CAMSUB_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
