#include "support/dump_selection.h"

#include <algorithm>
#include <map>
#include <optional>

namespace camsub::support {
namespace {

// How the subprogram's dumps, and so their fault lines, are named.
constexpr std::u16string_view kDumpNamePrefix = u"orviZILCAMSub-";

std::u16string lowerAscii(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& unit : out) {
        if (unit >= u'A' && unit <= u'Z') unit = unit - u'A' + u'a';
    }
    return out;
}

// The stem of a name with the extension (in any case), folded for comparing.
std::optional<std::u16string> stemWith(std::u16string_view name, std::u16string_view extension) {
    const std::u16string lower = lowerAscii(name);
    // A name that is nothing but the extension has no stem. `extension` must be given in lower
    // case, since only the name is folded.
    if (lower.size() <= extension.size() || !lower.ends_with(extension)) return std::nullopt;
    return lower.substr(0, lower.size() - extension.size());
}

// A dump with its fault line, or a fault line alone: taken or skipped whole.
struct Unit {
    std::uint64_t modified = 0;
    std::u16string_view name;
    std::vector<const DumpFolderFile*> files;
};

}  // namespace

bool isDumpFile(std::u16string_view name) { return stemWith(name, u".dmp").has_value(); }

DumpChoice chooseDumps(std::span<const DumpFolderFile> files, std::uint64_t budgetBytes, std::size_t mostFiles) {
    std::map<std::u16string, const DumpFolderFile*> lines;
    for (const DumpFolderFile& file : files) {
        if (const auto stem = stemWith(file.name, u".txt")) lines.emplace(*stem, &file);
    }
    std::vector<Unit> units;
    for (const DumpFolderFile& file : files) {
        const auto stem = stemWith(file.name, u".dmp");
        if (!stem) continue;
        Unit unit{file.modified, file.name, {&file}};
        if (const auto line = lines.find(*stem); line != lines.end()) {
            unit.files.push_back(line->second);
            lines.erase(line);
        }
        units.push_back(std::move(unit));
    }
    for (const auto& [stem, line] : lines) {
        if (stem.starts_with(lowerAscii(kDumpNamePrefix))) units.push_back({line->modified, line->name, {line}});
    }
    std::sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.name < b.name;
    });

    DumpChoice choice;
    std::uint64_t left = budgetBytes;
    for (const Unit& unit : units) {
        std::uint64_t size = 0;
        bool fits = unit.files.size() <= mostFiles - choice.taken.size();
        for (const DumpFolderFile* file : unit.files) {
            fits = fits && file->size <= left - size;
            if (fits) size += file->size;
        }
        if (fits) {
            left -= size;
            for (const DumpFolderFile* file : unit.files) choice.taken.push_back(file->name);
            continue;
        }
        // The fault line says what crashed in a hundred bytes: it comes
        // without a dump too large for what is left.
        const bool lineAlone = unit.files.size() == 2 && unit.files[1]->size <= left && choice.taken.size() < mostFiles;
        choice.skipped.push_back(unit.files[0]->name);
        if (unit.files.size() == 2) (lineAlone ? choice.taken : choice.skipped).push_back(unit.files[1]->name);
        if (lineAlone) left -= unit.files[1]->size;
    }
    return choice;
}

}  // namespace camsub::support
