#pragma once

// A folder laid out whole or not at all: everything is made in a new folder
// beside the one asked for, and moved into its place once, at the end. What
// was made is removed on every other path, and only what was made: nothing
// that was there before is followed or touched.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace camsub::support::win32 {

class StagedFolder {
public:
    // Beside `target` (a full path), which must not exist or be an empty folder.
    explicit StagedFolder(const std::wstring& target);
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    // Why the folder could not be begun; empty when it was.
    const std::string& error() const { return error_; }

    // Each takes a path relative to the folder; the reason, empty on success.
    std::string makeFolder(const std::wstring& relative);
    std::string writeFile(const std::wstring& relative, std::span<const std::uint8_t> bytes);
    std::string copyFile(const std::wstring& from, const std::wstring& relative);

    // Moves the whole folder into the target's place; the reason, empty on success.
    std::string moveIntoPlace();

private:
    std::wstring at(const std::wstring& relative) const;
    std::string failed(const std::wstring& relative, const char* what) const;

    std::wstring target_;
    std::wstring staged_;  // in the form without a length limit
    std::vector<std::wstring> folders_;
    std::vector<std::wstring> files_;
    bool made_ = false;
    bool moved_ = false;
    std::string error_;
};

}  // namespace camsub::support::win32
