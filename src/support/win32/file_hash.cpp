#include "support/win32/file_hash.h"

#include <windows.h>

#include <bcrypt.h>

#include <array>
#include <cstdint>
#include <vector>

#include "winapi/cng_handles.h"
#include "winapi/scoped_handle.h"
#include "winapi/system_function.h"

namespace camsub::support::win32 {
namespace {

constexpr DWORD kPieceBytes = 64 * 1024;
constexpr std::size_t kDigestBytes = 32;

std::optional<std::string> notSupported() {
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return std::nullopt;
}

std::string lowerHex(const std::array<std::uint8_t, kDigestBytes>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

}  // namespace

std::optional<std::string> sha256OfFile(const std::wstring& path) {
    const winapi::ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) return std::nullopt;

    const winapi::ScopedModule bcrypt = winapi::loadSystemLibrary(L"bcrypt.dll");
    const auto openProvider = CAMSUB_SYSTEM_FUNCTION(bcrypt.get(), BCryptOpenAlgorithmProvider);
    const auto createHash = CAMSUB_SYSTEM_FUNCTION(bcrypt.get(), BCryptCreateHash);
    const auto hashData = CAMSUB_SYSTEM_FUNCTION(bcrypt.get(), BCryptHashData);
    const auto finishHash = CAMSUB_SYSTEM_FUNCTION(bcrypt.get(), BCryptFinishHash);
    if (openProvider == nullptr || createHash == nullptr || hashData == nullptr || finishHash == nullptr) {
        return notSupported();
    }
    // Declared after the module: released before it.
    winapi::ScopedCngAlgorithm algorithm;
    if (!BCRYPT_SUCCESS(openProvider(algorithm.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return notSupported();
    // The hash object's memory is CNG's own.
    winapi::ScopedCngHash hash;
    if (!BCRYPT_SUCCESS(createHash(algorithm.get(), hash.put(), nullptr, 0, nullptr, 0, 0))) return notSupported();

    std::vector<std::uint8_t> piece(kPieceBytes);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), piece.data(), kPieceBytes, &got, nullptr)) return std::nullopt;
        if (got == 0) break;
        if (!BCRYPT_SUCCESS(hashData(hash.get(), piece.data(), got, 0))) return notSupported();
    }
    std::array<std::uint8_t, kDigestBytes> digest{};
    if (!BCRYPT_SUCCESS(finishHash(hash.get(), digest.data(), kDigestBytes, 0))) return notSupported();
    return lowerHex(digest);
}

}  // namespace camsub::support::win32
