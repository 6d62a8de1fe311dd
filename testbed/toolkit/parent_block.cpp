/*
 * Makes a named file mapping for a test, keeps it mapped, and lets the parent read and write it.
 * ParentBlock::create picks size, protection and backing from the request, builds the backing file
 * if there is one, creates the mapping and then maps a view. That order matters, as each step uses
 * the handle from the one before, and a failure at any step returns a sentence while the handles
 * opened so far close with the local object. The readers and write() then work straight on that
 * view, within size_.
 */
#include "toolkit/parent_block.h"

#include <atomic>
#include <cstring>

#include "toolkit/text_encoding.h"

namespace camsub::testbed {
namespace {

Failure systemFailure(std::string_view what) {
    return Failure{concat(what, " failed (error ", std::to_string(::GetLastError()), ")")};
}

// The process id separates programs running at the same time, and the atomic counter separates
// calls within one program, so two blocks made by one test get different names.
std::wstring temporaryBackingPath() {
    static std::atomic<unsigned> counter{0};
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    std::wstring path(folder, length);
    path += L"camsub-block-";
    path += std::to_wstring(::GetCurrentProcessId());
    path += L"-";
    path += std::to_wstring(counter++);
    path += L".bin";
    return path;
}

// A fresh file of `size` bytes, every byte `fill`, deleted when its last
// handle closes. `mapped` is the handle the mapping is made from: a read-only
// one for a read-only mapping, since Wine grants a writable view of a
// read-only section as long as its file was opened for writing.
std::optional<Failure> createBackingFile(std::uint32_t size, std::uint8_t fill, bool readOnly,
                                         winapi::ScopedFileHandle& written, winapi::ScopedFileHandle& mapped) {
    const std::wstring path = temporaryBackingPath();
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // CREATE_NEW refuses a file that already exists, so its old content is never taken over.
    // Sharing has to include write and delete, because the second open in the read-only case must
    // be compatible with the access this handle holds.
    written = winapi::ScopedFileHandle(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll,
                                                     nullptr, CREATE_NEW,
                                                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!written.valid()) return systemFailure("CreateFileW of the backing file");
    const std::vector<std::uint8_t> content(size, fill);
    DWORD count = 0;
    // A short write counts as a failure too: the mapping takes its length from the file, so
    // missing bytes would make it smaller than size_.
    if (!::WriteFile(written.get(), content.data(), size, &count, nullptr) || count != size) {
        return systemFailure("WriteFile of the backing file");
    }
    if (!readOnly) {
        // One read-write handle is enough here, so ownership moves to `mapped`.
        mapped = std::move(written);
        return std::nullopt;
    }
    // `written` stays open beside this handle: closing it would start the deletion of the file
    // while the mapping is still being set up.
    mapped = winapi::ScopedFileHandle(
        ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!mapped.valid()) return systemFailure("CreateFileW of the backing file for reading");
    return std::nullopt;
}

}  // namespace

Result<ParentBlock> ParentBlock::create(const BlockRequest& request) {
    ParentBlock block;
    block.name_ = request.name;
    block.kind_ = request.kind;

    DWORD protection = PAGE_READWRITE;
    DWORD viewAccess = FILE_MAP_ALL_ACCESS;
    // INVALID_HANDLE_VALUE is what CreateFileMappingW takes for pagefile backing; the file kinds
    // replace it below.
    HANDLE backing = INVALID_HANDLE_VALUE;
    switch (request.kind) {
        case MappingKind::Pagefile:
            if (request.size == 0) return Failure{"a pagefile-backed mapping needs a size above 0"};
            block.size_ = request.size;
            break;
        case MappingKind::SmallFile:
        case MappingKind::ReadOnlyFile: {
            const bool readOnly = request.kind == MappingKind::ReadOnlyFile;
            // SmallFile ignores request.size, so a request for 3196 bytes still yields 1024.
            block.size_ = readOnly ? request.size : kSmallFileMappingSize;
            if (block.size_ == 0) return Failure{"a file-backed mapping needs a size above 0"};
            if (auto failure = createBackingFile(static_cast<std::uint32_t>(block.size_), request.fill.value_or(0),
                                                 readOnly, block.writtenFile_, block.mappedFile_)) {
                return std::move(*failure);
            }
            backing = block.mappedFile_.get();
            if (readOnly) {
                protection = PAGE_READONLY;
                viewAccess = FILE_MAP_READ;
            }
            break;
        }
    }

    // The size is given for the pagefile only; a file-backed mapping takes its file's size.
    const bool pagefile = backing == INVALID_HANDLE_VALUE;
    ::SetLastError(ERROR_SUCCESS);
    // CreateFileMappingW also succeeds when the name exists, returning a handle to the existing
    // mapping. Only the last error tells the two apart, so it is cleared before the call and read
    // before other calls can change it.
    block.mapping_ = winapi::ScopedKernelHandle(::CreateFileMappingW(
        backing, nullptr, protection, 0, pagefile ? static_cast<DWORD>(block.size_) : 0, request.name.c_str()));
    if (!block.mapping_.valid()) return systemFailure(concat("CreateFileMappingW of \"", toUtf8(request.name), "\""));
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        return Failure{concat("a mapping named \"", toUtf8(request.name), "\" already exists")};
    }
    block.view_ = winapi::ScopedMappedView(::MapViewOfFile(block.mapping_.get(), viewAccess, 0, 0, block.size_));
    if (!block.view_.valid()) return systemFailure("MapViewOfFile of the parent's own view");
    // A backing file got its fill when it was written, and a read-only view would fault on this
    // memset. Without a fill, pagefile memory starts as zeros.
    if (pagefile && request.fill) std::memset(block.view_.get(), *request.fill, block.size_);
    return block;
}

std::vector<std::uint8_t> ParentBlock::bytes() const {
    const auto* first = static_cast<const std::uint8_t*>(view_.get());
    return std::vector<std::uint8_t>(first, first + size_);
}

// Copying with memcpy gives the caller a snapshot that later writes to the mapping do not change.
// A 1024-byte SmallFile mapping is too short and gives nullopt.
std::optional<SharedBlock> ParentBlock::block() const {
    if (size_ < sizeof(SharedBlock)) return std::nullopt;
    SharedBlock copy;
    std::memcpy(&copy, view_.get(), sizeof copy);
    return copy;
}

bool ParentBlock::write(std::size_t offset, const void* data, std::size_t length) {
    // Comparing length with size_ - offset avoids the overflow that offset + length could have;
    // the test before it keeps the subtraction from wrapping. With size_ 3196 and offset 3000, a
    // length of 196 fits and 197 is refused.
    if (kind_ == MappingKind::ReadOnlyFile || offset > size_ || length > size_ - offset) return false;
    std::memcpy(static_cast<std::uint8_t*>(view_.get()) + offset, data, length);
    return true;
}

std::string_view mappingKindName(MappingKind kind) {
    switch (kind) {
        case MappingKind::Pagefile: return "pagefile";
        case MappingKind::SmallFile: return "small-file";
        case MappingKind::ReadOnlyFile: return "readonly-file";
    }
    return "?";
}

std::optional<MappingKind> mappingKindFromName(std::wstring_view name) {
    // Names are matched exactly, case included, against mappingKindName, so the spelling lives in
    // one place. A new kind must be added to this list as well.
    for (MappingKind kind : {MappingKind::Pagefile, MappingKind::SmallFile, MappingKind::ReadOnlyFile}) {
        if (toUtf8(name) == mappingKindName(kind)) return kind;
    }
    return std::nullopt;
}

}  // namespace camsub::testbed
