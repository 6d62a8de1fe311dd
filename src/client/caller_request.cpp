#include "client/caller_request.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace camsub::client {
namespace {

// The size of every layout of the request since it has had cbSize, the
// library's own last. A field added at the end must make the request larger
// (never fill the tail padding of the layout before): a size names one layout.
constexpr std::uint32_t kRequestSizes[] = {sizeof(CamsubClientRequest)};

bool knownSize(std::uint32_t size) {
    return std::find(std::begin(kRequestSizes), std::end(kRequestSizes), size) != std::end(kRequestSizes);
}

const char* const kNoRequest = "no request (null pointer)";

// No address on Windows lies below 64 KiB.
constexpr std::uintptr_t kLowestAddress = 0x10000;

}  // namespace

void initSizedRequest(CamsubClientRequest* request) {
    if (request == nullptr || !knownSize(request->cbSize)) return;
    CamsubClientRequest defaults{};
    defaults.cbSize = request->cbSize;
    std::memcpy(request, &defaults, request->cbSize);
}

RequestOrRefusal readSizedRequest(const CamsubClientRequest* request) {
    if (request == nullptr) return {std::nullopt, kNoRequest};
    if (!knownSize(request->cbSize)) {
        return {std::nullopt, "cbSize is " + std::to_string(request->cbSize) + ", not the size of a request (" +
                                  std::to_string(sizeof(CamsubClientRequest)) +
                                  " in this library): set it to sizeof(CamsubClientRequest) before "
                                  "camsub_client_init_request"};
    }
    CamsubClientRequest whole{};
    std::memcpy(&whole, request, request->cbSize);
    whole.cbSize = sizeof whole;
    return {whole, {}};
}

void initUnsizedRequest(UnsizedRequest* request) {
    if (request != nullptr) *request = UnsizedRequest{};
}

RequestOrRefusal readUnsizedRequest(const UnsizedRequest* request) {
    if (request == nullptr) return {std::nullopt, kNoRequest};
    // A request of 1.1 or later begins with cbSize, which in this layout's
    // first field would be taken for the subprogram's path: such a request
    // reached the entry for programs built before 1.1 (the exported name
    // camsub_client_run, found by GetProcAddress, is that entry).
    const auto first = reinterpret_cast<std::uintptr_t>(request->subprogramPath);
    if (first != 0 && first < kLowestAddress) {
        return {std::nullopt, "the request's first field holds " + std::to_string(first) +
                                  ", which is no address: this entry takes the request of a program built before "
                                  "1.1, which begins with subprogramPath; a request that begins with cbSize goes "
                                  "to camsub_client_run_sized (what camsub_client_run names in the header since 1.1)"};
    }
    CamsubClientRequest whole{};
    whole.cbSize = sizeof whole;
    whole.subprogramPath = request->subprogramPath;
    whole.command = request->command;
    whole.device = request->device;
    whole.relaunchText = request->relaunchText;
    whole.restartCount = request->restartCount;
    whole.timeoutMs = request->timeoutMs;
    whole.blockName = request->blockName;
    whole.workingDirectory = request->workingDirectory;
    whole.onOutput = request->onOutput;
    whole.onOutputContext = request->onOutputContext;
    whole.arguments = request->arguments;
    whole.argumentCount = request->argumentCount;
    whole.flags = request->flags;
    return {whole, {}};
}

}  // namespace camsub::client
