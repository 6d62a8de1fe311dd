#include <cstdio>

#include "platform/win32/win32_services.h"

namespace camsub::platform::win32 {

// Byte output through the C runtime's stdout in its default text mode, so a
// Windows parent reading the pipe gets "\r\n" line ends. Only byte-oriented
// calls touch this stream. Each line is written through at once: a run that
// crashes or hangs in the camera library, or is killed, has still handed the
// parent every line printed before.
void Win32Console::write(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

}  // namespace camsub::platform::win32
