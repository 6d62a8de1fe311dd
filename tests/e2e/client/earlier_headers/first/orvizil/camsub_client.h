/*
 * camsub_client: one call runs orviZILCAMSub.exe once, the way a parent must,
 * and hands back what the run left, decoded.
 *
 *   CamsubClientRequest request;
 *   camsub_client_init_request(&request);
 *   request.command = 5;
 *   request.timeoutMs = 10000;
 *   CamsubClientResult* result = camsub_client_run(&request);
 *   if (result && result->end == CAMSUB_CLIENT_COMPLETED && result->successFlag == 1) {
 *       for (size_t k = 0; k < result->deviceCount; ++k) use(result->devices[k]);
 *   }
 *   camsub_client_free_result(result);
 *
 * What it does for the caller: a block name no other program uses, the
 * mapping created read-write with the block's size and held until the block
 * is read, the block pre-filled so that nothing the run did not write reads
 * as fresh, the command line quoted so that the subprogram reads it back
 * exactly, standard output and error read while the process runs (never
 * waiting for end-of-file once it has ended), no crash dialog and no console
 * window, and on time-out the subprogram alone terminated (never a main
 * application that command 4 started). Runs on several threads at once are
 * independent; each has its own block.
 *
 * Strings in and out are UTF-8 and zero-ended, except the camera library's
 * device names and serial numbers, which are its 8-bit bytes as the block
 * holds them (CamsubClientBytes: the bytes up to the terminator, with their
 * length; a zero follows them). Everything a result points to belongs to the
 * result and is released with it by camsub_client_free_result.
 *
 * Plain C11 and C++; no Windows header is needed to include it. Link the
 * static library camsub_client (define CAMSUB_CLIENT_STATIC) or the DLL
 * camsub_client.dll through its import library.
 */
#ifndef ORVIZIL_CAMSUB_CLIENT_H
#define ORVIZIL_CAMSUB_CLIENT_H

#include <stddef.h>
#include <stdint.h>

#if defined(CAMSUB_CLIENT_STATIC) || !defined(_WIN32)
#define CAMSUB_CLIENT_API
#elif defined(CAMSUB_CLIENT_BUILDING_DLL)
#define CAMSUB_CLIENT_API __declspec(dllexport)
#else
#define CAMSUB_CLIENT_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* How the run ended. */
typedef enum CamsubClientEnd {
    CAMSUB_CLIENT_COMPLETED = 0,         /* exit code 0: the block was reached; its fields below are the run's */
    CAMSUB_CLIENT_BLOCK_NOT_OPENED = 1,  /* exit code 1: the subprogram could not open the block */
    CAMSUB_CLIENT_BLOCK_NOT_MAPPED = 2,  /* exit code 2: the subprogram could not map the block */
    CAMSUB_CLIENT_CRASHED = 3,           /* an unhandled exception ended it; exitCode is the exception code */
    CAMSUB_CLIENT_TIMED_OUT = 4,         /* still running at the time-out; terminated */
    CAMSUB_CLIENT_NOT_STARTED = 5,       /* the process could not be started; systemError says why */
    CAMSUB_CLIENT_OTHER_EXIT_CODE = 6,   /* ended by itself with an exit code the subprogram never gives */
    CAMSUB_CLIENT_INVALID_REQUEST = 7,   /* the request was refused before anything ran; message says why */
    CAMSUB_CLIENT_BLOCK_NOT_CREATED = 8  /* the block could not be created (a name in use, a name the system
                                            refuses); systemError says why; nothing ran */
} CamsubClientEnd;

/* The status text, as a known value. */
typedef enum CamsubClientStatus {
    CAMSUB_CLIENT_STATUS_NONE = 0,                     /* not written: the block was not reached or not read */
    CAMSUB_CLIENT_STATUS_STARTED = 1,                  /* processing started: the command did not finish */
    CAMSUB_CLIENT_STATUS_DONE = 2,                     /* commands 1 and 2 */
    CAMSUB_CLIENT_STATUS_LIBRARY_LOAD_FAILED = 3,      /* resultCode -1 */
    CAMSUB_CLIENT_STATUS_MAIN_APPLICATION_ENDED = 4,   /* command 3; command 4 when the restart failed */
    CAMSUB_CLIENT_STATUS_MAIN_APPLICATION_STARTED = 5, /* command 4: closed (if running) and started again */
    CAMSUB_CLIENT_STATUS_DEVICE_LIST_DONE = 6,         /* command 5 */
    CAMSUB_CLIENT_STATUS_OTHER = 7                     /* any other text */
} CamsubClientStatus;

/* Called with each piece of standard output as it arrives, on the calling thread. */
typedef void (*CamsubClientOutputFunction)(void* context, const char* bytes, size_t length);

/* Everything a run needs; camsub_client_init_request sets the defaults. */
typedef struct CamsubClientRequest {
    const char* subprogramPath;  /* NULL: orviZILCAMSub.exe in the folder of the calling program */
    int command;                 /* -c, 0 to 9 */
    int device;                  /* -d, 0 to 9 */
    const char* relaunchText;    /* -p, the main application's arguments for command 4; NULL: no -p */
    int restartCount;            /* -r, 0 to 9 */
    uint32_t timeoutMs;          /* 0: wait for as long as the run takes */
    const char* blockName;       /* NULL: a fresh name of its own */
    const char* workingDirectory; /* NULL: the caller's */
    /* Standard output as it arrives, besides the copy in the result; NULL: none. */
    CamsubClientOutputFunction onOutput;
    void* onOutputContext;
    /*
     * For test tools: when set, these arguments are passed as they are in
     * place of -d, -c, -r and -p (then -s and the block's name follow), and
     * with CAMSUB_CLIENT_CALLER_BLOCK the caller has made the mapping named
     * blockName itself: it is neither created nor filled, only read back.
     */
    const char* const* arguments;
    size_t argumentCount;
    uint32_t flags;
} CamsubClientRequest;

#define CAMSUB_CLIENT_CALLER_BLOCK 1u

/* 8-bit text from the camera library: `length` bytes up to its terminator, a zero after them. */
typedef struct CamsubClientBytes {
    const char* bytes;
    size_t length;
    int terminated; /* 0 when the field held no terminator: all its bytes are given */
} CamsubClientBytes;

typedef struct CamsubClientDevice {
    uint16_t vendorId;
    uint16_t productId;
    uint16_t ChiID;
    uint16_t nDevType;
    uint8_t chUser;
    CamsubClientBytes name;         /* cut before its first ':' by the subprogram */
    CamsubClientBytes serialNumber;
} CamsubClientDevice;

typedef struct CamsubClientResult {
    CamsubClientEnd end;
    uint32_t exitCode;     /* the process's exit code; the exception code when it crashed */
    uint32_t systemError;  /* the system's error code for NOT_STARTED and BLOCK_NOT_CREATED, else 0 */
    const char* message;   /* how the run ended, in words; never NULL */
    const char* commandLine; /* the command line the subprogram was started with; "" when none */
    const char* blockName;

    /* The block, read after the run: valid when blockRead is 1 (always for COMPLETED). */
    int blockRead;
    int32_t resultCode;
    int32_t successFlag;
    int32_t deviceNo;
    const char* statusText;          /* up to its terminator; "" when not written */
    CamsubClientStatus status;
    int isUsb30Known;                /* 1 when command 1 wrote IsUSB30 (the library has the export) */
    int32_t isUsb30;
    int pTypeKnown;
    int32_t pType;
    size_t deviceCount;              /* the slots the run wrote, 0 to 4 */
    CamsubClientDevice devices[4];
    const uint8_t* blockBytes;       /* the whole block as read, blockLength bytes; NULL when not read */
    size_t blockLength;

    /* Standard output and error, byte for byte. */
    const char* output;
    size_t outputLength;
    const char* errorOutput;         /* the subprogram writes none; a camera library inside it may */
    size_t errorOutputLength;
    int outputCut;                   /* 1 when either stream passed the library's limit and its tail was dropped */
} CamsubClientResult;

/* Sets every field to its default: command 0, device 0, no time-out, everything else NULL or 0. */
CAMSUB_CLIENT_API void camsub_client_init_request(CamsubClientRequest* request);

/*
 * Runs the subprogram once and waits for it (at most timeoutMs). Returns the
 * result, which the caller releases with camsub_client_free_result; NULL
 * only when no memory was left for it. A NULL request gives
 * CAMSUB_CLIENT_INVALID_REQUEST.
 */
CAMSUB_CLIENT_API CamsubClientResult* camsub_client_run(const CamsubClientRequest* request);

/* Releases a result and everything it points to; NULL is ignored. */
CAMSUB_CLIENT_API void camsub_client_free_result(CamsubClientResult* result);

/* "completed", "block-not-opened", ... ; "unknown" for any other value. */
CAMSUB_CLIENT_API const char* camsub_client_end_name(CamsubClientEnd end);
/* "none", "started", "done", ... ; "unknown" for any other value. */
CAMSUB_CLIENT_API const char* camsub_client_status_name(CamsubClientStatus status);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ORVIZIL_CAMSUB_CLIENT_H */
