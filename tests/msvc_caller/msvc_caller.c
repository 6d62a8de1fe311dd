/*
 * A parent as an MSVC-built program calls camsub_client: compiled by clang for
 * the MSVC target with the shipped header alone (it needs only <stddef.h> and
 * <stdint.h>, here clang's own: no Windows SDK, no C runtime), linked by
 * lld-link against camsub_client.lib and an import library of the three
 * KERNEL32 functions it calls, with an entry of its own instead of the C
 * runtime's. It runs command 5 on device 0 with the subprogram beside it and
 * prints the line the C parent (tests/e2e/client/c_caller.c) prints.
 */
#include "orvizil/camsub_client.h"

#define STD_OUTPUT_HANDLE ((unsigned long)-11)
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* bytes, unsigned long count,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int exitCode);

/* The line, made here: no C runtime, so no printf. */
static char line[1024];
static unsigned long used;

static void put(const char* text) {
    while (*text != '\0' && used < sizeof line) line[used++] = *text++;
}

static void putNumber(unsigned long value, unsigned int base, unsigned int digits) {
    char reversed[16];
    unsigned int count = 0;
    do {
        reversed[count++] = "0123456789ABCDEF"[value % base];
        value /= base;
    } while (value != 0 && count < sizeof reversed);
    while (count < digits && used < sizeof line) {
        line[used++] = '0';
        --digits;
    }
    while (count > 0 && used < sizeof line) line[used++] = reversed[--count];
}

static void putSigned(long value) {
    if (value < 0) {
        put("-");
        putNumber(0ul - (unsigned long)value, 10, 1);
    } else {
        putNumber((unsigned long)value, 10, 1);
    }
}

static void putBytes(const char* label, CamsubClientBytes bytes) {
    size_t i;
    put(" ");
    put(label);
    put("=");
    for (i = 0; i < bytes.length; ++i) putNumber((unsigned char)bytes.bytes[i], 16, 2);
}

void callerMain(void) {
    CamsubClientRequest request;
    CamsubClientResult* result;
    size_t k;
    unsigned long written = 0;
    unsigned int exitCode;
    request.cbSize = sizeof request;
    camsub_client_init_request(&request);
    request.command = 5;
    request.timeoutMs = 20000;
    result = camsub_client_run(&request);
    if (result == NULL) ExitProcess(70);
    put("end=");
    put(camsub_client_end_name(result->end));
    put(" exitCode=");
    putNumber(result->exitCode, 10, 1);
    put(" resultCode=");
    putSigned(result->resultCode);
    put(" successFlag=");
    putSigned(result->successFlag);
    put(" status=");
    put(camsub_client_status_name(result->status));
    put(" devices=");
    putNumber((unsigned long)result->deviceCount, 10, 1);
    for (k = 0; k < result->deviceCount; ++k) {
        put(" [");
        putNumber(result->devices[k].vendorId, 16, 4);
        put(":");
        putNumber(result->devices[k].productId, 16, 4);
        putBytes("name", result->devices[k].name);
        putBytes("sn", result->devices[k].serialNumber);
        put("]");
    }
    put(" complete=");
    putNumber((unsigned long)result->blockComplete, 10, 1);
    put(" written=0x");
    putNumber(result->writtenFields, 16, 2);
    put("\r\n");
    exitCode = result->end == CAMSUB_CLIENT_COMPLETED ? 0u : 1u;
    camsub_client_free_result(result);
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, used, &written, NULL);
    ExitProcess(exitCode);
}
