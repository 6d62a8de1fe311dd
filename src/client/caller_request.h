#pragma once

// The request as the caller laid it out, read into the library's own layout:
// each field the caller's layout holds as the caller set it, every other one
// at its default. Nothing is read or written past the caller's layout.

#include <optional>
#include <string>

#include "client/unsized_layouts.h"
#include "orvizil/camsub_client.h"

namespace camsub::client {

struct RequestOrRefusal {
    std::optional<CamsubClientRequest> request;  // whole, cbSize that of the library's layout
    std::string refusal;                         // UTF-8, why it cannot be read
};

// camsub_client_init_request: the defaults within the caller's cbSize, which
// is kept; nothing at all when it is null or cbSize is no size of the request.
void initSizedRequest(CamsubClientRequest* request);
RequestOrRefusal readSizedRequest(const CamsubClientRequest* request);

// The entry points for programs built against a header without cbSize.
void initUnsizedRequest(UnsizedRequest* request);
RequestOrRefusal readUnsizedRequest(const UnsizedRequest* request);

}  // namespace camsub::client
