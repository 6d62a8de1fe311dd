/*
 * Judges whether an archive entry's name can serve as a relative path on Windows, and folds names
 * to a key in which ASCII case makes no difference. The checks go from the whole name over its
 * characters to the components between slashes; the first that fails gives its reason, and an
 * empty reason means that none did. Reasons are string literals, so they outlive the name.
 */
#include "archive/entry_name.h"

#include <algorithm>

#include "text/utf8_decode.h"

namespace camsub::archive {
namespace {

// Unlike std::tolower this ignores the locale and accepts negative char values, so the bytes of
// multi-byte UTF-8 characters pass unchanged.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// Windows opens a device for these names in any folder, whatever extension
// follows them: COM and LPT with a digit or a superscript one, two or three.
bool isDeviceName(std::string_view component) {
    // The cut is at the first dot, not the last: "nul .tar.gz" gives "nul ", and the loop below
    // leaves "nul", which is refused.
    std::string_view base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (equalsIgnoringCase(base, device)) return true;
    }
    if (base.size() < 4 ||
        !(equalsIgnoringCase(base.substr(0, 3), "COM") || equalsIgnoringCase(base.substr(0, 3), "LPT"))) {
        return false;
    }
    // A digit is one byte and a superscript two in UTF-8, so "COM1" is caught by its size, while
    // the "10" of "COM10" matches neither form.
    const std::string_view number = base.substr(3);
    if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
    return number == "\u00B9" || number == "\u00B2" || number == "\u00B3";
}

std::string_view unsafeComponentReason(std::string_view component) {
    if (component.empty()) return "it has an empty component";
    if (component == "." || component == "..") return "it has a '.' or '..' component";
    // Windows drops trailing dots and spaces, so "a.txt." would land on "a.txt".
    if (component.back() == '.' || component.back() == ' ') return "a component ends in a dot or a space";
    if (isDeviceName(component)) return "a component is a Windows device name";
    return {};
}

}  // namespace

std::string_view unsafeEntryNameReason(std::string_view name) {
    if (name.empty()) return "it is empty";
    if (name.size() > kMostEntryNameBytes) return "it is longer than an entry name may be";
    if (!isValidUtf8(name)) return "it is not valid UTF-8";
    for (char c : name) {
        // Where char is signed, the bytes of non-ASCII characters are negative and would otherwise
        // count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return "it holds a control character";
        if (c == '\\') return "it holds a backslash";
        if (c == ':') return "it holds a colon";
        if (std::string_view("<>\"|?*").find(c) != std::string_view::npos) {
            return "it holds a character Windows refuses in file names";
        }
    }
    if (name.front() == '/') return "it is an absolute path";
    // A trailing slash is refused too: for "a/" start becomes 2, the size of the name, and the
    // last component is empty.
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view reason = unsafeComponentReason(name.substr(start, end - start));
        if (!reason.empty()) return reason;
        if (end == name.size()) return {};
        start = end + 1;
    }
}

// Letters outside ASCII keep their case, so names that differ only in "É" and "é" get different
// keys.
std::string entryNameKey(std::string_view name) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), lowerAscii);
    return key;
}

}  // namespace camsub::archive
