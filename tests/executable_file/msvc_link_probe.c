/*
 * Linked by lld-link, the MSVC-compatible linker, against the MSVC import
 * library alone: every entry point of camsub_client must resolve.
 */
#include "orvizil/camsub_client.h"

int camsub_client_probe(void) {
    CamsubClientRequest request;
    CamsubClientResult* result;
    camsub_client_init_request(&request);
    result = camsub_client_run(&request);
    camsub_client_free_result(result);
    return camsub_client_end_name(CAMSUB_CLIENT_COMPLETED)[0] + camsub_client_status_name(CAMSUB_CLIENT_STATUS_DONE)[0];
}
