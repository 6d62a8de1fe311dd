#pragma once

// The worker's lines (worker_protocol.h) as its parent reads them, piece by
// piece: each byte is looked at once, the line "done" is noticed as it ends,
// and no more is kept than the task can make a worker write. Past that the
// rest is dropped and the worker is taken to have said all it will: the
// library it loaded shares its process and may write to the pipe too.

#include <cstddef>
#include <string>
#include <string_view>

#include "record/record_arguments.h"

namespace camsub::record {

// The most a worker's lines can take for `task`, with room to spare.
std::size_t mostWorkerOutput(const WorkerTask& task);

class WorkerOutput {
public:
    explicit WorkerOutput(std::size_t most) : most_(most) {}

    // Takes the next piece; whether the worker has said "done" or reached the most.
    bool add(std::string_view piece);

    bool done() const { return done_; }
    bool cut() const { return cut_; }
    const std::string& text() const { return text_; }

private:
    std::size_t most_;
    std::string text_;
    std::size_t lineStart_ = 0;
    bool done_ = false;
    bool cut_ = false;
};

}  // namespace camsub::record
