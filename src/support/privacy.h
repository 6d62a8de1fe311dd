#pragma once

// Keeping the names of the customer's account and machine out of a support
// bundle: texts have them replaced by the names of the environment variables
// that hold them, binary files and the camera library's recorded answers have
// them overwritten in place.
//
// The rule, which summary.txt states (privacyStatement): a name of three
// letters or more is masked wherever it occurs, beside letters and digits
// too; a shorter one only where no letter or digit stands beside it, since
// one or two letters masked everywhere would wreck a dump. Any case counts,
// as the system upcases letters (beyond ASCII too), in UTF-8, in UTF-16LE at
// any offset, and in each of the machine's 8-bit code pages (its ANSI and OEM
// ones, in which the camera library writes its texts). The profile folder is
// looked for in its long and its short (8.3) form, with backslashes, doubled
// backslashes (inside JSON) or forward slashes.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace camsub::support {

// One of the machine's 8-bit code pages.
struct CodePage {
    std::string title;  // for the summary: "ANSI (1252)"
    // A text in this code page; none where the code page cannot write it.
    std::function<std::optional<std::string>(std::u16string_view)> encode;
    std::array<std::uint8_t, 256> upcase{};  // each byte as this code page upcases it
};

// How the system upcases each UTF-16 unit (65,536 of them); the identity
// beyond what it holds.
using UpcaseTable = std::vector<char16_t>;

// The names to keep out, and how the machine writes them; any name may be
// empty, and an empty one is ignored.
struct PrivateNames {
    std::u16string profileFolder;
    std::u16string profileFolderShort;  // its 8.3 form; empty, or the same, when there is none
    std::u16string user;
    std::u16string computer;
    std::u16string domain;
    std::vector<CodePage> codePages;
    UpcaseTable upcase;  // empty: ASCII letters alone are upcased
};

// Names shorter than this are masked only where they stand alone.
inline constexpr std::size_t kShortestNameMaskedEverywhere = 3;

// UTF-8 text with the profile folder written %USERPROFILE%, and every other
// occurrence of the user, computer and domain names %USERNAME%,
// %COMPUTERNAME%, %USERDOMAIN%; where names overlap, the longest wins.
std::string scrubText(std::string_view utf8, const PrivateNames& names);

// A binary file such as a minidump: the same names overwritten by as many
// '#' characters in the encoding they were found in, so that the file's
// structure and offsets stay intact.
void scrubBinary(std::span<std::uint8_t> bytes, const PrivateNames& names);

// A recording (a scenario's text): the camera library's answers, its
// "record" bytes and its "name" and "sn" texts, overwritten in place as a
// binary file is, so that they keep their length; the rest scrubbed as text.
struct ScrubbedScenario {
    std::string text;
    std::vector<std::string> masked;  // the answers that held a name: "camera 0's record"
};
ScrubbedScenario scrubScenario(std::string_view text, const PrivateNames& names);

// Whether any of the names still occurs, found as the above find them; the
// replacements they write do not count.
bool containsPrivateName(std::span<const std::uint8_t> bytes, const PrivateNames& names);

// The rule as summary.txt states it, for these names (which it never quotes).
std::string privacyStatement(const PrivateNames& names);

}  // namespace camsub::support
