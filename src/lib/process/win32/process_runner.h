#pragma once

// Starting a program the way a parent starts the subprogram: standard output
// and error through pipes read while it runs, no crash dialog, no console
// window, an optional time-out after which this process alone is terminated.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "process/process_result.h"

namespace camsub::process {

struct ProcessRequest {
    std::wstring program;
    std::wstring commandLine;       // whole, as buildCommandLine makes it
    std::wstring workingDirectory;  // empty: the caller's
    std::uint32_t timeoutMs = 0;    // 0: none
    // Each piece of standard output as it arrives, on the calling thread.
    std::function<void(std::string_view)> onOutput;
    // At the time-out, before the process is terminated: its handle and id.
    std::function<void(void* process, std::uint32_t processId)> beforeTerminating;
};

// Waits for the process to end (or the time-out), then takes what is left in
// the pipes without waiting for their end: a process the program started may
// hold them open for good. Safe to call from several threads at once.
ProcessResult runProcess(const ProcessRequest& request);

}  // namespace camsub::process
