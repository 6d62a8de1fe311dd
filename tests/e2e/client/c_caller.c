/*
 * A parent written in C11 against a header and an import library alone:
 * camsub-client-c-caller COMMAND DEVICE [TIMEOUT_MS] runs one command with the
 * subprogram beside it and prints what the library gives back. It is built
 * against today's header and against earlier ones (earlier_headers/), as
 * programs built then run with today's DLL, and checks that the library keeps
 * to the request it was given: exit code 2 when camsub_client_init_request
 * wrote past it, 3 when the run called a callback it read from past it; else
 * 0 when the run completed and 1 when not.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orvizil/camsub_client.h"

typedef void (*Callback)(void* context, void* process, uint32_t processId);

static int calledFromPastTheRequest;

static void pastTheRequest(void* context, void* process, uint32_t processId) {
    (void)context;
    (void)process;
    (void)processId;
    calledFromPastTheRequest = 1;
}

/* The request, and right behind it what a library that read past it would take for its callbacks. */
static struct {
    CamsubClientRequest request;
    Callback behind[8];
} frame;

static int behindUntouched(void) {
    size_t k;
    for (k = 0; k < sizeof frame.behind / sizeof frame.behind[0]; ++k) {
        if (frame.behind[k] != pastTheRequest) return 0;
    }
    return 1;
}

static void printBytes(const char* label, CamsubClientBytes bytes) {
    size_t i;
    printf(" %s=", label);
    for (i = 0; i < bytes.length; ++i) printf("%02X", (unsigned char)bytes.bytes[i]);
}

int main(int argc, char** argv) {
    CamsubClientResult* result;
    size_t k;
    int ok;
    if (argc < 3) {
        fputs("usage: camsub-client-c-caller COMMAND DEVICE [TIMEOUT_MS]\n", stderr);
        return 64;
    }
    memset(&frame.request, 0xCC, sizeof frame.request);
    for (k = 0; k < sizeof frame.behind / sizeof frame.behind[0]; ++k) frame.behind[k] = pastTheRequest;
#ifdef CAMSUB_CLIENT_VERSION
    frame.request.cbSize = sizeof frame.request;
#endif
    camsub_client_init_request(&frame.request);
    if (!behindUntouched()) {
        fputs("camsub_client_init_request wrote past the request\n", stderr);
        return 2;
    }
    frame.request.command = atoi(argv[1]);
    frame.request.device = atoi(argv[2]);
    frame.request.timeoutMs = argc > 3 ? (uint32_t)strtoul(argv[3], NULL, 10) : 0u;
    result = camsub_client_run(&frame.request);
    if (calledFromPastTheRequest) {
        fputs("camsub_client_run called a callback from past the request\n", stderr);
        return 3;
    }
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
#ifdef CAMSUB_CLIENT_WROTE_DEVICE_NO
    /* Fields the first header lacks. */
    printf(" complete=%d written=0x%02lX", result->blockComplete, (unsigned long)result->writtenFields);
    if (result->hangKnown) printf(" hang=%s", result->hangExport != NULL ? result->hangExport : "outside");
#endif
    printf("\n");
    ok = result->end == CAMSUB_CLIENT_COMPLETED;
    camsub_client_free_result(result);
    return ok ? 0 : 1;
}
