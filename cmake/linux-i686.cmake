# The logic and its unit tests as 32-bit Linux programs (g++ -m32 from Debian's
# g++-multilib): integer widths, layouts and pointer-size assumptions are then
# those of a 32-bit target, as in the 32-bit Windows build. They start as any
# program does: natively where the kernel runs 32-bit programs, else through
# the qemu-i386 that scripts/setup registers for them with binfmt_misc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_ASM_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
