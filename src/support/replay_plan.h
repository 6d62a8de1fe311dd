#pragma once

// Where a replay lays out a bundle's entries, decided whole before anything is
// written: every folder and every file, in an order that makes each folder
// before what it holds, or the reason the bundle cannot be laid out on
// Windows at all.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace camsub::support {

struct PlannedFile {
    std::u16string path;  // relative, '\\' between its parts
    std::size_t entry;    // the index of its entry among the names planned
};

struct ReplayPlan {
    std::vector<std::u16string> folders;  // relative, each before the folders and files below it
    std::vector<PlannedFile> files;
    std::string error;  // empty when the bundle can be laid out
};

// How the file system compares names: both names are one to it exactly when
// their upcased forms are equal (Windows upcases unit by unit, beyond ASCII).
using Upcase = std::function<std::u16string(std::u16string_view)>;

// The entries' names (UTF-8, each a safe relative path with '/' between its
// parts) laid out below `top`. Refused: two names that are one to the file
// system, and a name that is a file for one entry and a folder for another,
// in either order. Linear in the names' length.
ReplayPlan planReplay(std::span<const std::string> names, std::u16string_view top, const Upcase& upcase);

}  // namespace camsub::support
