#include "record/win32/worker_process.h"

#include "process/win32/process_runner.h"
#include "record/worker_output.h"
#include "winapi/wide_text.h"

namespace camsub::record::win32 {
namespace {

// Until the worker's first line, the time a process takes to start, which is
// no part of the library's answer; a loaded machine can take seconds.
constexpr std::uint32_t kStartAllowanceMs = 30000;

// Arguments are export names and numbers, never blanks or quotes; only the
// program's path is quoted.
std::wstring commandLine(const std::wstring& program, const WorkerTask& task) {
    std::wstring line = L"\"" + program + L"\"";
    for (const std::u16string& argument : workerArguments(task)) line += L" " + winapi::toWide(argument);
    return line;
}

}  // namespace

WorkerRun WorkerProcesses::run(const WorkerTask& task) {
    WorkerRun result;
    WorkerOutput output(mostWorkerOutput(task));
    process::ProcessRequest request;
    request.program = program_;
    request.timeoutMs = kStartAllowanceMs;
    // What the library starts in the worker ends with it.
    request.wholeTree = true;
    // The worker's lines come on a pipe of their own: what the library writes
    // to the standard output can neither keep a hung call alive nor split a line.
    request.protocol = process::ProtocolPipe{[&](std::uintptr_t handle) {
                                                 WorkerTask handedOn = task;
                                                 handedOn.protocolPipe = handle;
                                                 return commandLine(program_, handedOn);
                                             },
                                             [&](std::string_view bytes) {
                                                 // A worker that is done may still be unloading the library; what it
                                                 // does then is no part of the recording.
                                                 return process::ProtocolStep{output.add(bytes), timeoutMs_};
                                             }};
    const process::ProcessResult ran = process::runProcess(request);
    result.output = output.text();
    if (output.done()) {
        result.end = WorkerEnd::Finished;
        return result;
    }
    switch (ran.end) {
        case process::ProcessEnd::Exited: result.end = WorkerEnd::Finished; break;
        case process::ProcessEnd::Crashed: result.end = WorkerEnd::Crashed; break;
        case process::ProcessEnd::TimedOut: result.end = WorkerEnd::TimedOut; return result;
        // Nothing it said can be judged: as for a worker that never ran.
        case process::ProcessEnd::NotStarted:
        case process::ProcessEnd::WaitFailed: return result;
    }
    result.exitCode = ran.exitCode;
    return result;
}

}  // namespace camsub::record::win32
