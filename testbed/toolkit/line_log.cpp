#include "toolkit/line_log.h"

#include <windows.h>

#include <string>

#include "winapi/scoped_handle.h"

namespace camsub::testbed {
namespace {

// A handle with FILE_APPEND_DATA alone appends each write whole on Windows,
// but Wine finds the end of the file and then writes there as two steps: two
// processes appending at once can both write at the same offset, and one line
// overwrites the other. So the writers of every line log take turns through
// this mutex around open, write and close; a turn lasts one line, so one
// mutex serves all logs.
constexpr wchar_t kAppendMutex[] = L"Local\\camsub-line-log-append";
// Held only for one line by a live process (a terminated holder abandons it,
// which hands it on at once); past this, the line is written unguarded.
constexpr DWORD kAppendWaitMs = 2000;

class AppendTurn {
public:
    AppendTurn() : mutex_(::CreateMutexW(nullptr, FALSE, kAppendMutex)) {
        if (!mutex_.valid()) return;
        const DWORD waited = ::WaitForSingleObject(mutex_.get(), kAppendWaitMs);
        owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    ~AppendTurn() {
        if (owned_) ::ReleaseMutex(mutex_.get());
    }
    AppendTurn(const AppendTurn&) = delete;
    AppendTurn& operator=(const AppendTurn&) = delete;

private:
    winapi::ScopedKernelHandle mutex_;
    bool owned_ = false;
};

}  // namespace

void appendLine(const std::filesystem::path& file, std::string_view line, std::string_view ending) {
    std::string text;
    text.reserve(line.size() + ending.size());
    text.append(line).append(ending);
    const AppendTurn turn;
    const winapi::ScopedFileHandle log(::CreateFileW(file.c_str(), FILE_APPEND_DATA,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!log.valid()) return;
    DWORD written = 0;
    ::WriteFile(log.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace camsub::testbed
