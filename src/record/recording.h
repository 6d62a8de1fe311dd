#pragma once

// A camera library's answers as the recorder gathers them from its worker
// processes, one process per run of the subprogram it stands for: the list
// (command 5), then for each device the connection calls (command 1) and the
// readiness call (command 2).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "record/record_arguments.h"
#include "scenario/crash_kind.h"

namespace camsub::record {

enum class WorkerEnd { Finished, Crashed, TimedOut, NotStarted };

struct WorkerRun {
    WorkerEnd end = WorkerEnd::NotStarted;
    std::string output;          // the worker's lines (see worker_session.h)
    std::uint32_t exitCode = 0;  // when it ended by itself: for a crash, the exception's code
};

// Starts one worker on a task and waits until it says "done", ends, or stays
// silent for the time-out.
class WorkerRunner {
public:
    virtual ~WorkerRunner() = default;
    virtual WorkerRun run(const WorkerTask& task) = 0;
};

enum class CallFault { Crash, Hang };

struct DeviceAnswers {
    std::optional<std::int32_t> isUsb30;
    std::optional<std::int32_t> pType;
    std::optional<std::int32_t> ready;
};

// A worker that ended unfinished with no call of the library in progress:
// the library's load hung or ended it, or, once loaded, the library did so
// outside any of its calls. The subprogram meets the same; nothing recorded
// stands for the library then.
struct LoadFault {
    WorkerEnd end = WorkerEnd::TimedOut;
    std::uint32_t exitCode = 0;
    bool loaded = false;  // the worker said the library was loaded
};

struct Recording {
    bool loaded = true;
    bool workerStarted = true;
    std::vector<std::string> absent;          // export names, in the contract's order
    std::int32_t pendingAnswers = 0;          // ORVI_GetDeviceNum's -1 answers before its count
    std::optional<std::int32_t> count;        // its first other answer
    bool noCount = false;                     // still -1 at the last poll
    std::optional<std::int32_t> listCount;    // ORVI_GetDeviceList's answer
    bool listNull = false;                    // ... with the record pointer left null
    std::vector<unsigned char> records;       // the readable bytes of the record array
    std::vector<DeviceAnswers> devices;       // by device number
    std::map<std::string, CallFault> faults;  // by export: the call that crashed or never returned
    // By export: a crash's kind, where it is not the scenario's default.
    std::map<std::string, scenario::CrashKind> crashKinds;
    std::optional<LoadFault> loadFault;  // the recording stopped there
};

// Runs the workers for `arguments` and gathers what they found. Stops early
// when the library cannot be loaded, a worker does not start, or a worker
// meets a load fault. An export that crashed or hung is not called again, and
// a device's connection calls stop where the subprogram's would.
Recording recordLibrary(WorkerRunner& workers, const RecordArguments& arguments);

// Folds one worker's lines into `recording`; `device` for a calls task.
void addWorkerRun(Recording& recording, const WorkerRun& run, int device);

// Each serial number's bytes before its terminator (all of its field when it
// has none) become '#'; length and terminator stay, and so does everything else.
void maskSerials(Recording& recording);

}  // namespace camsub::record
