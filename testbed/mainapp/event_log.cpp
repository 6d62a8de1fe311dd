/*
 * Appends each event as a UTF-8 line behind the current process id, which tells apart the
 * instances that share the file.
 */
#include "event_log.h"

#include <windows.h>

#include <string>

#include "toolkit/line_log.h"
#include "toolkit/text_encoding.h"

namespace camsub::mainapp {

void EventLog::write(std::wstring_view event) const {
    testbed::appendLine(file_, testbed::concat(std::to_string(::GetCurrentProcessId()), " ", testbed::toUtf8(event)),
                        "\r\n");
}

}  // namespace camsub::mainapp
