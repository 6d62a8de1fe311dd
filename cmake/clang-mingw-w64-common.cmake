# What both clang toolchains for MinGW-w64 share; the including file sets
# CMAKE_SYSTEM_PROCESSOR and CAMSUB_MINGW_TRIPLE first. clang compiles against
# Debian's MinGW-w64 headers and its g++ runtime (libstdc++, libgcc, posix
# thread model), and lld links: it writes the PDB of each shipped program
# (cmake/ShippedPrograms.cmake). The resources go through the MinGW-w64
# windres, objdump is the MinGW-w64 one; objcopy and strip are LLVM's, which
# rewrite an lld-linked file and keep its debug directory valid.
set(CMAKE_SYSTEM_NAME Windows)
set(CAMSUB_MINGW_GCC_DIR /usr/lib/gcc/${CAMSUB_MINGW_TRIPLE}/12-posix)
# The MinGW-w64 tree as the system root: without it clang also searches the
# host's /usr/include, and libstdc++ finds glibc's headers there.
set(CMAKE_SYSROOT /usr/${CAMSUB_MINGW_TRIPLE})

set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_ASM_COMPILER clang-14)
set(CMAKE_C_COMPILER_TARGET ${CAMSUB_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${CAMSUB_MINGW_TRIPLE})
set(CMAKE_ASM_COMPILER_TARGET ${CAMSUB_MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${CAMSUB_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${CAMSUB_MINGW_TRIPLE}-objdump CACHE FILEPATH "")
set(CMAKE_OBJCOPY llvm-objcopy-14 CACHE FILEPATH "")
set(CMAKE_STRIP llvm-strip-14 CACHE FILEPATH "")
set(CMAKE_AR llvm-ar-14 CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib-14 CACHE FILEPATH "")

# clang does not find Debian's MinGW libstdc++ by itself.
set(CMAKE_CXX_FLAGS_INIT "-isystem ${CAMSUB_MINGW_GCC_DIR}/include/c++ -isystem ${CAMSUB_MINGW_GCC_DIR}/include/c++/${CAMSUB_MINGW_TRIPLE}")
# -B: the start files are g++'s own too, whose crtbegin.o registers a module's
# unwind tables with libgcc. MinGW-w64's, which clang takes otherwise, do not:
# on x86, where libgcc unwinds by those tables (DWARF), every C++ exception
# would then end the process through abort, out of memory included.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -B${CAMSUB_MINGW_GCC_DIR} -L${CAMSUB_MINGW_GCC_DIR}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -B${CAMSUB_MINGW_GCC_DIR} -L${CAMSUB_MINGW_GCC_DIR}")
# libstdc++ and libgcc_eh of the posix thread model need winpthread after them;
# the clang driver does not add it.
set(CMAKE_CXX_STANDARD_LIBRARIES "-lstdc++ -lgcc_eh -lpthread")

set(CMAKE_FIND_ROOT_PATH /usr/${CAMSUB_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
