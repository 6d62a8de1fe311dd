#pragma once

#include <string>
#include <string_view>

namespace camsub {

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD, so any text the OS
// hands us still prints.
std::string encodeUtf8(std::u16string_view text);

}  // namespace camsub
