# Cross-compile for 64-bit Windows with clang, against the same MinGW-w64
# headers, C++ library and linker as the g++ toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CAMSUB_MINGW_TRIPLE x86_64-w64-mingw32)
set(CAMSUB_MINGW_GCC_DIR /usr/lib/gcc/${CAMSUB_MINGW_TRIPLE}/12-posix)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${CAMSUB_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${CAMSUB_MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${CAMSUB_MINGW_TRIPLE}-windres)

# clang does not find Debian's MinGW libstdc++ by itself.
set(CMAKE_CXX_FLAGS_INIT "-isystem ${CAMSUB_MINGW_GCC_DIR}/include/c++ -isystem ${CAMSUB_MINGW_GCC_DIR}/include/c++/${CAMSUB_MINGW_TRIPLE}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=bfd -L${CAMSUB_MINGW_GCC_DIR}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=bfd -L${CAMSUB_MINGW_GCC_DIR}")
# libstdc++ and libgcc_eh of the posix thread model need winpthread after them;
# the clang driver does not add it.
set(CMAKE_CXX_STANDARD_LIBRARIES "-lstdc++ -lgcc_eh -lpthread")

set(CMAKE_FIND_ROOT_PATH /usr/${CAMSUB_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
