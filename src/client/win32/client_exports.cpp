// The library's C entry points, built once into the static library and once
// into the DLL, each with its own CAMSUB_CLIENT_API.

#include "client/run_report.h"
#include "client/win32/client_run.h"
#include "orvizil/camsub_client.h"

extern "C" {

CAMSUB_CLIENT_API void camsub_client_init_request(CamsubClientRequest* request) {
    if (request != nullptr) *request = CamsubClientRequest{};
}

CAMSUB_CLIENT_API CamsubClientResult* camsub_client_run(const CamsubClientRequest* request) {
    // Nothing may be thrown through a C caller's frames: no memory left, the
    // one thing the run can throw, is the NULL the header promises.
    try {
        return camsub::client::runClient(request);
    } catch (...) {
        return nullptr;
    }
}

CAMSUB_CLIENT_API void camsub_client_free_result(CamsubClientResult* result) { camsub::client::releaseResult(result); }

CAMSUB_CLIENT_API const char* camsub_client_end_name(CamsubClientEnd end) { return camsub::client::endName(end); }

CAMSUB_CLIENT_API const char* camsub_client_status_name(CamsubClientStatus status) {
    return camsub::client::statusName(status);
}

}  // extern "C"
