#pragma once

// What to do about a DLL the library's closure lacks, from one table: the
// run-times of Microsoft's compilers come with a redistributable (or, as
// debug builds, with none), everything else comes from the library's vendor.

#include <cstdint>
#include <string>
#include <string_view>

namespace camsub::doctor {

enum class DllFault {
    Missing,            // no file of that name where the loader looks
    OtherArchitecture,  // the first file found is of the other bitness
    FunctionMissing,    // the file found lacks a function that is imported from it
    // The file the loader takes from the system folder (a KnownDLL, or found
    // first there) lacks a function that is imported from it.
    SystemFunctionMissing,
    Damaged,  // the file found is damaged so that the loader refuses it
};

// One of the run-times of Microsoft's C/C++ compilers, release or debug, that
// comes with a redistributable or with none (msvcrt.dll comes with every system).
bool isCompilerRuntime(std::string_view dll);

// The remedy for `fault` of `dll` in a process of `machine`, a clause that
// follows a colon: "install the Microsoft Visual C++ Redistributable ...".
std::u16string remedy(std::string_view dll, DllFault fault, std::uint16_t machine);

}  // namespace camsub::doctor
