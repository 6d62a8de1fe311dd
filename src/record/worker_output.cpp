#include "record/worker_output.h"

#include <algorithm>

#include "orvizil/camsub_camera_library.h"
#include "record/worker_protocol.h"
#include "scenario/scenario_words.h"

namespace camsub::record {
namespace {

// Far above what any one line of the protocol takes but a record's bytes.
constexpr std::size_t kMostPlainLine = 64;
// Before the calls: "started", "loaded", the absent exports; after them
// "list", "readable", "no-count", "done", "access".
constexpr std::size_t kMostFixedLines = 16 + CAMSUB_EXPORT_COUNT;

}  // namespace

std::size_t mostWorkerOutput(const WorkerTask& task) {
    // A call is announced, then answered.
    const std::size_t calls = task.list ? static_cast<std::size_t>(std::max(task.maxPolls, 0)) + 1 : task.calls.size();
    std::size_t most = (kMostFixedLines + 2 * calls) * kMostPlainLine;
    if (task.list) {
        const std::size_t recordLine = protocol::kBytes.size() + 1 + 2 * CAMSUB_DEVICE_RECORD_SIZE + 1;
        most += static_cast<std::size_t>(scenario::kMostCameras) * recordLine;
    }
    return most;
}

bool WorkerOutput::add(std::string_view piece) {
    if (cut_) return true;
    if (piece.size() > most_ - text_.size()) {
        piece = piece.substr(0, most_ - text_.size());
        cut_ = true;
    }
    const std::size_t from = text_.size();
    text_.append(piece);
    for (std::size_t end = text_.find('\n', from); !done_ && end != std::string::npos;
         end = text_.find('\n', end + 1)) {
        done_ = std::string_view(text_).substr(lineStart_, end - lineStart_) == protocol::kDone;
        lineStart_ = end + 1;
    }
    return done_ || cut_;
}

}  // namespace camsub::record
