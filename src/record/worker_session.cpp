#include "record/worker_session.h"

#include <algorithm>
#include <string>

#include "record/hex_bytes.h"

namespace camsub::record {
namespace {

// The subprogram's pause between two answers of -1.
constexpr std::uint32_t kPollMilliseconds = 100;
constexpr std::int32_t kCountNotYetKnown = -1;

void runList(const WorkerTask& task, WorkerLibrary& library, const LineSink& out) {
    for (const char* name : kExportNames) {
        if (library.findExport(name) == nullptr) out(std::string("absent ") + name);
    }
    if (const auto getDeviceNum = library.findExport(CAMSUB_EXPORT_GET_DEVICE_NUM)) {
        for (int poll = 1;; ++poll) {
            out("call " CAMSUB_EXPORT_GET_DEVICE_NUM);
            const std::int32_t count = foreign_call::callWithNothing(getDeviceNum);
            out("answer " + std::to_string(count));
            if (count != kCountNotYetKnown) break;
            // The subprogram would wait on; the list is never reached.
            if (poll == task.maxPolls) return out("no-count");
            library.sleep(kPollMilliseconds);
        }
    }
    const auto getDeviceList = library.findExport(CAMSUB_EXPORT_GET_DEVICE_LIST);
    if (getDeviceList == nullptr) return;
    out("call " CAMSUB_EXPORT_GET_DEVICE_LIST);
    void* records = nullptr;
    const std::int32_t count = foreign_call::callWithPointer(getDeviceList, &records);
    out("list " + std::to_string(count) + (records != nullptr ? " set" : " null"));
    if (records == nullptr || count <= 0) return;
    const std::size_t wanted = static_cast<std::size_t>(std::min(count, kMostRecords)) * CAMSUB_DEVICE_RECORD_SIZE;
    const std::size_t readable = library.readableBytes(records, wanted);
    out("readable " + std::to_string(readable));
    const auto* bytes = static_cast<const unsigned char*>(records);
    for (std::size_t at = 0; at < readable; at += CAMSUB_DEVICE_RECORD_SIZE) {
        out("bytes " + hexBytes(bytes + at, std::min<std::size_t>(CAMSUB_DEVICE_RECORD_SIZE, readable - at)));
    }
}

void runCalls(const WorkerTask& task, WorkerLibrary& library, const LineSink& out) {
    for (const std::string& name : task.calls) {
        const auto function = library.findExport(name.c_str());
        if (function == nullptr) continue;
        out("call " + name + " " + std::to_string(task.device));
        out("answer " + std::to_string(foreign_call::callWithInt32(function, task.device)));
    }
}

}  // namespace

void runWorkerTask(const WorkerTask& task, WorkerLibrary& library, const LineSink& out) {
    if (task.list) {
        runList(task, library, out);
    } else {
        runCalls(task, library, out);
    }
    out("done");
}

}  // namespace camsub::record
