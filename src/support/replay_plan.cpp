/*
 * Turns a flat list of entry names into the folders and files to create, walking each name part by
 * part and keeping a map from the upcased path to what was first planned there. A folder joins the
 * plan the first time a name passes through it, which puts it before whatever lies below it. A
 * clash empties both lists and leaves just the error. The plan is worked out in memory, without
 * touching the disk.
 */
#include "support/replay_plan.h"

#include <unordered_map>

#include "text/utf8.h"
#include "text/utf8_decode.h"

namespace camsub::support {
namespace {

// Built by appending: g++ 12 misreads a literal added to a temporary string (-Wrestrict).
std::string shown(std::u16string_view path) {
    std::string out(1, '"');
    out += encodeUtf8(path);
    out += '"';
    return out;
}

}  // namespace

ReplayPlan planReplay(std::span<const std::string> names, std::u16string_view top, const Upcase& upcase) {
    ReplayPlan plan;
    // Each path laid out, by its upcased form: what it is, and as which it was planned first.
    enum class Kind { Folder, File };
    struct Taken {
        Kind kind;
        std::u16string path;
    };
    std::unordered_map<std::u16string, Taken> taken;
    const auto refuse = [&](std::string error) {
        plan.folders.clear();
        plan.files.clear();
        plan.error = std::move(error);
        return plan;
    };
    taken.emplace(upcase(top), Taken{Kind::Folder, std::u16string(top)});
    plan.folders.emplace_back(top);
    for (std::size_t entry = 0; entry < names.size(); ++entry) {
        const std::optional<std::u16string> name = decodeUtf8(names[entry]);
        if (!name) return refuse("an entry's name is not UTF-8");
        std::u16string path(top);
        // With top "t", "a/b.txt" plans folder "t\a" and file "t\a\b.txt"; a later "A/c.txt" finds
        // "t\A" taken, goes on from "t\a" and plans "t\a\c.txt".
        for (std::size_t start = 0;;) {
            // With no further '/', find gives npos and the minimum is the name's size, which marks
            // the last part, the file.
            const std::size_t end = std::min(name->find(u'/', start), name->size());
            path += u'\\';
            path.append(*name, start, end - start);
            const bool last = end == name->size();
            const Kind kind = last ? Kind::File : Kind::Folder;
            const auto [at, added] = taken.emplace(upcase(path), Taken{kind, path});
            if (added) {
                if (last) {
                    plan.files.push_back({path, entry});
                } else {
                    plan.folders.push_back(path);
                }
            } else if (kind == Kind::Folder && at->second.kind == Kind::Folder) {
                // The folder is there already, as it was first spelt.
                path = at->second.path;
            } else {
                const Taken& before = at->second;
                if (before.kind == Kind::File && kind == Kind::File) {
                    return refuse(shown(before.path) + " and " + shown(path) +
                                  " are one file on Windows, whose names ignore case");
                }
                // The clash may come in either order, so the file is whichever of the two was
                // planned as one: for "a" then "a/b" the earlier path, for "a/b" then "a" the
                // present one.
                const std::u16string& file = before.kind == Kind::File ? before.path : path;
                return refuse(shown(file) + " is a file in the bundle, and a folder of other files in it too");
            }
            if (last) break;
            start = end + 1;
        }
    }
    return plan;
}

}  // namespace camsub::support
