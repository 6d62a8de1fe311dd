// Arbitrary bytes as a worker's lines on the recorder's protocol pipe, in
// pieces of arbitrary sizes, then read as a recording. Checked: what is kept
// is the bytes as they came up to the most and no more; "done" is found
// exactly when a whole line says it within what is kept (against a reader
// written apart, over the whole text at once); the recording reads it without
// a read outside it.

#include <cstdlib>
#include <string>
#include <string_view>

#include "record/recording.h"
#include "record/worker_output.h"
#include "record/worker_protocol.h"

namespace {

using namespace camsub::record;

bool holdsDoneLine(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
        if (text.substr(start, end - start) == protocol::kDone) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first byte sets the most, the second the pieces' length.
    const std::size_t most = data[0] * 8u;
    const std::size_t piece = data[1] % 16u + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    WorkerOutput output(most);
    bool said = false;
    for (std::size_t at = 0; at < bytes.size(); at += piece) said = output.add(bytes.substr(at, piece));
    const std::string_view kept = bytes.substr(0, std::min(most, bytes.size()));
    if (output.text() != kept) std::abort();
    if (output.cut() != (bytes.size() > most)) std::abort();
    if (output.done() != holdsDoneLine(kept)) std::abort();
    if (!bytes.empty() && said != (output.done() || output.cut())) std::abort();

    Recording recording;
    const WorkerEnd ends[] = {WorkerEnd::Finished, WorkerEnd::Crashed, WorkerEnd::TimedOut};
    addWorkerRun(recording, WorkerRun{ends[data[1] % 3], output.text(), 0xC0000005}, data[0] % 10);
    return 0;
}
