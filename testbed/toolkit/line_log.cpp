#include "line_log.h"

#include <windows.h>

#include <string>

#include "winapi/scoped_handle.h"

namespace camsub::testbed {

void appendLine(const std::filesystem::path& file, std::string_view line, std::string_view ending) {
    std::string text;
    text.reserve(line.size() + ending.size());
    text.append(line).append(ending);
    const winapi::ScopedFileHandle log(::CreateFileW(file.c_str(), FILE_APPEND_DATA,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!log.valid()) return;
    DWORD written = 0;
    ::WriteFile(log.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace camsub::testbed
