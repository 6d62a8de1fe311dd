#pragma once

// A folder of this process's own under the user's temporary folder, removed
// with the files in it when its owner ends.

#include <string>

namespace camsub::support::win32 {

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::wstring& path() const { return path_; }
    const std::string& error() const { return error_; }  // why there is none; empty when made

private:
    std::wstring path_;
    std::string error_;
};

}  // namespace camsub::support::win32
