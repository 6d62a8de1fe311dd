# Cross-compile for 32-bit Windows with clang and lld: the shipped x86 build,
# for camera libraries that exist only as 32-bit DLLs (a process loads DLLs of
# its own bitness only).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CAMSUB_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw-w64-common.cmake)
