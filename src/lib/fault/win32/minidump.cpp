#include "fault/win32/minidump.h"

#include <cwchar>

#include "winapi/scoped_handle.h"
#include "winapi/system_function.h"

namespace camsub::fault::win32 {
namespace {

// Threads, modules, the exception: what names the fault and lets a debugger
// walk the stacks with the symbols, a few tens of kilobytes.
constexpr MINIDUMP_TYPE kDumpType = MiniDumpNormal;

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

void copyInto(std::array<wchar_t, MAX_PATH>& target, std::wstring_view text) {
    const std::size_t length = text.size() < target.size() ? text.size() : target.size() - 1;
    std::wmemcpy(target.data(), text.data(), length);
    target[length] = L'\0';
}

}  // namespace

std::size_t dumpFileName(DWORD processId, const SYSTEMTIME& utc, wchar_t* name, std::size_t capacity) {
    std::size_t length = 0;
    bool fits = true;
    const auto put = [&](std::wstring_view text) {
        if (length + text.size() >= capacity) {
            fits = false;
            return;
        }
        std::wmemcpy(name + length, text.data(), text.size());
        length += text.size();
    };
    // Decimal, at least `digits` digits.
    const auto putNumber = [&](unsigned long value, unsigned digits) {
        wchar_t text[10];
        unsigned count = 0;
        do {
            text[std::size(text) - 1 - count++] = static_cast<wchar_t>(L'0' + value % 10);
            value /= 10;
        } while (value != 0 || count < digits);
        put({text + std::size(text) - count, count});
    };
    put(L"orviZILCAMSub-");
    putNumber(processId, 1);
    put(L"-");
    putNumber(utc.wYear, 4);
    putNumber(utc.wMonth, 2);
    putNumber(utc.wDay, 2);
    put(L"T");
    putNumber(utc.wHour, 2);
    putNumber(utc.wMinute, 2);
    putNumber(utc.wSecond, 2);
    put(L"Z.dmp");
    if (!fits) return 0;
    name[length] = L'\0';
    return length;
}

void writeDump(HANDLE process, DWORD processId, std::wstring_view folder,
               const MINIDUMP_EXCEPTION_INFORMATION* exception, DumpResult& result) {
    while (folder.size() > 1 && isSeparator(folder.back())) folder.remove_suffix(1);
    copyInto(result.path, folder);

    wchar_t name[64];
    SYSTEMTIME utc{};
    ::GetSystemTime(&utc);
    const std::size_t nameLength = dumpFileName(processId, utc, name, std::size(name));
    if (folder.size() + 1 + nameLength >= MAX_PATH) {
        result.outcome = DumpOutcome::NameTooLong;
        return;
    }
    const DWORD attributes = ::GetFileAttributesW(result.path.data());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        result.error = ::GetLastError();
        const bool missing = result.error == ERROR_FILE_NOT_FOUND || result.error == ERROR_PATH_NOT_FOUND;
        result.outcome = missing ? DumpOutcome::FolderMissing : DumpOutcome::NotCreated;
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        result.outcome = DumpOutcome::NotAFolder;
        return;
    }
    wchar_t* const end = result.path.data() + folder.size();
    *end = L'\\';
    std::wmemcpy(end + 1, name, nameLength + 1);

    const winapi::ScopedFileHandle file(::CreateFileW(result.path.data(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        result.outcome = DumpOutcome::NotCreated;
        result.error = ::GetLastError();
        return;
    }
    // Deleted when its handle closes, until the dump is whole: a process
    // ended while dbghelp writes (at the fault path's time limit, or by its
    // parent) leaves nothing half-written to be taken for a dump.
    FILE_DISPOSITION_INFO dispose{TRUE};
    ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &dispose, sizeof dispose);
    const winapi::ScopedModule dbghelp = winapi::loadSystemLibrary(L"dbghelp.dll");
    const auto miniDumpWriteDump = CAMSUB_SYSTEM_FUNCTION(dbghelp.get(), MiniDumpWriteDump);
    // A dump needs the modules, not their symbols: Wine's dbghelp would
    // otherwise read every module's debug information first, for seconds.
    if (const auto symSetOptions = CAMSUB_SYSTEM_FUNCTION(dbghelp.get(), SymSetOptions)) {
        symSetOptions(SYMOPT_DEFERRED_LOADS);
    }
    if (miniDumpWriteDump == nullptr) {
        result.outcome = DumpOutcome::LibraryMissing;
        result.error = ::GetLastError();
    } else if (!miniDumpWriteDump(process, processId, file.get(), kDumpType,
                                  const_cast<MINIDUMP_EXCEPTION_INFORMATION*>(exception), nullptr, nullptr)) {
        result.outcome = DumpOutcome::WriteFailed;
        result.error = ::GetLastError();
    } else {
        // Whole: kept. A file that cannot be kept is no dump.
        dispose.DeleteFile = FALSE;
        if (::SetFileInformationByHandle(file.get(), FileDispositionInfo, &dispose, sizeof dispose)) {
            result.outcome = DumpOutcome::Written;
        } else {
            result.outcome = DumpOutcome::WriteFailed;
            result.error = ::GetLastError();
        }
    }
}

}  // namespace camsub::fault::win32
