#include <cwchar>

#include "simulator.h"

#ifdef CAMLIB_WITH_SYSTEM_IMPORT
#include <shlwapi.h>
#endif

namespace camlib {

void cutToFolder(wchar_t* path) {
#ifdef CAMLIB_WITH_SYSTEM_IMPORT
    // A dependency the host does not load for camera commands: loading this
    // variant shows that the library's own system imports resolve.
    ::PathRemoveFileSpecW(path);
#else
    // The plain simulator imports nothing the host has not loaded already, so
    // that timing a camera command measures the subprogram, not the simulator.
    if (wchar_t* separator = std::wcsrchr(path, L'\\')) *separator = L'\0';
#endif
}

}  // namespace camlib
