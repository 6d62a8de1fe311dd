#pragma once

// The stand-in's record of what happened to it, for tests and for people
// watching a restart cycle: one UTF-8 line per event, "<process id> <event>",
// appended to a file that every instance in the folder shares.

#include <filesystem>
#include <string_view>

namespace camsub::mainapp {

class EventLog {
public:
    explicit EventLog(std::filesystem::path file) : file_(std::move(file)) {}
    // One whole line, on disk before this returns (see appendLine).
    void write(std::wstring_view event) const;

private:
    std::filesystem::path file_;
};

}  // namespace camsub::mainapp
