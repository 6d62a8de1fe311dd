#include "event_log.h"

#include <windows.h>

#include <string>

#include "scoped_win32.h"
#include "text_encoding.h"

namespace camsub::mainapp {

void EventLog::write(std::wstring_view event) const {
    const std::string line =
        std::to_string(::GetCurrentProcessId()) + " " + parent::toUtf8(event) + "\r\n";
    parent::OwnedHandle file(::CreateFileW(file_.c_str(), FILE_APPEND_DATA,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return;
    DWORD written = 0;
    ::WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace camsub::mainapp
