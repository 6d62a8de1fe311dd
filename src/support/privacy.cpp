#include "support/privacy.h"

#include <array>
#include <vector>

#include "text/utf8.h"

namespace camsub::support {
namespace {

// What each name is written as in a scrubbed text.
constexpr std::u16string_view kProfileWord = u"%USERPROFILE%";
constexpr std::u16string_view kUserWord = u"%USERNAME%";
constexpr std::u16string_view kComputerWord = u"%COMPUTERNAME%";
constexpr std::u16string_view kDomainWord = u"%USERDOMAIN%";
constexpr std::array<std::u16string_view, 4> kReplacements{kProfileWord, kUserWord, kComputerWord, kDomainWord};

// The bytes searched as units of one encoding: UTF-8 bytes, or UTF-16LE
// units starting at any byte offset (a minidump does not always align them).
class Units {
public:
    Units(std::span<const std::uint8_t> bytes, std::size_t width) : bytes_(bytes), width_(width) {}

    std::size_t width() const { return width_; }
    std::size_t size() const { return bytes_.size(); }
    bool has(std::size_t at) const { return at + width_ <= bytes_.size(); }
    char16_t at(std::size_t at) const {
        return width_ == 1 ? bytes_[at] : static_cast<char16_t>(bytes_[at] | (bytes_[at + 1] << 8));
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t width_;
};

bool isWordUnit(char16_t unit) {
    return unit >= 0x80 || (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') ||
           (unit >= u'A' && unit <= u'Z');
}

char16_t foldAscii(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? unit - u'A' + u'a' : unit; }

// One name in one encoding's units (UTF-8 bytes are held one to a char16_t).
struct Pattern {
    std::u16string units;
    std::u16string_view replacement;
};

std::u16string inEncoding(std::u16string_view text, std::size_t width) {
    if (width == 2) return std::u16string(text);
    const std::string bytes = encodeUtf8(text);
    std::u16string units;
    for (char byte : bytes) units += static_cast<char16_t>(static_cast<unsigned char>(byte));
    return units;
}

// The profile folder as a path is written (with backslashes, doubled
// backslashes or forward slashes), then the three names.
std::vector<Pattern> patterns(const PrivateNames& names, std::size_t width) {
    std::vector<Pattern> out;
    const auto add = [&](std::u16string_view name, std::u16string_view replacement) {
        if (!name.empty()) out.push_back({inEncoding(name, width), replacement});
    };
    std::u16string_view folder = names.profileFolder;
    while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/')) folder.remove_suffix(1);
    std::u16string doubled;
    std::u16string forward;
    for (char16_t unit : folder) {
        doubled += unit == u'\\' ? std::u16string_view(u"\\\\") : std::u16string_view(&unit, 1);
        forward += unit == u'\\' ? u'/' : unit;
    }
    add(folder, kProfileWord);
    add(doubled, kProfileWord);
    add(forward, kProfileWord);
    add(names.user, kUserWord);
    add(names.computer, kComputerWord);
    add(names.domain, kDomainWord);
    return out;
}

// Whether the pattern stands at `at` as a whole word: an end that is a
// letter or digit must not continue into another one.
bool matchesAt(const Units& units, std::size_t at, std::u16string_view pattern) {
    const std::size_t width = units.width();
    if (!units.has(at + (pattern.size() - 1) * width)) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (foldAscii(units.at(at + i * width)) != foldAscii(pattern[i])) return false;
    }
    const std::size_t end = at + pattern.size() * width;
    if (isWordUnit(pattern.front()) && at >= width && isWordUnit(units.at(at - width))) return false;
    if (isWordUnit(pattern.back()) && units.has(end) && isWordUnit(units.at(end))) return false;
    return true;
}

// The replacement written at `at`, if one is there exactly: it is not searched again.
std::size_t replacementLength(const Units& units, std::size_t at) {
    for (const std::u16string_view word : kReplacements) {
        std::size_t i = 0;
        while (i < word.size() && units.has(at + i * units.width()) && units.at(at + i * units.width()) == word[i]) ++i;
        if (i == word.size()) return word.size() * units.width();
    }
    return 0;
}

struct Found {
    std::size_t at = 0;
    std::size_t length = 0;  // in bytes
    std::u16string_view replacement;
};

// Every occurrence, from the start, the longest where several begin at one place.
std::vector<Found> findAll(const Units& units, const std::vector<Pattern>& patterns) {
    std::vector<Found> found;
    std::size_t at = 0;
    while (units.has(at)) {
        if (const std::size_t skip = replacementLength(units, at); skip > 0) {
            at += skip;
            continue;
        }
        const Pattern* longest = nullptr;
        for (const Pattern& pattern : patterns) {
            if ((longest == nullptr || pattern.units.size() > longest->units.size()) &&
                matchesAt(units, at, pattern.units)) {
                longest = &pattern;
            }
        }
        if (longest == nullptr) {
            ++at;
            continue;
        }
        found.push_back({at, longest->units.size() * units.width(), longest->replacement});
        at += found.back().length;
    }
    return found;
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string scrubText(std::string_view utf8, const PrivateNames& names) {
    std::string out;
    std::size_t copied = 0;
    for (const Found& found : findAll(Units(bytesOf(utf8), 1), patterns(names, 1))) {
        out.append(utf8.substr(copied, found.at - copied));
        out += encodeUtf8(found.replacement);
        copied = found.at + found.length;
    }
    out.append(utf8.substr(copied));
    return out;
}

void scrubBinary(std::span<std::uint8_t> bytes, const PrivateNames& names) {
    for (const std::size_t width : {1u, 2u}) {
        for (const Found& found : findAll(Units(bytes, width), patterns(names, width))) {
            for (std::size_t i = 0; i < found.length; ++i) bytes[found.at + i] = i % width == 0 ? '#' : 0;
        }
    }
}

bool containsPrivateName(std::span<const std::uint8_t> bytes, const PrivateNames& names) {
    for (const std::size_t width : {1u, 2u}) {
        if (!findAll(Units(bytes, width), patterns(names, width)).empty()) return true;
    }
    return false;
}

}  // namespace camsub::support
