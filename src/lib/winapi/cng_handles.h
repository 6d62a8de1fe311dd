#pragma once

// Owners for the handles of CNG (bcrypt.dll), which the programs bind from the
// system folder at run time: the release call is looked up in the loaded
// bcrypt.dll, so the owner of its module must outlive these.

#include <windows.h>

#include <bcrypt.h>

#include "winapi/scoped_handle.h"
#include "winapi/system_function.h"

namespace camsub::winapi {

struct CngAlgorithmTraits {
    using Value = BCRYPT_ALG_HANDLE;
    static Value empty() { return nullptr; }
    static bool close(Value algorithm) {
        const auto closeProvider =
            CAMSUB_SYSTEM_FUNCTION(::GetModuleHandleW(L"bcrypt.dll"), BCryptCloseAlgorithmProvider);
        return closeProvider != nullptr && BCRYPT_SUCCESS(closeProvider(algorithm, 0));
    }
};

struct CngHashTraits {
    using Value = BCRYPT_HASH_HANDLE;
    static Value empty() { return nullptr; }
    static bool close(Value hash) {
        const auto destroyHash = CAMSUB_SYSTEM_FUNCTION(::GetModuleHandleW(L"bcrypt.dll"), BCryptDestroyHash);
        return destroyHash != nullptr && BCRYPT_SUCCESS(destroyHash(hash));
    }
};

using ScopedCngAlgorithm = ScopedResource<CngAlgorithmTraits>;
using ScopedCngHash = ScopedResource<CngHashTraits>;

}  // namespace camsub::winapi
