// The library's C entry points, built once into the static library and once
// into the DLL, each with its own CAMSUB_CLIENT_API. The header's
// camsub_client_init_request and camsub_client_run are macros for the sized
// names defined here.

#include "client/caller_request.h"
#include "client/run_report.h"
#include "client/win32/client_run.h"
#include "orvizil/camsub_client.h"

extern "C" {

CAMSUB_CLIENT_API void camsub_client_init_request_sized(CamsubClientRequest* request) {
    camsub::client::initSizedRequest(request);
}

CAMSUB_CLIENT_API CamsubClientResult* camsub_client_run_sized(const CamsubClientRequest* request) {
    return camsub::client::runInto(request, camsub::client::readSizedRequest, camsub::client::packResult);
}

CAMSUB_CLIENT_API void camsub_client_free_result(CamsubClientResult* result) { camsub::client::releaseResult(result); }

CAMSUB_CLIENT_API const char* camsub_client_end_name(CamsubClientEnd end) { return camsub::client::endName(end); }

CAMSUB_CLIENT_API const char* camsub_client_status_name(CamsubClientStatus status) {
    return camsub::client::statusName(status);
}

CAMSUB_CLIENT_API uint32_t camsub_client_version(void) { return CAMSUB_CLIENT_VERSION; }

}  // extern "C"
