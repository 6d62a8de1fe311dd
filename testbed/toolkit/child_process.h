#pragma once

// Starting a program the way the main application starts the subprogram, with
// its standard output and error captured through pipes, and a time-out after
// which the program is terminated so that nothing it does can hold the parent.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace camsub::testbed {

struct ChildRequest {
    std::filesystem::path program;
    std::vector<std::wstring> arguments;       // after the program's own name; quoted as needed
    std::filesystem::path workingDirectory;    // empty: the parent's
    std::chrono::milliseconds timeout{30000};
    // Called with each chunk of standard output as it arrives (may be empty).
    std::function<void(std::string_view)> onOutput;
    // Called at the time-out, before the child is terminated, with its process
    // handle (a HANDLE with all access) and id: a look at it while it still hangs.
    std::function<void(void* process, std::uint32_t processId)> beforeTerminating;
};

enum class ChildEnd {
    Exited,       // ended by itself with an ordinary exit code
    Crashed,      // ended by an unhandled exception: the exit code is its NTSTATUS (0xC0000005 ...)
    TimedOut,     // still running at the time-out, terminated by the parent
    NotStarted,   // CreateProcessW failed; `failure` says why
};

struct ChildResult {
    ChildEnd end = ChildEnd::NotStarted;
    std::uint32_t exitCode = 0;
    std::string output;       // standard output, byte for byte
    std::string errorOutput;  // standard error, byte for byte
    std::string failure;
};

// The exit code the parent gives a child it terminates at the time-out.
inline constexpr std::uint32_t kTerminatedExitCode = 0xDEAD;

ChildResult runChild(const ChildRequest& request);

std::string_view childEndName(ChildEnd end);

}  // namespace camsub::testbed
