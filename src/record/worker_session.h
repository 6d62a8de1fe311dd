#pragma once

// What a worker process does with the camera library it has loaded: the
// calls the subprogram makes, each announced on a line before it is made and
// its answer on a line after (worker_protocol.h), so that the recorder knows
// where a crash or a hang happened. Every line goes out as it is written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "foreign_call/foreign_call.h"
#include "orvizil/camsub_camera_library.h"
#include "record/record_arguments.h"

namespace camsub::record {

// The exports in the order a recording lists them.
inline constexpr const char* kExportNames[CAMSUB_EXPORT_COUNT] = CAMSUB_EXPORT_NAMES;

class WorkerLibrary {
public:
    virtual ~WorkerLibrary() = default;
    // Null when the library lacks the export.
    virtual foreign_call::ExportAddress findExport(const char* name) = 0;
    // How many of the `wanted` bytes from `at` on can be read without a fault.
    virtual std::size_t readableBytes(const void* at, std::size_t wanted) = 0;
    virtual void sleep(std::uint32_t milliseconds) = 0;
};

using LineSink = std::function<void(std::string_view line)>;

// Carries out `task` on `library`, writing the lines above to `out`.
void runWorkerTask(const WorkerTask& task, WorkerLibrary& library, const LineSink& out);

}  // namespace camsub::record
