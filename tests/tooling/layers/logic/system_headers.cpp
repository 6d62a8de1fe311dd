// A logic folder's file that names the system's headers beside the standard
// library's and the outside library's its target names: each of the system's
// is one problem.
#include <windows.h>

#include <dbghelp.h>
#include <psapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>
