// A logic folder's file that names the system's headers beside the standard
// library's: each of the system's is one problem.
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
