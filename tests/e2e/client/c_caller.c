/*
 * A parent written in C11 against the shipped header and import library
 * alone: camsub-client-c-caller COMMAND DEVICE [TIMEOUT_MS] runs one command
 * with the subprogram beside it and prints what the library gives back.
 */
#include <stdio.h>
#include <stdlib.h>

#include "orvizil/camsub_client.h"

static void printBytes(const char* label, CamsubClientBytes bytes) {
    size_t i;
    printf(" %s=", label);
    for (i = 0; i < bytes.length; ++i) printf("%02X", (unsigned char)bytes.bytes[i]);
}

int main(int argc, char** argv) {
    CamsubClientRequest request;
    CamsubClientResult* result;
    size_t k;
    int ok;
    if (argc < 3) {
        fputs("usage: camsub-client-c-caller COMMAND DEVICE [TIMEOUT_MS]\n", stderr);
        return 64;
    }
    camsub_client_init_request(&request);
    request.command = atoi(argv[1]);
    request.device = atoi(argv[2]);
    request.timeoutMs = argc > 3 ? (uint32_t)strtoul(argv[3], NULL, 10) : 0u;
    result = camsub_client_run(&request);
    if (result == NULL) return 70;
    printf("end=%s exitCode=%lu resultCode=%ld successFlag=%ld status=%s devices=%lu",
           camsub_client_end_name(result->end), (unsigned long)result->exitCode, (long)result->resultCode,
           (long)result->successFlag, camsub_client_status_name(result->status), (unsigned long)result->deviceCount);
    for (k = 0; k < result->deviceCount; ++k) {
        printf(" [%04X:%04X", result->devices[k].vendorId, result->devices[k].productId);
        printBytes("name", result->devices[k].name);
        printBytes("sn", result->devices[k].serialNumber);
        printf("]");
    }
    printf("\n");
    ok = result->end == CAMSUB_CLIENT_COMPLETED;
    camsub_client_free_result(result);
    return ok ? 0 : 1;
}
