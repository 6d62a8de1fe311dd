/*
 * Puts the error's number first, so that a code for which the system message comes back empty
 * still gives a usable text.
 */
#include "process/win32/system_error.h"

#include "text/utf8.h"
#include "winapi/system_message.h"
#include "winapi/wide_text.h"

namespace camsub::process {

std::string systemErrorText(DWORD error) {
    std::string text = "system error " + std::to_string(error);
    const std::wstring message = winapi::systemMessage(error);
    if (!message.empty()) text += ": " + encodeUtf8(winapi::fromWide(message));
    return text;
}

}  // namespace camsub::process
