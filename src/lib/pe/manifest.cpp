/*
 * Reads the dependent assemblies out of a manifest with a small, strict XML reader that works in
 * one forward pass over the text. The read loop finds each tag, keeps the open elements on a
 * stack, and calls enter before an element is pushed and leave before it is popped; those two
 * collect one identity per dependentAssembly. Any malformed tag, bad identity or exceeded limit
 * refuses the whole manifest, so a caller gets a complete list or nothing. An empty list means a
 * well-formed manifest without win32 dependencies.
 */
#include "pe/manifest.h"

#include <algorithm>
#include <cstdint>

#include "pe/dll_names.h"

namespace camsub::pe {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kMaxDepth = 32;
constexpr std::size_t kMaxAttributes = 32;
constexpr std::size_t kMaxIdentityText = 256;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Bytes of 0x80 and above count as name characters, so UTF-8 names are taken whole without being
// decoded.
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The name without its namespace prefix ("asmv1:assembly" -> "assembly").
std::string_view localName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Stricter than isNameChar: no colon and no byte above ASCII. Path separators and spaces are
// refused too, so an accepted text is a single plain path component at most.
bool identityText(std::string_view text) {
    return !text.empty() && text.size() <= kMaxIdentityText && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

bool fourPartVersion(std::string_view version) {
    std::size_t parts = 0;
    // The <= lets the loop run once more after a trailing dot: in "1.2.3.4." the last start is 8,
    // the size, and the empty part there is refused. With < that text would pass as four parts.
    for (std::size_t start = 0; start <= version.size(); ++parts) {
        const std::size_t end = std::min(version.find('.', start), version.size());
        const std::string_view part = version.substr(start, end - start);
        // Five digits at most keep the value within 99999, so it cannot overflow before the 0xFFFF
        // check.
        if (part.empty() || part.size() > 5) return false;
        std::uint32_t value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
        }
        if (value > 0xFFFF) return false;
        start = end + 1;
    }
    return parts == 4;
}

// The name is a view into the manifest text, while the value is owned because replacing entities
// can make it differ from the text.
struct Attribute {
    std::string_view name;  // local name
    std::string value;      // entities replaced
};

struct Tag {
    std::string_view name;  // as written, prefix included
    std::vector<Attribute> attributes;
    bool closing = false;
    bool empty = false;  // "<name/>"
};

// Serves one read() only: the position and stack are not reset, and the result is moved out. The
// text must outlive the reader, since tag names and the stack are views into it.
class ManifestReader {
public:
    explicit ManifestReader(std::string_view text) : text_(text) {}

    std::optional<std::vector<AssemblyIdentity>> read() {
        bool rootSeen = false;
        while (!broken_) {
            const std::size_t open = text_.find('<', at_);
            if (open == std::string_view::npos) break;
            at_ = open;
            // skip also returns true when the end mark is missing; it then sets broken_, which
            // stops the loop and refuses the manifest.
            if (skip("<?", "?>") || skip("<!--", "-->")) continue;
            if (skip("<![CDATA[", "]]>")) {
                if (stack_.empty()) return std::nullopt;
                continue;
            }
            // Must come after the comment and CDATA tests, since both of those also begin with
            // "<!".
            if (text_.substr(at_).starts_with("<!")) return std::nullopt;  // a document type: never in a manifest
            std::optional<Tag> tag = readTag();
            if (!tag) return std::nullopt;
            if (tag->closing) {
                // Names are compared as written, prefix included. The empty-stack test comes first
                // because back() and leave() need an open element.
                if (stack_.empty() || stack_.back() != tag->name || !leave()) return std::nullopt;
                continue;
            }
            if (stack_.empty()) {
                if (rootSeen || localName(tag->name) != "assembly") return std::nullopt;
                rootSeen = true;
            }
            // enter runs before the push, so it sees only the ancestors on the stack. The path
            // tests in enter and inDependentAssembly count on this.
            if (stack_.size() == kMaxDepth || !enter(*tag)) return std::nullopt;
            stack_.push_back(tag->name);
            // An empty element gets no closing tag, so it is closed here, with the same checks as
            // any other.
            if (tag->empty && !leave()) return std::nullopt;
        }
        if (broken_ || !rootSeen || !stack_.empty()) return std::nullopt;
        return std::move(dependencies_);
    }

private:
    // Skips "<start ... end" at the reading place; false when it does not start there.
    bool skip(std::string_view start, std::string_view end) {
        if (!text_.substr(at_).starts_with(start)) return false;
        // The search starts behind the opening mark, so "<!-->" does not count as a closed
        // comment.
        const std::size_t close = text_.find(end, at_ + start.size());
        broken_ = close == std::string_view::npos;
        at_ = broken_ ? text_.size() : close + end.size();
        return true;
    }

    bool atEnd() const { return at_ >= text_.size(); }
    void skipSpace() {
        while (!atEnd() && isSpace(text_[at_])) ++at_;
    }
    std::string_view name() {
        const std::size_t start = at_;
        while (!atEnd() && isNameChar(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }

    // The five entities XML predefines; any other reference is not read.
    std::optional<std::string> unescape(std::string_view raw) {
        std::string value;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                value += raw[i];
                continue;
            }
            const std::size_t semicolon = raw.find(';', i);
            if (semicolon == std::string_view::npos) return std::nullopt;
            const std::string_view entity = raw.substr(i + 1, semicolon - i - 1);
            if (entity == "lt")
                value += '<';
            else if (entity == "gt")
                value += '>';
            else if (entity == "amp")
                value += '&';
            else if (entity == "quot")
                value += '"';
            else if (entity == "apos")
                value += '\'';
            else
                return std::nullopt;
            // Continues behind the semicolon, so replaced text is not read again: "&amp;lt;" gives
            // "&lt;", not "<".
            i = semicolon;
        }
        return value;
    }

    // The tag at the reading place, from its '<' to its '>'.
    std::optional<Tag> readTag() {
        Tag tag;
        ++at_;
        if (!atEnd() && text_[at_] == '/') {
            tag.closing = true;
            ++at_;
        }
        tag.name = name();
        if (tag.name.empty()) return std::nullopt;
        while (true) {
            const std::size_t before = at_;
            skipSpace();
            if (atEnd()) return std::nullopt;
            if (text_[at_] == '>') {
                ++at_;
                return tag;
            }
            // After its name a closing tag may hold only white space.
            if (tag.closing) return std::nullopt;
            if (text_.substr(at_).starts_with("/>")) {
                at_ += 2;
                tag.empty = true;
                return tag;
            }
            // Attributes are set apart by white space.
            if (at_ == before || tag.attributes.size() == kMaxAttributes) return std::nullopt;
            const std::string_view attribute = name();
            skipSpace();
            if (attribute.empty() || atEnd() || text_[at_] != '=') return std::nullopt;
            ++at_;
            skipSpace();
            if (atEnd() || (text_[at_] != '"' && text_[at_] != '\'')) return std::nullopt;
            const char quote = text_[at_++];
            const std::size_t close = text_.find(quote, at_);
            if (close == std::string_view::npos) return std::nullopt;
            const std::string_view raw = text_.substr(at_, close - at_);
            at_ = close + 1;
            std::optional<std::string> value = unescape(raw);
            // Tests the raw text, not the value: a literal '<' is refused, while "&lt;" is
            // allowed.
            if (raw.find('<') != std::string_view::npos || !value) return std::nullopt;
            // Compared without prefixes, so "x:name" and "name" in one tag count as a repeat;
            // lookups by local name thus stay unambiguous.
            const bool repeated = std::any_of(tag.attributes.begin(), tag.attributes.end(),
                                              [&](const Attribute& a) { return a.name == localName(attribute); });
            if (repeated) return std::nullopt;
            tag.attributes.push_back({localName(attribute), std::move(*value)});
        }
    }

    // Where the element opened lies: assembly/dependency/dependentAssembly/assemblyIdentity.
    bool inDependentAssembly() const {
        return stack_.size() == 3 && localName(stack_[1]) == "dependency" &&
               localName(stack_[2]) == "dependentAssembly";
    }

    bool enter(const Tag& tag) {
        // Each dependentAssembly starts with a fresh count, so nothing carries over from the one
        // before.
        if (localName(tag.name) == "dependentAssembly" && stack_.size() == 2 && localName(stack_[1]) == "dependency") {
            identities_ = 0;
            current_.reset();
        }
        if (localName(tag.name) != "assemblyIdentity" || !inDependentAssembly()) return true;
        if (++identities_ > 1) return false;
        const auto value = [&](std::string_view wanted) -> const std::string* {
            for (const Attribute& a : tag.attributes) {
                if (a.name == wanted) return &a.value;
            }
            return nullptr;
        };
        const std::string* type = value("type");
        const std::string* name = value("name");
        const std::string* version = value("version");
        const std::string* architecture = value("processorArchitecture");
        const std::string* token = value("publicKeyToken");
        // Checked before the type, so a malformed identity refuses the manifest even when it is
        // not a win32 one.
        if (name == nullptr || !identityText(*name) || version == nullptr || !fourPartVersion(*version)) return false;
        // The architecture may be absent. "*" is allowed by name because identityText would refuse
        // it.
        if (architecture != nullptr && (architecture->empty() || architecture->size() > 16 ||
                                        (*architecture != "*" && !identityText(*architecture)))) {
            return false;
        }
        if (token != nullptr && (token->size() != 16 || !std::all_of(token->begin(), token->end(), isHexDigit))) {
            return false;
        }
        // Only win32 assemblies hold DLLs the loader takes.
        if (type == nullptr || !equalIgnoringAsciiCase(*type, "win32")) return true;
        // Held here until leave closes the dependentAssembly. An absent architecture or token
        // becomes an empty string.
        current_ = AssemblyIdentity{*name, *version, architecture ? lowerAscii(*architecture) : std::string(),
                                    token ? lowerAscii(*token) : std::string()};
        return true;
    }

    // Closes the innermost element.
    bool leave() {
        // The element being closed is still on the stack, hence size 3 here against size 2 in
        // enter.
        if (localName(stack_.back()) == "dependentAssembly" && stack_.size() == 3 &&
            localName(stack_[1]) == "dependency") {
            // Identities of other types count as well: such a dependency is valid but leaves
            // current_ empty and adds nothing. One without an identity is refused.
            if (identities_ != 1) return false;
            if (current_) {
                // One dependency too many refuses the manifest; the list is not cut short.
                if (dependencies_.size() == kMaxDependentAssemblies) return false;
                dependencies_.push_back(std::move(*current_));
                current_.reset();
            }
        }
        stack_.pop_back();
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    bool broken_ = false;  // a comment or declaration without its end
    // Names of the open elements as written, outermost first.
    std::vector<std::string_view> stack_;
    std::size_t identities_ = 0;
    std::optional<AssemblyIdentity> current_;
    std::vector<AssemblyIdentity> dependencies_;
};

}  // namespace

std::optional<std::vector<AssemblyIdentity>> readManifestDependencies(std::string_view manifest) {
    // Removed before the size check, so the mark does not count towards the limit.
    if (manifest.starts_with(kByteOrderMark)) manifest.remove_prefix(kByteOrderMark.size());
    // UTF-16 and anything else with a zero byte is not read.
    if (manifest.size() > kMaxManifestBytes || manifest.find('\0') != std::string_view::npos) return std::nullopt;
    return ManifestReader(manifest).read();
}

}  // namespace camsub::pe
