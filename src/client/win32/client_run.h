#pragma once

#include <string>

#include "client/caller_request.h"
#include "client/run_report.h"
#include "orvizil/camsub_client.h"

namespace camsub::client {

// One run of `request` (whole, in the library's layout), waited for.
RunReport runClient(const CamsubClientRequest& request);

// What a request that could not be read, or was refused, gives.
RunReport refusedRequest(const std::string& refusal);

// The run of a request in the caller's layout, read by `read`
// (client/caller_request.h), as a result in the caller's layout
// (packResult, packUnsizedResult). Nothing may be thrown through a C caller's
// frames: no memory left, the one thing reading or running can throw, is the
// NULL the header promises.
template <class Request, class Layout>
Layout* runInto(const Request* request, RequestOrRefusal (*read)(const Request*),
                Layout* (*packInto)(const RunReport&)) noexcept {
    try {
        const RequestOrRefusal taken = read(request);
        return packInto(taken.request ? runClient(*taken.request) : refusedRequest(taken.refusal));
    } catch (...) {
        return nullptr;
    }
}

}  // namespace camsub::client
