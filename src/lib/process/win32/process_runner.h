#pragma once

// Starting a program the way a parent starts the subprogram: standard output
// and error through pipes read while it runs, no console, only the
// handles meant for it inherited, an optional time-out after which this
// process alone is terminated.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "process/process_result.h"

namespace camsub::process {

// What the parent makes of the protocol's bytes so far.
struct ProtocolStep {
    bool done = false;            // the child has said all it will: it is ended now, as exited
    std::uint32_t timeoutMs = 0;  // otherwise: the time-out, counted from now on (0: none)
};

// A pipe of the child's own for a protocol with its parent, apart from its
// standard output and error: what a library the child loads writes there can
// neither delay nor mix into the protocol. With it, the child's standard
// output and error go to the null device.
struct ProtocolPipe {
    // The command line, made once the value of the pipe's writing end in the child is known.
    std::function<std::wstring(std::uintptr_t handle)> commandLine;
    // Each piece as it arrives, on the calling thread; after the child has
    // ended, the rest, whose answer counts no more.
    std::function<ProtocolStep(std::string_view)> onBytes;
};

struct ProcessRequest {
    std::wstring program;
    std::wstring commandLine;       // whole, as buildCommandLine makes it; unused with a protocol
    std::wstring workingDirectory;  // empty: the caller's
    std::uint32_t timeoutMs = 0;    // 0: none; with a protocol, until its first bytes
    // Each piece of standard output as it arrives, on the calling thread.
    std::function<void(std::string_view)> onOutput;
    // At the time-out, before the process is terminated: its handle and id.
    // Its first thread is suspended by then, so what is seen of the process
    // is what it leaves when it is ended.
    std::function<void(void* process, std::uint32_t processId)> beforeTerminating;
    std::optional<ProtocolPipe> protocol;
    // The child and every process it starts run in a job object of the run's
    // own: at the time-out all of them are ended, and whatever of them still
    // runs when the run returns. Never for a child whose descendants must
    // live on (the subprogram's command 4 starts the main application).
    bool wholeTree = false;
};

// Waits for the process to end (or the time-out), then takes what is left in
// the pipes without waiting for their end: a process the program started may
// hold them open for good. Between two waits it takes at most one piece of
// each pipe, so a child that keeps its pipes full still meets its time-out.
// Safe to call from several threads at once.
ProcessResult runProcess(const ProcessRequest& request);

}  // namespace camsub::process
