#include "process/process_result.h"

namespace camsub::process {

const char* processEndName(ProcessEnd end) {
    switch (end) {
        case ProcessEnd::Exited: return "exited";
        case ProcessEnd::Crashed: return "crashed";
        case ProcessEnd::TimedOut: return "timed-out";
        case ProcessEnd::NotStarted: return "not-started";
        case ProcessEnd::WaitFailed: return "wait-failed";
    }
    return "unknown";
}

}  // namespace camsub::process
