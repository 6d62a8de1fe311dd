/*
 * Finds the user, computer and domain names and the profile folder in bytes and masks them, in
 * plain text, binary data and recorded scenarios. A search builds a Matcher from the names, calls
 * addPatterns for the encodings it wants and then findAll, which returns places in rising order
 * that do not overlap. scrubText puts words there and may change the length, scrubBinary
 * overwrites and keeps it, and scrubScenario chooses between them by the first word of a line.
 * containsPrivateName searches with the same patterns as scrubBinary.
 */
#include "support/privacy.h"

#include <algorithm>
#include <bitset>

#include "scenario/hex_bytes.h"
#include "scenario/scenario_words.h"
#include "text/utf8.h"
#include "text/utf8_decode.h"

namespace camsub::support {
namespace {

// What each name is written as in a scrubbed text.
constexpr std::u16string_view kProfileWord = u"%USERPROFILE%";
constexpr std::u16string_view kUserWord = u"%USERNAME%";
constexpr std::u16string_view kComputerWord = u"%COMPUTERNAME%";
constexpr std::u16string_view kDomainWord = u"%USERDOMAIN%";
// findAll passes over these, so scrubbed text can be scrubbed or tested again: a user called
// "username" would otherwise be found inside %USERNAME%.
constexpr std::array<std::u16string_view, 4> kReplacements{kProfileWord, kUserWord, kComputerWord, kDomainWord};

// How the bytes are read for a name: UTF-8, UTF-16LE from any byte offset,
// or one of the machine's code pages, a byte to a character.
enum class Encoding { Utf8, Utf16, CodePage };

// One name as it is looked for in one encoding: its units upcased (UTF-16
// units for UTF-8 and UTF-16, bytes one to a unit for a code page).
struct Pattern {
    Encoding encoding;
    const CodePage* codePage;  // for Encoding::CodePage
    std::u16string units;
    bool alone;  // a short name: only where no letter or digit stands beside it
    std::u16string_view replacement;
};

struct Found {
    std::size_t at = 0;
    std::size_t length = 0;  // in bytes
    // Points into the Matcher's own list, so a Found is valid only while that Matcher lives and
    // gets no further patterns.
    const Pattern* pattern = nullptr;
};

bool isAsciiWord(char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

// A letter or digit beside a short name: ASCII ones, and every character
// beyond ASCII, which in the alphabets of the world is a letter more often
// than not.
bool isWordUnit(char32_t unit) { return unit >= 0x80 || isAsciiWord(static_cast<char16_t>(unit)); }

// The code point of the UTF-8 sequence at `at`; length 0 where none begins there.
Utf8CodePoint decodeAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return decodeUtf8At(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), at);
}

// Holds the patterns of one search. It keeps a reference to the names and not a copy, so they have
// to outlive it, and a search before addPatterns finds nothing.
class Matcher {
public:
    explicit Matcher(const PrivateNames& names) : names_(names) {}

    char16_t upcase(char16_t unit) const {
        // The table is indexed by any 16-bit unit and so needs 65536 entries. Without one, only a
        // to z are folded, and other letters match in their given case only.
        if (!names_.upcase.empty()) return names_.upcase[unit];
        return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
    }

    // The patterns for `encodings`, each name in each encoding that can write it.
    void addPatterns(std::initializer_list<Encoding> encodings) {
        std::vector<std::pair<std::u16string, std::u16string_view>> named;
        for (const std::u16string& folder : {names_.profileFolder, names_.profileFolderShort}) {
            std::u16string_view trimmed = folder;
            while (!trimmed.empty() && (trimmed.back() == u'\\' || trimmed.back() == u'/')) trimmed.remove_suffix(1);
            if (trimmed.empty()) continue;
            // Paths also occur with escaped backslashes or with slashes: C:\Users\x is looked for
            // as C:\\Users\\x and C:/Users/x as well.
            std::u16string doubled;
            std::u16string forward;
            for (char16_t unit : trimmed) {
                doubled += unit == u'\\' ? std::u16string_view(u"\\\\") : std::u16string_view(&unit, 1);
                forward += unit == u'\\' ? u'/' : unit;
            }
            for (std::u16string form : {std::u16string(trimmed), doubled, forward}) {
                named.emplace_back(std::move(form), kProfileWord);
            }
        }
        named.emplace_back(names_.user, kUserWord);
        named.emplace_back(names_.computer, kComputerWord);
        named.emplace_back(names_.domain, kDomainWord);
        for (const auto& [name, replacement] : named) {
            if (name.empty()) continue;
            // Counted in UTF-16 units, as in privacyStatement, so that what the user is told fits
            // what is masked.
            const bool alone = name.size() < kShortestNameMaskedEverywhere;
            const std::string asUtf8 = encodeUtf8(name);
            for (const Encoding encoding : encodings) {
                // UTF-8 patterns keep UTF-16 units too, because upcasing works on those; matchUtf8
                // decodes the bytes to compare.
                if (encoding != Encoding::CodePage) {
                    std::u16string units;
                    for (char16_t unit : name) units += upcase(unit);
                    add({encoding, nullptr, std::move(units), alone, replacement});
                    continue;
                }
                for (const CodePage& page : names_.codePages) {
                    const std::optional<std::string> bytes = page.encode ? page.encode(name) : std::nullopt;
                    // The same bytes as in UTF-8 are found as UTF-8 already.
                    if (!bytes || bytes->empty() || *bytes == asUtf8) continue;
                    std::u16string units;
                    // Without the cast, bytes from 0x80 up would be negative indexes where char is
                    // signed.
                    for (char byte : *bytes) units += page.upcase[static_cast<std::uint8_t>(byte)];
                    add({encoding, &page, std::move(units), alone, replacement});
                }
            }
        }
    }

    // Every occurrence, from the start, the longest where several begin at
    // one place; the replacement words are passed over.
    std::vector<Found> findAll(std::span<const std::uint8_t> bytes) const {
        std::vector<Found> found;
        std::size_t at = 0;
        while (at < bytes.size()) {
            if (const std::size_t skip = replacementAt(bytes, at); skip > 0) {
                at += skip;
                continue;
            }
            Found longest;
            for (const Pattern& pattern : patterns_) {
                const std::size_t length = matchAt(bytes, at, pattern);
                // With the names ab and abcd both found at one place, abcd is masked whole and no
                // cd is left behind. At equal length the pattern added first stays: a user and a
                // computer of the same name both become %USERNAME%.
                if (length > longest.length) longest = {at, length, &pattern};
            }
            if (longest.pattern == nullptr) {
                // One byte on, not two, so UTF-16 is found at odd offsets as well.
                ++at;
                continue;
            }
            found.push_back(longest);
            at += longest.length;
        }
        return found;
    }

private:
    void add(Pattern pattern) {
        // front() needs a unit, which addPatterns ensures by passing on neither empty names nor
        // empty encoded bytes.
        firstUnits_.set(pattern.units.front());
        patterns_.push_back(std::move(pattern));
    }

    static std::size_t replacementAt(std::span<const std::uint8_t> bytes, std::size_t at) {
        if (bytes[at] != '%') return 0;
        // The words are ASCII: a byte each, in UTF-8 and in every code page alike.
        for (const std::u16string_view word : kReplacements) {
            if (at + word.size() <= bytes.size() && std::equal(word.begin(), word.end(), bytes.begin() + at)) {
                return word.size();
            }
        }
        return 0;
    }

    // The length in bytes of `pattern` at `at`, 0 where it is not there.
    std::size_t matchAt(std::span<const std::uint8_t> bytes, std::size_t at, const Pattern& pattern) const {
        switch (pattern.encoding) {
            case Encoding::Utf16: return matchUtf16(bytes, at, pattern);
            case Encoding::Utf8: return matchUtf8(bytes, at, pattern);
            case Encoding::CodePage: return matchCodePage(bytes, at, pattern);
        }
        return 0;
    }

    std::size_t matchUtf16(std::span<const std::uint8_t> bytes, std::size_t at, const Pattern& pattern) const {
        const auto unitAt = [&](std::size_t offset) {
            return static_cast<char16_t>(bytes[offset] | (bytes[offset + 1] << 8));
        };
        const std::size_t length = 2 * pattern.units.size();
        // The length test has to come first: a pattern has at least one unit, so it also shows
        // that the two bytes read by unitAt(at) exist. The bit set then rejects a unit that begins
        // no pattern, before the loop.
        if (length > bytes.size() - at || !firstUnits_.test(upcase(unitAt(at)))) return 0;
        for (std::size_t i = 0; i < pattern.units.size(); ++i) {
            if (upcase(unitAt(at + 2 * i)) != pattern.units[i]) return 0;
        }
        if (pattern.alone) {
            // Neighbours are read on the same two-byte grid as the match; a single byte left
            // before or after it is no unit and does not count.
            if (at >= 2 && isWordUnit(unitAt(at - 2))) return 0;
            if (at + length + 2 <= bytes.size() && isWordUnit(unitAt(at + length))) return 0;
        }
        return length;
    }

    std::size_t matchUtf8(std::span<const std::uint8_t> bytes, std::size_t at, const Pattern& pattern) const {
        // `i` counts units and `end` counts bytes, which differ: é is one unit but the two bytes
        // C3 A9.
        std::size_t end = at;
        for (std::size_t i = 0; i < pattern.units.size();) {
            const Utf8CodePoint point = decodeAt(bytes, end);
            if (point.length == 0) return 0;
            if (point.value < 0x10000) {
                if (upcase(static_cast<char16_t>(point.value)) != pattern.units[i]) return 0;
                ++i;
            } else {
                // A character beyond U+FFFF stands in the pattern as a surrogate pair. For U+1F600
                // the offset is F600, giving D83D and DE00, and both must match.
                const char32_t offset = point.value - 0x10000;
                if (i + 1 >= pattern.units.size() || pattern.units[i] != 0xD800 + (offset >> 10) ||
                    pattern.units[i + 1] != 0xDC00 + (offset & 0x3FF)) {
                    return 0;
                }
                i += 2;
            }
            end += point.length;
        }
        if (pattern.alone) {
            if (at > 0) {
                // The character before: back over its continuation bytes to its lead.
                std::size_t start = at - 1;
                while (start > 0 && at - start < 4 && (bytes[start] & 0xC0) == 0x80) --start;
                const Utf8CodePoint previous = decodeAt(bytes, start);
                // For é before the name, start has moved back from A9 to C3 and the two decoded
                // bytes end exactly at `at`. If the sequence does not end there, the bytes are
                // broken UTF-8, and a last byte beyond ASCII counts as a letter.
                const bool whole = previous.length == at - start;
                if (whole ? isWordUnit(previous.value) : bytes[at - 1] >= 0x80) return 0;
            }
            if (end < bytes.size()) {
                const Utf8CodePoint next = decodeAt(bytes, end);
                if (next.length != 0 ? isWordUnit(next.value) : bytes[end] >= 0x80) return 0;
            }
        }
        return end - at;
    }

    static std::size_t matchCodePage(std::span<const std::uint8_t> bytes, std::size_t at, const Pattern& pattern) {
        const std::size_t length = pattern.units.size();
        if (length > bytes.size() - at) return 0;
        const auto& upcase = pattern.codePage->upcase;
        for (std::size_t i = 0; i < length; ++i) {
            if (upcase[bytes[at + i]] != pattern.units[i]) return 0;
        }
        if (pattern.alone) {
            if (at > 0 && isWordUnit(bytes[at - 1])) return 0;
            if (at + length < bytes.size() && isWordUnit(bytes[at + length])) return 0;
        }
        return length;
    }

    const PrivateNames& names_;
    std::vector<Pattern> patterns_;
    std::bitset<65536> firstUnits_;
};

std::span<const std::uint8_t> viewOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out += i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ";
        out += parts[i];
    }
    return out;
}

}  // namespace

std::string scrubText(std::string_view utf8, const PrivateNames& names) {
    // UTF-16 inside a text (a camera library's output may hold any bytes) is
    // overwritten in place, as in a binary file: a word there would split its units.
    std::string text(utf8);
    // Runs to its end before the second search, which then reads the changed text. Since the
    // length stays, the places found remain right while they are overwritten.
    Matcher wide(names);
    wide.addPatterns({Encoding::Utf16});
    for (const Found& found : wide.findAll(viewOf(text))) {
        for (std::size_t i = 0; i < found.length; ++i) text[found.at + i] = i % 2 == 0 ? '#' : '\0';
    }
    Matcher matcher(names);
    matcher.addPatterns({Encoding::Utf8, Encoding::CodePage});
    std::string out;
    std::size_t copied = 0;
    for (const Found& found : matcher.findAll(viewOf(text))) {
        // Rising places without overlap keep this difference from going below zero. A match at 5
        // of length 8 copies bytes 0 to 4, adds its word and goes on from 13.
        out.append(text, copied, found.at - copied);
        out += encodeUtf8(found.pattern->replacement);
        copied = found.at + found.length;
    }
    out.append(text, copied);
    return out;
}

void scrubBinary(std::span<std::uint8_t> bytes, const PrivateNames& names) {
    Matcher matcher(names);
    matcher.addPatterns({Encoding::Utf8, Encoding::Utf16, Encoding::CodePage});
    for (const Found& found : matcher.findAll(bytes)) {
        const bool wide = found.pattern->encoding == Encoding::Utf16;
        // Every byte becomes # in UTF-8 and code pages; in UTF-16 the high bytes become 0, so each
        // unit reads as #. The length stays, so offsets stored in a binary file still fit.
        for (std::size_t i = 0; i < found.length; ++i) bytes[found.at + i] = !wide || i % 2 == 0 ? '#' : 0;
    }
}

ScrubbedScenario scrubScenario(std::string_view text, const PrivateNames& names) {
    ScrubbedScenario out;
    // The first camera line raises this to 0, so the list of masked answers counts from camera 0.
    int camera = -1;
    while (!text.empty()) {
        // A last line without a line feed ends at the end of the text. The line feed is kept in
        // `line`, so at least one byte is removed in each round and the loop ends.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string line(text.substr(0, std::min(end + 1, text.size())));
        text.remove_prefix(line.size());
        // A setting's word may be indented, as the recorder indents a camera's.
        const std::size_t keyAt = std::min(line.find_first_not_of(" \t"), line.size());
        const std::size_t keyEnd = std::min(line.find_first_of(" \t\r\n", keyAt), line.size());
        const std::string_view key = std::string_view(line).substr(keyAt, keyEnd - keyAt);
        const std::size_t valueAt = std::min(line.find_first_not_of(" \t", keyEnd), line.size());
        std::size_t valueEnd = line.size();
        while (valueEnd > valueAt && (line[valueEnd - 1] == '\n' || line[valueEnd - 1] == '\r')) --valueEnd;
        // A writable view into `line`: scrubBinary changes the line itself through it. Giving
        // `line` a new text ends the view, so `value` must not be used after that.
        const auto value = std::span(reinterpret_cast<std::uint8_t*>(line.data()) + valueAt, valueEnd - valueAt);
        const auto masked = [&](const char* answer) {
            out.masked.push_back("camera " + std::to_string(camera) + "'s " + answer);
        };
        if (key == scenario::kCamera) {
            ++camera;
        } else if (key == scenario::kName || key == scenario::kSerial) {
            const std::vector<std::uint8_t> before(value.begin(), value.end());
            scrubBinary(value, names);
            if (!std::equal(before.begin(), before.end(), value.begin())) {
                masked(key == scenario::kName ? "name" : "serial number");
            }
        } else if (key == scenario::kRecord) {
            // A record is written as hex digits, in which a name cannot be seen; it is decoded,
            // masked as bytes and written again.
            scenario::HexReading reading =
                scenario::readHexBytes(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
            const std::vector<unsigned char> before = reading.bytes;
            if (!reading.wrongAt) {
                scrubBinary(std::span(reinterpret_cast<std::uint8_t*>(reading.bytes.data()), reading.bytes.size()),
                            names);
            }
            // An unchanged record keeps its line exactly as it was, with its own way of writing
            // the digits.
            if (reading.bytes != before) {
                line = line.substr(0, valueAt) + scenario::hexBytes(reading.bytes.data(), reading.bytes.size()) +
                       line.substr(valueEnd);
                masked("record");
            }
        } else {
            line = scrubText(line, names);
        }
        out.text += line;
    }
    return out;
}

bool containsPrivateName(std::span<const std::uint8_t> bytes, const PrivateNames& names) {
    Matcher matcher(names);
    matcher.addPatterns({Encoding::Utf8, Encoding::Utf16, Encoding::CodePage});
    return !matcher.findAll(bytes).empty();
}

std::string privacyStatement(const PrivateNames& names) {
    std::vector<std::string> encodings{"UTF-8", "UTF-16"};
    for (const CodePage& page : names.codePages) encodings.push_back(page.title);
    const bool shortForm = !names.profileFolderShort.empty() && names.profileFolderShort != names.profileFolder;
    std::string out = "No user name, computer name or domain is in it, and your profile folder" +
                      std::string(shortForm ? " (in its long and its short form)" : "") +
                      " is written %USERPROFILE%: each is masked wherever it occurs, in any case, in " +
                      joined(encodings) + ".\n";
    const std::pair<const std::u16string*, const char*> named[] = {
        {&names.user, "user name"}, {&names.computer, "computer name"}, {&names.domain, "domain"}};
    for (const auto& [name, what] : named) {
        // Names at or above the limit are masked everywhere and need no such line; an empty one is
        // not searched for.
        if (name->empty() || name->size() >= kShortestNameMaskedEverywhere) continue;
        out += std::string("The ") + what + " has only " + std::to_string(name->size()) +
               (name->size() == 1 ? " letter" : " letters") +
               ": it is masked only where no letter or digit stands beside it, so that the dumps still read.\n";
    }
    return out;
}

}  // namespace camsub::support
