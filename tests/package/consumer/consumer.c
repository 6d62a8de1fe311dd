/* Runs command 5 with the subprogram beside it and lists the cameras. */
#include <stdio.h>

#include "orvizil/camsub_client.h"

int main(void) {
    CamsubClientRequest request;
    CamsubClientResult* result;
    size_t k;
    int listed;
    /* Compared before any request is passed, so a library and header that disagree end here, with
       exit code 2. */
    if (camsub_client_version() != CAMSUB_CLIENT_VERSION) {
        fprintf(stderr, "library version %X, header %X\n", (unsigned)camsub_client_version(),
                (unsigned)CAMSUB_CLIENT_VERSION);
        return 2;
    }
    request.cbSize = sizeof request;
    camsub_client_init_request(&request);
    /* Set after the init call, which could otherwise overwrite them. */
    request.command = 5;
    request.timeoutMs = 20000;
    result = camsub_client_run(&request);
    if (result == NULL) return 70;
    printf("%s, %lu camera(s)\n", result->message, (unsigned long)result->deviceCount);
    for (k = 0; k < result->deviceCount; ++k) {
        /* The precision bounds the read, so the name needs no terminating zero; it must be an int. */
        printf("%.*s\n", (int)result->devices[k].name.length, result->devices[k].name.bytes);
    }
    /* Worked out before the result is freed. */
    listed = result->blockComplete && result->status == CAMSUB_CLIENT_STATUS_DEVICE_LIST_DONE;
    camsub_client_free_result(result);
    return listed ? 0 : 1;
}
