/*
 * Writes a bundle's manifest as JSON, reads one back with a small strict parser and compares its
 * list with an archive's entries. parseManifest moves one Reader over the text: object() hands
 * each key to a callback, which reads the value from the same position, and readFiles and readFile
 * nest in the same way. A step that fails returns false up through its callers, while the Reader
 * keeps the reason for the result. checkAgainstManifest uses no parser; it relies on both lists
 * writing hashes in the same lowercase form.
 */
#include "support/manifest.h"

#include <map>
#include <set>

#include "support/bundle_layout.h"
#include "text/json_string.h"
#include "text/utf16.h"
#include "text/utf8.h"
#include "text/utf8_decode.h"

namespace camsub::support {
namespace {

// Written by manifestJson and compared whole by parseManifest, so after a change here manifests
// written before it are refused.
constexpr std::string_view kFormat = "camsub-support bundle 1";
constexpr std::string_view kManifestName = bundle::kManifest;
// Up to 2^53 a double holds every whole number exactly, so JSON tools that read numbers as doubles
// get the same size.
constexpr std::uint64_t kLargestSize = std::uint64_t{1} << 53;

// A name as a JSON string literal. Names are UTF-8; one that is not is
// written as U+FFFD, which names no file, so it never passes as another.
std::string quoted(std::string_view utf8) { return encodeUtf8(jsonString(decodeUtf8(utf8).value_or(u"\uFFFD"))); }

// One pass over the text, refusing at the first thing out of place; the
// first reason is kept.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Failure is told by the text alone: a reason given to fail() must not be empty.
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // Returns false in every case, so a caller can record and leave in one expression, as in
    // `return take(c) || fail(...)`.
    bool fail(std::string reason) {
        if (error_.empty()) error_ = std::move(reason);
        return false;
    }

    void skipSpace() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }

    // Skips space, then takes `c` if it comes next.
    bool take(char c) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    bool expect(char c, std::string_view what) {
        return take(c) || fail("the manifest has something else where " + std::string(what) + " belongs");
    }

    bool atEnd() {
        skipSpace();
        return at_ == text_.size();
    }

    // The members of an object, each key handed to `member` with the reader
    // at its value: `{` is taken here, up to and with the closing `}`.
    template <typename Member>
    bool object(std::string_view what, Member member) {
        // Repeated or missing keys are left to the callback and the caller; an empty object is
        // true here. After a comma a key must follow, so {"a": 1,} is refused at the closing
        // brace.
        if (!expect('{', what)) return false;
        if (take('}')) return true;
        do {
            std::string key;
            if (!string(key, "a key") || !expect(':', "a colon") || !member(key)) return false;
        } while (take(','));
        return expect('}', "the end of " + std::string(what));
    }

    bool string(std::string& out, std::string_view what) {
        if (!take('"')) return fail("the manifest has something else where " + std::string(what) + " belongs");
        out.clear();
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            // Without the cast, bytes of a multi-byte UTF-8 character would be negative where char
            // is signed and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return fail("the manifest has a control character in a string");
            if (c != '\\') {
                out += c;
            } else if (!escape(out)) {
                return false;
            }
        }
        return fail("the manifest ends inside a string");
    }

    bool number(std::uint64_t& out, std::string_view what) {
        skipSpace();
        const std::size_t start = at_;
        out = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            out = out * 10 + static_cast<std::uint64_t>(text_[at_++] - '0');
            // Checked after each digit: the value before the step is at most 2^53, so ten times it
            // plus 9 still fits 64 bits and cannot wrap.
            if (out > kLargestSize) return fail("the manifest gives " + std::string(what) + " as a number beyond 2^53");
        }
        // So 0 and 120 pass, while -1 has no digits, 007 has a leading zero and 1.5 or 1e3 goes on
        // as a fraction or exponent. Something else behind the digits, as in 12x, is left to the
        // caller, which finds no comma or closing brace there.
        const bool digits = at_ > start;
        const bool leadingZero = at_ - start > 1 && text_[start] == '0';
        const bool more = at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E');
        if (!digits || leadingZero || more) {
            return fail("the manifest has something else where " + std::string(what) + " belongs");
        }
        return true;
    }

private:
    // After a backslash: the character it stands for, as UTF-8.
    bool escape(std::string& out) {
        if (at_ == text_.size()) return fail("the manifest ends inside a string");
        const char c = text_[at_++];
        // Paired by position: n is at index 5 of the first text and the line feed at index 5 of
        // the second.
        constexpr std::string_view from = "\"\\/bfnrt";
        constexpr std::string_view to = "\"\\/\b\f\n\r\t";
        if (const std::size_t i = from.find(c); i != std::string_view::npos) {
            out += to[i];
            return true;
        }
        if (c != 'u') return fail("the manifest has an unknown escape in a string");
        std::u16string units(1, u'\0');
        if (!hexUnit(units[0])) return false;
        if (isHighSurrogate(units[0])) {
            units += u'\0';
            if (text_.substr(at_, 2) != "\\u" || (at_ += 2, !hexUnit(units[1])) || !isLowSurrogate(units[1])) {
                return fail("the manifest has half of a surrogate pair in a string");
            }
        } else if (isLowSurrogate(units[0])) {
            return fail("the manifest has half of a surrogate pair in a string");
        }
        out += encodeUtf8(units);
        return true;
    }

    bool hexUnit(char16_t& unit) {
        unit = 0;
        for (int i = 0; i < 4; ++i, ++at_) {
            // The end of the text reads as a NUL, which is no hex digit, so a cut-off escape fails
            // like a wrong one.
            const char c = at_ < text_.size() ? text_[at_] : '\0';
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit < 0) return fail("the manifest has a \\u escape without four hexadecimal digits");
            unit = static_cast<char16_t>(unit * 16 + digit);
        }
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string error_;
};

// Uppercase digits are refused because checkAgainstManifest compares hashes as plain text.
bool isSha256(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// One {"name": ..., "size": ..., "sha256": ...}, every key once.
bool readFile(Reader& reader, ManifestFile& file) {
    std::set<std::string> seen;
    const bool read = reader.object("a file", [&](const std::string& key) {
        if (!seen.insert(key).second)
            return reader.fail("a file of the manifest has the key " + quoted(key) + " twice");
        if (key == "name") return reader.string(file.name, "a file's name");
        if (key == "size") return reader.number(file.size, "a file's size");
        if (key == "sha256") return reader.string(file.sha256, "a file's SHA-256");
        return reader.fail("a file of the manifest has the unknown key " + quoted(key));
    });
    if (!read) return false;
    for (const char* key : {"name", "size", "sha256"}) {
        if (seen.count(key) == 0) return reader.fail("a file of the manifest has no " + quoted(key));
    }
    if (file.name.empty()) return reader.fail("the manifest lists a file with an empty name");
    if (!isSha256(file.sha256)) {
        return reader.fail("the manifest's SHA-256 of " + quoted(file.name) +
                           " is not 64 lowercase hexadecimal digits");
    }
    return true;
}

bool readFiles(Reader& reader, std::vector<ManifestFile>& files) {
    if (!reader.expect('[', "the list of files")) return false;
    if (reader.take(']')) return true;
    std::set<std::string> names;
    do {
        ManifestFile file;
        if (!readFile(reader, file)) return false;
        if (!names.insert(file.name).second) return reader.fail("the manifest lists " + quoted(file.name) + " twice");
        files.push_back(std::move(file));
    } while (reader.take(','));
    return reader.expect(']', "the end of the list of files");
}

}  // namespace

std::string manifestJson(int programBits, std::span<const ManifestFile> files) {
    std::string out = "{\n  \"format\": " + quoted(kFormat) + ",\n  \"programBits\": " + std::to_string(programBits) +
                      ",\n  \"files\": [";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ManifestFile& file = files[i];
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"name\": " + quoted(file.name) + ", \"size\": " + std::to_string(file.size) +
               ", \"sha256\": " + quoted(file.sha256) + "}";
    }
    out += files.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

ManifestRead parseManifest(std::string_view json) {
    ManifestRead result;
    // Has to come first: Reader copies string bytes as they are, so its strings are valid UTF-8
    // only if the whole text is.
    if (!isValidUtf8(json)) return {0, {}, "the manifest is not UTF-8 text"};
    Reader reader(json);
    std::set<std::string> seen;
    const bool read = reader.object("the manifest's object", [&](const std::string& key) {
        if (!seen.insert(key).second) return reader.fail("the manifest has the key " + quoted(key) + " twice");
        if (key == "files") return readFiles(reader, result.files);
        if (key == "programBits") {
            std::uint64_t bits = 0;
            if (!reader.number(bits, "the program's bitness")) return false;
            // A number too large for int may be changed by the cast, but bits itself is tested
            // next and a refused result is thrown away.
            result.programBits = static_cast<int>(bits);
            return bits == 32 || bits == 64 || reader.fail("the manifest's program bitness is neither 32 nor 64");
        }
        if (key != "format") return reader.fail("the manifest has the unknown key " + quoted(key));
        std::string format;
        if (!reader.string(format, "the format")) return false;
        return format == kFormat || reader.fail("the manifest's format is not " + quoted(kFormat));
    });
    // fail() only records here; its result is not needed because failed() decides below. With both
    // trailing text and a missing key, the trailing text is reported.
    if (read && !reader.atEnd()) reader.fail("the manifest has more after its object");
    for (const char* key : {"format", "programBits", "files"}) {
        if (read && seen.count(key) == 0) reader.fail("the manifest has no " + quoted(key));
    }
    // A fresh result is returned, so files read before the failure do not reach the caller.
    if (reader.failed()) return {0, {}, reader.error()};
    return result;
}

std::optional<std::string> checkAgainstManifest(std::span<const ManifestFile> entries,
                                                std::span<const ManifestFile> manifest) {
    std::map<std::string_view, const ManifestFile*> listed;
    for (const ManifestFile& file : manifest) {
        if (file.name == kManifestName) return "the manifest lists itself";
        listed.emplace(file.name, &file);
    }
    std::set<std::string_view> present;
    for (const ManifestFile& entry : entries) {
        // Two entries of one name: an extractor could lay out the one that was not checked.
        if (!present.insert(entry.name).second) return "the archive holds " + quoted(entry.name) + " twice";
        // Skipped only after the duplicate test, so a second manifest.json is refused too.
        if (entry.name == kManifestName) continue;
        const auto found = listed.find(entry.name);
        if (found == listed.end()) return quoted(entry.name) + " is in the archive but not in the manifest";
        if (found->second->size != entry.size) {
            return quoted(entry.name) + " has " + std::to_string(entry.size) + " bytes where the manifest says " +
                   std::to_string(found->second->size);
        }
        if (found->second->sha256 != entry.sha256) {
            return quoted(entry.name) + " does not have the SHA-256 the manifest gives";
        }
    }
    for (const ManifestFile& file : manifest) {
        if (present.count(file.name) == 0) return quoted(file.name) + " is in the manifest but not in the archive";
    }
    return std::nullopt;
}

}  // namespace camsub::support
