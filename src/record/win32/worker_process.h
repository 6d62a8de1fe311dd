#pragma once

// Workers as child processes of the recorder: the recorder's own executable
// started with a worker's arguments, its standard output read as it comes.

#include <cstdint>
#include <string>

#include "record/recording.h"

namespace camsub::record::win32 {

class WorkerProcesses final : public WorkerRunner {
public:
    // `program`: the recorder's own path. A worker silent for `timeoutMs`
    // after its first line is terminated as hung.
    WorkerProcesses(std::wstring program, std::uint32_t timeoutMs)
        : program_(std::move(program)), timeoutMs_(timeoutMs) {}
    WorkerRun run(const WorkerTask& task) override;

private:
    std::wstring program_;
    std::uint32_t timeoutMs_;
};

}  // namespace camsub::record::win32
