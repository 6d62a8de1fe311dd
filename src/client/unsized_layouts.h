#pragma once

// The request and the result of the entry points without a size, which the
// DLL exports under the names that programs built against a header before 1.1
// call (camsub_client_init_request, camsub_client_run). Such a program passes
// the request as the first header laid it out: it may have been built against
// that one, the shortest. It reads the result as the last header without a
// size laid it out, or a leading part of it, so it is given that whole layout.
// Both are frozen: a field added to the public layouts is never added here.

#include <cstddef>
#include <cstdint>

#include "orvizil/camsub_client.h"

namespace camsub::client {

struct UnsizedRequest {
    const char* subprogramPath;
    int command;
    int device;
    const char* relaunchText;
    int restartCount;
    std::uint32_t timeoutMs;
    const char* blockName;
    const char* workingDirectory;
    CamsubClientOutputFunction onOutput;
    void* onOutputContext;
    const char* const* arguments;
    std::size_t argumentCount;
    std::uint32_t flags;
};

struct UnsizedResult {
    CamsubClientEnd end;
    std::uint32_t exitCode;
    std::uint32_t systemError;
    const char* message;
    const char* commandLine;
    const char* blockName;
    int blockRead;
    std::int32_t resultCode;
    std::int32_t successFlag;
    std::int32_t deviceNo;
    const char* statusText;
    CamsubClientStatus status;
    int isUsb30Known;
    std::int32_t isUsb30;
    int pTypeKnown;
    std::int32_t pType;
    std::size_t deviceCount;
    CamsubClientDevice devices[4];
    const std::uint8_t* blockBytes;
    std::size_t blockLength;
    const char* output;
    std::size_t outputLength;
    const char* errorOutput;
    std::size_t errorOutputLength;
    int outputCut;
    int hangKnown;
    std::int32_t hangCommand;
    std::int32_t hangDevice;
    const char* hangExport;
    std::uint32_t writtenFields;
    int blockComplete;
    std::uint32_t unknownFields;
    int crashKnown;
    std::int32_t crashCommand;
    std::int32_t crashDevice;
    const char* crashExport;
};

}  // namespace camsub::client
