/*
 * Collects the profile folder, user, computer and domain names into one PrivateNames. The user and
 * the computer are asked of the system first, with the environment as the fallback; the other two
 * come from the environment alone.
 */
#include "support/win32/private_names.h"

#include <windows.h>

#include "winapi/paths.h"
#include "winapi/system_function.h"
#include "winapi/wide_text.h"

namespace camsub::support::win32 {
namespace {

std::u16string environment(const wchar_t* name) { return winapi::fromWide(winapi::environmentVariable(name)); }

// The user's and the computer's names as the system gives them, which an
// environment changed by a script could leave out.
std::u16string userName() {
    const winapi::ScopedModule advapi32 = winapi::loadSystemLibrary(L"advapi32.dll");
    const auto getUserName = CAMSUB_SYSTEM_FUNCTION(advapi32.get(), GetUserNameW);
    wchar_t name[257];
    DWORD size = static_cast<DWORD>(std::size(name));
    // GetUserNameW counts the terminating null: "anna" is reported as 5, so 4 units are taken.
    if (getUserName != nullptr && getUserName(name, &size) && size > 0) return winapi::fromWide({name, size - 1});
    return environment(L"USERNAME");
}

std::u16string computerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = static_cast<DWORD>(std::size(name));
    // GetComputerNameW leaves the null out of its count on success, so here `size` is used as it
    // is.
    return ::GetComputerNameW(name, &size) ? winapi::fromWide({name, size}) : environment(L"COMPUTERNAME");
}

}  // namespace

PrivateNames privateNames() {
    PrivateNames names;
    names.profileFolder = environment(L"USERPROFILE");
    names.user = userName();
    names.computer = computerName();
    names.domain = environment(L"USERDOMAIN");
    return names;
}

}  // namespace camsub::support::win32
