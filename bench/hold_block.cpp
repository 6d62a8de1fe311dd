// Keeps a named block alive while the benchmark starts the subprogram against
// it again and again: creates the mapping, says "ready", and holds it until
// its standard input closes.
#include <windows.h>

#include <cstdio>

#include "orvizil/camsub_block.h"
#include "winapi/scoped_handle.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: camsub-bench-hold-block NAME\n", stderr);
        return 2;
    }
    const camsub::winapi::ScopedKernelHandle mapping(
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, CAMSUB_BLOCK_SIZE, argv[1]));
    if (!mapping.valid()) {
        std::fprintf(stderr, "cannot create the block (error %lu)\n", GetLastError());
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
