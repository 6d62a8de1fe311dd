/*
 * Renders one set of machine facts in two forms. The JSON form is built from the inside out: small
 * helpers turn values into finished JSON text, and object and array only lay that text out at a
 * given depth. The text form first collects pairs of name and value, then pads the names to a
 * common width. Both return UTF-8, converted from the UTF-16 the facts are held in.
 */
#include "support/machine_facts.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "text/json_string.h"
#include "text/utf8.h"

namespace camsub::support {
namespace {

using Members = std::vector<std::pair<std::u16string_view, std::string>>;

// Two spaces a level; `depth` must not be negative, or the cast would ask for a huge string.
std::string indent(int depth) { return std::string(static_cast<std::size_t>(2 * depth), ' '); }

std::string quoted(std::u16string_view text) { return encodeUtf8(jsonString(text)); }
std::string textOrNull(std::u16string_view text) { return text.empty() ? "null" : quoted(text); }
// Widens byte by byte, which is right for ASCII only; UTF-8 beyond ASCII would come out as wrong
// characters.
std::string textOrNull(std::string_view ascii) { return textOrNull(std::u16string(ascii.begin(), ascii.end())); }
std::string flag(bool value) { return value ? "true" : "false"; }

// `depth`: the depth of the line the object starts on.
std::string object(const Members& members, int depth) {
    if (members.empty()) return "{}";
    std::string text = "{\n";
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Only the key is quoted here. The value goes in as it stands, so it must already be JSON:
        // a quoted text, a number, true, false, null or a nested object or array.
        text += indent(depth + 1) + quoted(members[i].first) + ": " + members[i].second;
        text += i + 1 < members.size() ? ",\n" : "\n";
    }
    return text + indent(depth) + "}";
}

// Like object, takes elements that are finished JSON, and `depth` is that of the line the array
// starts on. Nested elements must have been built for depth + 1, as their inner lines are not
// indented again here.
std::string array(const std::vector<std::string>& elements, int depth) {
    if (elements.empty()) return "[]";
    std::string text = "[\n";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        text += indent(depth + 1) + elements[i];
        text += i + 1 < elements.size() ? ",\n" : "\n";
    }
    return text + indent(depth) + "]";
}

// The members are written in the order listed. An optional that holds no value becomes null, which
// keeps a signature not read apart from false, a file read and found without one.
std::string moduleJson(const ModuleFacts& module, int depth) {
    return object(
        {
            {u"path", textOrNull(module.path)},
            {u"size", module.size ? std::to_string(*module.size) : "null"},
            {u"fileVersion", textOrNull(module.fileVersion)},
            {u"productName", textOrNull(module.productName)},
            {u"companyName", textOrNull(module.companyName)},
            {u"fileDescription", textOrNull(module.fileDescription)},
            {u"sha256", textOrNull(std::string_view(module.sha256))},
            {u"signaturePresent", module.signaturePresent ? flag(*module.signaturePresent) : "null"},
            {u"error", textOrNull(module.error)},
        },
        depth);
}

// One line's worth: control characters would break the line or the terminal.
std::u16string oneLine(std::u16string_view text) {
    std::u16string line(text);
    // One unit is replaced by one unit, so the length stays the same and the column width measured
    // in machineFactsText still holds.
    std::replace_if(
        line.begin(), line.end(), [](char16_t unit) { return unit < 0x20 || unit == 0x7F; }, u'?');
    return line;
}

std::u16string fileName(std::u16string_view path) {
    // Takes either kind of slash; a path without one is returned whole.
    const std::size_t separator = path.find_last_of(u"\\/");
    return std::u16string(separator == std::u16string_view::npos ? path : path.substr(separator + 1));
}

std::u16string ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string joined(const std::vector<std::u16string>& parts) {
    std::u16string text;
    for (const std::u16string& part : parts) {
        // Empty parts are dropped before the comma is added, so a missing fact leaves no stray ",
        // " behind.
        if (part.empty()) continue;
        if (!text.empty()) text += u", ";
        text += part;
    }
    return text;
}

// Facts not known are left out instead of shown as null. A file that gave only a size and an error
// reads "1024 bytes, not read: ..." with the system's text at the end.
std::u16string moduleLine(const ModuleFacts& module) {
    std::vector<std::u16string> parts;
    if (!module.fileVersion.empty()) parts.push_back(u"version " + module.fileVersion);
    if (module.size) parts.push_back(ascii(std::to_string(*module.size)) + u" bytes");
    if (module.signaturePresent) parts.push_back(*module.signaturePresent ? u"signed" : u"not signed");
    if (!module.sha256.empty()) parts.push_back(u"SHA-256 " + ascii(module.sha256));
    if (!module.error.empty()) parts.push_back(u"not read: " + module.error);
    return joined(parts);
}

}  // namespace

std::string machineFactsJson(const MachineFacts& facts) {
    std::vector<std::string> modules;
    // The modules array starts on a line of depth 1 below, so its elements start at depth 2.
    for (const ModuleFacts& module : facts.modules) modules.push_back(moduleJson(module, 2));
    return object(
               {
                   {u"windowsVersion", textOrNull(facts.windowsVersion)},
                   {u"windowsProductName", textOrNull(facts.windowsProductName)},
                   {u"machineArchitecture", textOrNull(facts.machineArchitecture)},
                   {u"programBits", std::to_string(facts.programBits)},
                   {u"wow64", flag(facts.wow64)},
                   {u"ansiCodePage", std::to_string(facts.ansiCodePage)},
                   {u"oemCodePage", std::to_string(facts.oemCodePage)},
                   {u"userLocale", textOrNull(facts.userLocale)},
                   {u"systemLocale", textOrNull(facts.systemLocale)},
                   {u"modules", array(modules, 1)},
               },
               0) +
           "\n";
}

std::string machineFactsText(const MachineFacts& facts) {
    std::vector<std::pair<std::u16string, std::u16string>> lines = {
        {u"Windows", joined({facts.windowsVersion, facts.windowsProductName})},
        {u"Machine", facts.machineArchitecture},
        {u"This program", ascii(std::to_string(facts.programBits)) + u"-bit" + (facts.wow64 ? u", under WOW64" : u"")},
        {u"Code pages",
         u"ANSI " + ascii(std::to_string(facts.ansiCodePage)) + u", OEM " + ascii(std::to_string(facts.oemCodePage))},
        {u"Locales", joined({facts.userLocale.empty() ? u"" : u"user " + facts.userLocale,
                             facts.systemLocale.empty() ? u"" : u"system " + facts.systemLocale})},
    };
    for (const ModuleFacts& module : facts.modules) lines.emplace_back(fileName(module.path), moduleLine(module));
    // The width covers the module names as well, so it can be measured only after they have been
    // added.
    std::size_t width = 0;
    for (const auto& line : lines) width = std::max(width, line.first.size());
    std::u16string text;
    for (const auto& [name, value] : lines) {
        // `width` is the longest name, so the subtraction cannot wrap. If "This program" (12) is
        // the longest, "Machine" (7) gets 12 - 7 + 4 = 9 spaces and both values start at column
        // 16, counted from 0.
        text += oneLine(name) + std::u16string(width - name.size() + 4, u' ') + oneLine(value) + u"\n";
    }
    return encodeUtf8(text);
}

}  // namespace camsub::support
