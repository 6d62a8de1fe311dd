# Cross-compile for 64-bit Windows with clang and lld: the shipped x64 build.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CAMSUB_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw-w64-common.cmake)
