#pragma once

// System functions bound at run time, typed from their own declarations in
// the Windows headers, so that neither a parameter nor the calling convention
// (WINAPI on 32-bit x86) can be written wrong by hand:
//
//   const auto enumWindows = CAMSUB_SYSTEM_FUNCTION(user32.get(), EnumWindows);
//   if (enumWindows != nullptr) enumWindows(visit, 0);

#include <windows.h>

#include "winapi/scoped_handle.h"

namespace camsub::winapi {

// The export `name` of `module` as `FunctionPointer`; null when the module is
// null or lacks the export.
template <typename FunctionPointer>
FunctionPointer systemFunction(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<FunctionPointer>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

// Loads a DLL from the system folder only, never from the program's folder,
// the current directory or PATH.
inline ScopedModule loadSystemLibrary(const wchar_t* fileName) {
    return ScopedModule(::LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

}  // namespace camsub::winapi

#define CAMSUB_SYSTEM_FUNCTION(module, function) \
    ::camsub::winapi::systemFunction<decltype(&::function)>((module), #function)
