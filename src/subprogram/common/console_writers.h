#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace camsub {

// The program's two console writers, over one byte stream. The wide writer
// takes UTF-16 text and emits UTF-8; the narrow writer passes 8-bit text
// through byte for byte (texts from the camera library are never converted).
class ConsoleWriters {
public:
    explicit ConsoleWriters(platform::Console& console) : console_(console) {}

    void wide(std::u16string_view text);
    void narrow(std::string_view bytes);

private:
    platform::Console& console_;
};

// printf-style formatting of an 8-bit line for the narrow writer.
std::string formatNarrow(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace camsub
