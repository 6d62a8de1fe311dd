#pragma once

// Keeping the names of the customer's account and machine out of a support
// bundle: texts have them replaced by the names of the environment variables
// that hold them, binary files have them overwritten in place.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace camsub::support {

// The names to keep out; any may be empty, and an empty one is ignored.
struct PrivateNames {
    std::u16string profileFolder;
    std::u16string user;
    std::u16string computer;
    std::u16string domain;
};

// A name is found without regard to ASCII case (other letters compare as
// they are) and only as a whole word: not inside a longer run of letters or
// digits, where every non-ASCII character counts as a letter. Where names
// overlap, the longest found at a place wins.

// UTF-8 text with the profile folder, as the start of a path written with
// backslashes, with doubled backslashes (inside JSON) or with forward
// slashes, written %USERPROFILE%, then every other occurrence of the user,
// computer and domain names written %USERNAME%, %COMPUTERNAME%, %USERDOMAIN%.
std::string scrubText(std::string_view utf8, const PrivateNames& names);

// A binary file such as a minidump: the same names, as UTF-8 and as
// UTF-16LE at any offset, overwritten by as many '#' characters (in the same
// encoding), so that the file's structure and offsets stay intact.
void scrubBinary(std::span<std::uint8_t> bytes, const PrivateNames& names);

// Whether any of the names still occurs, found as the two above find them;
// the replacements they write do not count.
bool containsPrivateName(std::span<const std::uint8_t> bytes, const PrivateNames& names);

}  // namespace camsub::support
