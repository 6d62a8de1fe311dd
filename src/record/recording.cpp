/*
 * Drives worker processes through a camera library's calls and turns their text output into one
 * Recording. recordLibrary runs the list task first, because its count can decide how many devices
 * are asked, then up to two tasks for each device. Each run goes through addWorkerRun, which reads
 * the lines and then judges how the worker ended. Faults and absent exports found there shape
 * later tasks, so a run must be folded in before the next task is built. maskSerials is a separate
 * step on the gathered bytes.
 */
#include "record/recording.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "orvizil/camsub_camera_library.h"
#include "scenario/hex_bytes.h"
#include "record/worker_protocol.h"
#include "record/worker_session.h"

namespace camsub::record {
namespace {

std::optional<std::int32_t> int32Of(std::string_view text) {
    std::int32_t value = 0;
    // The whole text has to be one number in range: "12x", an empty text and 2147483648 all give
    // nothing, while "-1" is read.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool isExport(const std::string& name) {
    return std::find(std::begin(kExportNames), std::end(kExportNames), name) != std::end(kExportNames);
}

void addAnswer(Recording& recording, std::string_view call, std::int32_t answer, int device) {
    if (call == CAMSUB_EXPORT_GET_DEVICE_NUM) {
        if (answer == -1) {
            ++recording.pendingAnswers;
        } else {
            recording.count = answer;
        }
        return;
    }
    // Answers without a device slot are dropped; during the list run there are no slots yet.
    if (device < 0 || static_cast<std::size_t>(device) >= recording.devices.size()) return;
    DeviceAnswers& answers = recording.devices[static_cast<std::size_t>(device)];
    if (call == CAMSUB_EXPORT_IS_USB30) answers.isUsb30 = answer;
    if (call == CAMSUB_EXPORT_GET_PTYPE) answers.pType = answer;
    if (call == CAMSUB_EXPORT_IS_CAMERA_READY) answers.ready = answer;
}

// How many device numbers to ask about when the integrator did not say.
int devicesToAsk(const Recording& recording) {
    std::optional<std::int32_t> known = recording.count;
    // The list's own count stands in when the count call's is missing or negative. A count of 12
    // is cut to 10 below.
    if (!known || *known < 0) known = recording.listCount;
    // Without a count, every device number a parent can give.
    if (!known || *known < 0) return kMostDevices;
    return std::min<std::int32_t>(*known, kMostDevices);
}

// Nothing a further worker could add would be true of the library.
bool stopped(const Recording& recording) {
    return !recording.loaded || !recording.workerStarted || recording.loadFault.has_value();
}

bool has(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

void addWorkerRun(Recording& recording, const WorkerRun& run, int device) {
    if (run.end == WorkerEnd::NotStarted) {
        recording.workerStarted = false;
        return;
    }
    // The call announced but not yet answered. Whatever is left here after the last line is the
    // call the worker ended in.
    std::string openCall;
    bool started = false;
    bool loaded = false;
    bool done = false;
    std::optional<std::uint32_t> access;
    std::string_view output = run.output;
    while (!output.empty()) {
        // The last line may lack its line end: find then gives npos, and min takes the rest of the
        // output.
        const std::size_t end = std::min(output.find('\n'), output.size());
        std::string_view line = output.substr(0, end);
        output.remove_prefix(std::min(end + 1, output.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t space = std::min(line.find(' '), line.size());
        const std::string_view word = line.substr(0, space);
        const std::string_view rest = line.substr(std::min(space + 1, line.size()));
        if (word == protocol::kStarted) {
            started = true;
        } else if (word == protocol::kLoaded) {
            loaded = true;
        } else if (word == protocol::kNotLoaded) {
            // Nothing after this line counts, and returning here keeps the worker's end from being
            // recorded as a load fault.
            recording.loaded = false;
            return;
        } else if (word == protocol::kAbsent && isExport(std::string(rest))) {
            recording.absent.emplace_back(rest);
        } else if (word == protocol::kCall) {
            openCall = std::string(rest.substr(0, rest.find(' ')));
        } else if (word == protocol::kAnswer) {
            // An answer that is no number is not stored but still closes the call, so a later
            // crash is not blamed on it.
            if (const auto answer = int32Of(rest)) addAnswer(recording, openCall, *answer, device);
            openCall.clear();
        } else if (word == protocol::kList) {
            const std::size_t blank = std::min(rest.find(' '), rest.size());
            recording.listCount = int32Of(rest.substr(0, blank));
            recording.listNull = rest.substr(std::min(blank + 1, rest.size())) == protocol::kListNull;
            openCall.clear();
        } else if (word == protocol::kBytes) {
            const std::vector<unsigned char> bytes = scenario::readHexBytes(rest).bytes;
            recording.records.insert(recording.records.end(), bytes.begin(), bytes.end());
        } else if (word == protocol::kNoCount) {
            recording.noCount = true;
        } else if (word == protocol::kDone) {
            done = true;
        } else if (word == protocol::kAccess) {
            if (const auto value = int32Of(rest); value && *value >= 0) access = static_cast<std::uint32_t>(*value);
        }
        // Anything else (a debugger's report of a crash) is not the worker's.
    }
    // After this word the way the process ended no longer matters, even if it crashed or hung on
    // its way out.
    if (done) return;
    if (!openCall.empty()) {
        if (!isExport(openCall)) return;
        if (run.end == WorkerEnd::Crashed) {
            recording.faults[openCall] = CallFault::Crash;
            const auto kind = scenario::crashKindFor(run.exitCode, access);
            if (kind && *kind != scenario::kDefaultCrashKind) recording.crashKinds[openCall] = *kind;
        }
        if (run.end == WorkerEnd::TimedOut) recording.faults[openCall] = CallFault::Hang;
        return;
    }
    // Without even the first line the failure is put down to the worker, not the library.
    if (!started) {
        recording.workerStarted = false;
        return;
    }
    recording.loadFault = LoadFault{run.end, run.exitCode, loaded};
}

Recording recordLibrary(WorkerRunner& workers, const RecordArguments& arguments) {
    Recording recording;
    WorkerTask list;
    list.list = true;
    list.maxPolls = arguments.maxPolls;
    addWorkerRun(recording, workers.run(list), 0);
    if (stopped(recording)) return recording;

    const int devices = arguments.devices.value_or(devicesToAsk(recording));
    // Must come before the device runs, as addAnswer drops answers for devices past the end.
    recording.devices.resize(static_cast<std::size_t>(devices));
    // A device's calls in the order of commands 1 and 2; a call that failed
    // once is left out from then on, and command 1 ends at a failed IsUSB30.
    for (int device = 0; device < devices; ++device) {
        for (const std::vector<const char*>& command :
             {std::vector<const char*>{CAMSUB_EXPORT_IS_USB30, CAMSUB_EXPORT_GET_PTYPE},
              std::vector<const char*>{CAMSUB_EXPORT_IS_CAMERA_READY}}) {
            WorkerTask task;
            task.device = device;
            for (const char* name : command) {
                // A faulted export ends its command, an absent one is just skipped. If IsUSB30
                // crashes on device 0, device 1 gets no connection task and goes straight to the
                // readiness call.
                if (recording.faults.count(name) != 0) break;
                if (!has(recording.absent, name)) task.calls.emplace_back(name);
            }
            // parseWorker refuses a call without names, so an empty task is not started.
            if (task.calls.empty()) continue;
            addWorkerRun(recording, workers.run(task), device);
            if (stopped(recording)) return recording;
        }
    }
    return recording;
}

void maskSerials(Recording& recording) {
    std::vector<unsigned char>& bytes = recording.records;
    for (std::size_t record = 0; record < bytes.size(); record += CAMSUB_DEVICE_RECORD_SIZE) {
        const std::size_t begin = record + CAMSUB_RECORD_SN_OFFSET;
        // A last record cut short is masked as far as it goes; if it stops before the serial
        // field, the loop does not run. A field holding AB12 and a zero becomes #### and the same
        // zero.
        const std::size_t end = std::min(begin + CAMSUB_RECORD_SN_SIZE, bytes.size());
        for (std::size_t i = begin; i < end && bytes[i] != 0; ++i) bytes[i] = '#';
    }
}

}  // namespace camsub::record
