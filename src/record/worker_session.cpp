#include "record/worker_session.h"

#include <algorithm>
#include <string>

#include "record/worker_protocol.h"
#include "scenario/hex_bytes.h"
#include "scenario/scenario_words.h"

namespace camsub::record {
namespace {

using namespace protocol;

void runList(const WorkerTask& task, WorkerLibrary& library, const LineSink& out) {
    for (const char* name : kExportNames) {
        if (library.findExport(name) == nullptr) out(line(kAbsent, name));
    }
    if (const auto getDeviceNum = library.findExport(CAMSUB_EXPORT_GET_DEVICE_NUM)) {
        for (int poll = 1;; ++poll) {
            out(line(kCall, CAMSUB_EXPORT_GET_DEVICE_NUM));
            const std::int32_t count = foreign_call::callWithNothing(getDeviceNum);
            out(line(kAnswer, std::to_string(count)));
            if (count != CAMSUB_DEVICE_COUNT_NOT_YET_KNOWN) break;
            // The subprogram would wait on; the list is never reached.
            if (poll == task.maxPolls) return out(kNoCount);
            library.sleep(CAMSUB_DEVICE_COUNT_POLL_MS);
        }
    }
    const auto getDeviceList = library.findExport(CAMSUB_EXPORT_GET_DEVICE_LIST);
    if (getDeviceList == nullptr) return;
    out(line(kCall, CAMSUB_EXPORT_GET_DEVICE_LIST));
    void* records = nullptr;
    const std::int32_t count = foreign_call::callWithPointer(getDeviceList, &records);
    out(line(kList, std::to_string(count) + " " + std::string(records != nullptr ? kListSet : kListNull)));
    if (records == nullptr || count <= 0) return;
    const std::size_t wanted =
        static_cast<std::size_t>(std::min(count, scenario::kMostCameras)) * CAMSUB_DEVICE_RECORD_SIZE;
    const std::size_t readable = library.readableBytes(records, wanted);
    out(line(kReadable, std::to_string(readable)));
    const auto* bytes = static_cast<const unsigned char*>(records);
    for (std::size_t at = 0; at < readable; at += CAMSUB_DEVICE_RECORD_SIZE) {
        out(line(kBytes,
                 scenario::hexBytes(bytes + at, std::min<std::size_t>(CAMSUB_DEVICE_RECORD_SIZE, readable - at))));
    }
}

void runCalls(const WorkerTask& task, WorkerLibrary& library, const LineSink& out) {
    for (const std::string& name : task.calls) {
        const auto function = library.findExport(name.c_str());
        // Skipped without a line: the list task is the one that reports absent exports.
        if (function == nullptr) continue;
        out(line(kCall, name + " " + std::to_string(task.device)));
        out(line(kAnswer, std::to_string(foreign_call::callWithInt32(function, task.device))));
    }
}

}  // namespace

void runWorkerTask(const WorkerTask& task, WorkerLibrary& library, const LineSink& out) {
    if (task.list) {
        runList(task, library, out);
    } else {
        runCalls(task, library, out);
    }
    out(protocol::kDone);
}

}  // namespace camsub::record
