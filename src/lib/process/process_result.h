#pragma once

// How a started program ended, and what it wrote, as the parent saw it.

#include <cstdint>
#include <string>

namespace camsub::process {

enum class ProcessEnd {
    Exited,      // ended by itself with an ordinary exit code
    Crashed,     // ended by an unhandled exception: the exit code is its NTSTATUS (0xC0000005 ...)
    TimedOut,    // still running at the time-out, terminated by the parent
    NotStarted,  // it could not be started; `systemError` and `failure` say why
    WaitFailed,  // the wait for it failed, so it was terminated; `systemError` and `failure` say why
};

struct ProcessResult {
    ProcessEnd end = ProcessEnd::NotStarted;
    std::uint32_t exitCode = 0;
    std::uint32_t systemError = 0;
    std::string output;       // standard output, byte for byte
    std::string errorOutput;  // standard error, byte for byte
    bool outputCut = false;   // a stream passed kOutputLimit; what came after was read and dropped
    std::string failure;      // UTF-8, when not started or not waited for
};

// What is kept of each stream: a subprogram that writes without end must not
// take the parent's memory with it.
inline constexpr std::size_t kOutputLimit = 16u << 20;

// The exit code a process gets when the parent terminates it at the time-out.
inline constexpr std::uint32_t kTerminatedExitCode = 0xDEAD;

// Exit codes with the top bit set are exception codes, of error severity
// (0xC0000005, an access violation) or of warning severity (0x80000003, a
// breakpoint): the process crashed.
inline constexpr bool isExceptionCode(std::uint32_t exitCode) { return exitCode >= 0x80000000u; }

const char* processEndName(ProcessEnd end);

}  // namespace camsub::process
