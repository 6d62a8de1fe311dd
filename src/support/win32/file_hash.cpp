/*
 * Computes SHA-256 of a file or of a block of memory and returns it as hex text. Both entry points
 * make a Sha256, check that it is ready, feed it pieces of at most 64 KiB and finish it. Each
 * Sha256 owns one hash, while the algorithm handle and the bound functions behind it sit in one
 * Sha256Provider shared by the program. A CNG failure is reported as ERROR_NOT_SUPPORTED; a
 * failure to open or read the file returns without setting an error of its own.
 */
#include "support/win32/file_hash.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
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

// Sets the last error along with the empty result, so a caller can tell a CNG failure from a file
// that could not be read.
std::optional<std::string> notSupported() {
    ::SetLastError(ERROR_NOT_SUPPORTED);
    return std::nullopt;
}

std::string lowerHex(const std::array<std::uint8_t, kDigestBytes>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // High half first: 0xA7 becomes "a7", and 32 bytes become 64 digits.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// CNG's SHA-256, bound from the system folder and opened once for the
// program: opening the provider costs milliseconds, and a bundle's check
// hashes thousands of entries. Its handle serves every thread. The members
// are released in reverse: the provider, then the module.
class Sha256Provider {
public:
    Sha256Provider() {
        const auto openProvider = CAMSUB_SYSTEM_FUNCTION(bcrypt_.get(), BCryptOpenAlgorithmProvider);
        // With any function unbound, ready_ stays false and create() refuses before it calls
        // through a null pointer. add() and finish() make no such check, so they need a successful
        // create() first.
        if (openProvider == nullptr || createHash_ == nullptr || hashData_ == nullptr || finishHash_ == nullptr) return;
        ready_ = BCRYPT_SUCCESS(openProvider(algorithm_.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0));
    }

    // A new hash in `hash`, its memory CNG's own.
    bool create(winapi::ScopedCngHash& hash) const {
        return ready_ && BCRYPT_SUCCESS(createHash_(algorithm_.get(), hash.put(), nullptr, 0, nullptr, 0, 0));
    }
    bool add(BCRYPT_HASH_HANDLE hash, std::span<const std::uint8_t> bytes) const {
        // BCryptHashData takes a non-const pointer but only reads the input. The length must fit a
        // ULONG, which pieces of kPieceBytes do.
        return BCRYPT_SUCCESS(hashData_(hash, const_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(bytes.size()), 0));
    }
    bool finish(BCRYPT_HASH_HANDLE hash, std::array<std::uint8_t, kDigestBytes>& digest) const {
        return BCRYPT_SUCCESS(finishHash_(hash, digest.data(), kDigestBytes, 0));
    }

private:
    // Must stay the first member: the initializers of the function pointers below look them up in
    // this module.
    winapi::ScopedModule bcrypt_ = winapi::loadSystemLibrary(L"bcrypt.dll");
    decltype(&::BCryptCreateHash) createHash_ = CAMSUB_SYSTEM_FUNCTION(bcrypt_.get(), BCryptCreateHash);
    decltype(&::BCryptHashData) hashData_ = CAMSUB_SYSTEM_FUNCTION(bcrypt_.get(), BCryptHashData);
    decltype(&::BCryptFinishHash) finishHash_ = CAMSUB_SYSTEM_FUNCTION(bcrypt_.get(), BCryptFinishHash);
    winapi::ScopedCngAlgorithm algorithm_;
    bool ready_ = false;
};

// Opened at the first call, once even when threads race for it. A failed opening is kept too and
// not tried again.
const Sha256Provider& provider() {
    static const Sha256Provider opened;
    return opened;
}

// One SHA-256 on the program's provider.
class Sha256 {
public:
    Sha256() : ready_(provider().create(hash_)) {}

    bool ready() const { return ready_; }
    bool add(std::span<const std::uint8_t> bytes) { return provider().add(hash_.get(), bytes); }

    // Ends the hash: CNG accepts no more data on this handle afterwards, so call it once, after
    // the last add().
    std::optional<std::string> finish() {
        std::array<std::uint8_t, kDigestBytes> digest{};
        if (!provider().finish(hash_.get(), digest)) return notSupported();
        return lowerHex(digest);
    }

private:
    // Declared before ready_, whose initializer fills it.
    winapi::ScopedCngHash hash_;
    bool ready_;
};

}  // namespace

std::optional<std::string> sha256OfFile(const std::wstring& path) {
    const winapi::ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) return std::nullopt;
    Sha256 sha256;
    if (!sha256.ready()) return notSupported();
    std::vector<std::uint8_t> piece(kPieceBytes);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), piece.data(), kPieceBytes, &got, nullptr)) return std::nullopt;
        // A successful read of zero bytes is the end of the file. An empty file gets here at once
        // and yields the digest of no bytes.
        if (got == 0) break;
        if (!sha256.add({piece.data(), got})) return notSupported();
    }
    return sha256.finish();
}

std::optional<std::string> sha256OfBytes(std::span<const std::uint8_t> bytes) {
    Sha256 sha256;
    if (!sha256.ready()) return notSupported();
    // 150000 bytes go in as 65536, 65536 and 18928; an empty span skips the loop and is still
    // hashed.
    for (std::size_t done = 0; done < bytes.size(); done += kPieceBytes) {
        if (!sha256.add(bytes.subspan(done, std::min<std::size_t>(kPieceBytes, bytes.size() - done)))) {
            return notSupported();
        }
    }
    return sha256.finish();
}

}  // namespace camsub::support::win32
