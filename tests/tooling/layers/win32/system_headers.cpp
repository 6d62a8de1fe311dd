// A Win32 layer's file: the system's headers are its own to include.
#include <windows.h>

#include <dbghelp.h>
#include <psapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <string>
