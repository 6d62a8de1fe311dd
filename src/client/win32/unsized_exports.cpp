// The DLL's entry points for programs built against a header before 1.1,
// exported under the names those programs call (camsub_client.def): the
// request as the first header laid it out, the result without a size. The
// static library has none: what links it was built against its header.

#include "client/caller_request.h"
#include "client/run_report.h"
#include "client/unsized_layouts.h"
#include "client/win32/client_run.h"

extern "C" {

void camsub_client_init_unsized_request(camsub::client::UnsizedRequest* request) {
    camsub::client::initUnsizedRequest(request);
}

camsub::client::UnsizedResult* camsub_client_run_unsized_request(const camsub::client::UnsizedRequest* request) {
    return camsub::client::runInto(request, camsub::client::readUnsizedRequest, camsub::client::packUnsizedResult);
}

}  // extern "C"
