/*
 * camsub_client: one call runs orviZILCAMSub.exe once, the way a parent must,
 * and hands back what the run left, decoded.
 *
 *   CamsubClientRequest request;
 *   request.cbSize = sizeof request;
 *   camsub_client_init_request(&request);
 *   request.command = 5;
 *   request.timeoutMs = 10000;
 *   CamsubClientResult* result = camsub_client_run(&request);
 *   if (result && result->blockComplete && result->successFlag == 1) {
 *       for (size_t k = 0; k < result->deviceCount; ++k) use(result->devices[k]);
 *   }
 *   camsub_client_free_result(result);
 *
 * blockComplete, not end == CAMSUB_CLIENT_COMPLETED: a run that hung in the
 * camera library's unload after writing its whole result is TIMED_OUT, and
 * its result is right.
 *
 * What it does for the caller: a block name no other program uses, the
 * mapping created read-write with the block's size and held until the block
 * is read, the block pre-filled so that every field the run writes shows and
 * nothing it did not write reads as fresh, the command line quoted and
 * ordered so that the subprogram reads every argument back exactly and as
 * nothing else, standard output and error read while the process runs (never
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
 * Sizes: the request and the result begin with cbSize, the size in bytes of
 * their layout, and only ever grow at their end (no field is moved, resized
 * or removed). The caller sets request.cbSize to sizeof(CamsubClientRequest)
 * before anything else; camsub_client_init_request then sets each other field
 * within that size to its default and writes nothing past it, and
 * camsub_client_run takes the fields within it and the defaults for any field
 * after it. A size the library does not know (a header newer than the DLL,
 * cbSize never set) is refused with CAMSUB_CLIENT_INVALID_REQUEST, and
 * camsub_client_init_request writes nothing then. The library allocates the
 * result in its own layout and sets its cbSize: a program built against an
 * older header reads the leading fields it knows, and a newer one reads a
 * field only when CAMSUB_CLIENT_RESULT_HAS says the result holds it.
 *
 * Programs built against a header before 1.1, which had no cbSize, keep
 * working with this DLL: the exports they call, camsub_client_init_request
 * and camsub_client_run, take the request as the first header laid it out and
 * hand back the result without cbSize. The two names below are therefore
 * macros for the exports camsub_client_init_request_sized and
 * camsub_client_run_sized (the names to give GetProcAddress).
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
    CAMSUB_CLIENT_CRASHED = 3,           /* an unhandled exception ended it (exitCode is the exception code), or
                                            the C runtime's abort, as after a C++ exception nobody caught
                                            (exitCode CAMSUB_CLIENT_ABORT_EXIT_CODE); crashExport says where */
    CAMSUB_CLIENT_TIMED_OUT = 4,         /* still running at the time-out; terminated */
    CAMSUB_CLIENT_NOT_STARTED = 5,       /* the process could not be started; systemError says why */
    CAMSUB_CLIENT_OTHER_EXIT_CODE = 6,   /* ended by itself with an exit code the subprogram never gives */
    CAMSUB_CLIENT_INVALID_REQUEST = 7,   /* the request was refused before anything ran; message says why */
    CAMSUB_CLIENT_BLOCK_NOT_CREATED = 8, /* the block could not be created (a name in use, a name the system
                                            refuses); systemError says why; nothing ran */
    CAMSUB_CLIENT_WAIT_FAILED = 9        /* since 1.2: the wait for the subprogram failed; it was terminated;
                                            systemError says why */
} CamsubClientEnd;

/* The exit code of a subprogram that the C runtime's abort ended: a crash (CAMSUB_CLIENT_CRASHED). */
#define CAMSUB_CLIENT_ABORT_EXIT_CODE 3u

/* The status text, as a known value. */
typedef enum CamsubClientStatus {
    CAMSUB_CLIENT_STATUS_NONE = 0,                     /* the run wrote nothing: the block was not reached */
    CAMSUB_CLIENT_STATUS_STARTED = 1,                  /* processing started: the command did not finish (also
                                                          a run cut short after another text: blockComplete 0) */
    CAMSUB_CLIENT_STATUS_DONE = 2,                     /* commands 1 and 2 */
    CAMSUB_CLIENT_STATUS_LIBRARY_LOAD_FAILED = 3,      /* resultCode -1 */
    CAMSUB_CLIENT_STATUS_MAIN_APPLICATION_ENDED = 4,   /* command 3; command 4 when the restart failed */
    CAMSUB_CLIENT_STATUS_MAIN_APPLICATION_STARTED = 5, /* command 4: closed (if running) and started again */
    CAMSUB_CLIENT_STATUS_DEVICE_LIST_DONE = 6,         /* command 5 */
    CAMSUB_CLIENT_STATUS_OTHER = 7                     /* any other text */
} CamsubClientStatus;

/* Called with each piece of standard output as it arrives, on the calling thread. */
typedef void (*CamsubClientOutputFunction)(void* context, const char* bytes, size_t length);

/*
 * Called once when the time-out has passed, on the calling thread, before the
 * subprogram is terminated: `process` is its process handle (a HANDLE with all
 * access, valid only during the call) and `processId` its id, for a look at the
 * hung process, such as a minidump. The subprogram's thread is suspended by
 * then, so what the call sees is what the run leaves in the block. The run
 * goes on to terminate it afterwards.
 */
typedef void (*CamsubClientTimeoutFunction)(void* context, void* process, uint32_t processId);

/* Everything a run needs; camsub_client_init_request sets the defaults. */
typedef struct CamsubClientRequest {
    uint32_t cbSize;            /* set by the caller: sizeof(CamsubClientRequest) */
    const char* subprogramPath; /* NULL: orviZILCAMSub.exe in the folder of the calling program */
    int command;                /* -c, 0 to 9 */
    int device;                 /* -d, 0 to 9 */
    /*
     * -p, the main application's arguments for command 4; NULL: no -p. It
     * reaches the main application exactly whatever it holds, also a text
     * such as "-c3" or "-s x" that the subprogram would read as an option of
     * its own: the arguments are put in an order where it changes nothing.
     * Only with a blockName that reads as -s ("/Section") is a text that
     * reads as -p or -s refused (INVALID_REQUEST): no order carries both.
     */
    const char* relaunchText;
    int restartCount;             /* -r, 0 to 9 */
    uint32_t timeoutMs;           /* 0: wait for as long as the run takes */
    const char* blockName;        /* NULL: a fresh name of its own */
    const char* workingDirectory; /* NULL: the caller's */
    /* Standard output as it arrives, besides the copy in the result; NULL: none. */
    CamsubClientOutputFunction onOutput;
    void* onOutputContext;
    /*
     * For test tools: when set, these arguments are passed as they are in
     * place of -d, -c, -r and -p (then -s and the block's name follow), and
     * with CAMSUB_CLIENT_CALLER_BLOCK the caller has made the mapping named
     * blockName itself: it is neither created nor filled, only read, before
     * the run and after it (unknownFields says what that leaves unknown).
     */
    const char* const* arguments;
    size_t argumentCount;
    uint32_t flags;
    /* At the time-out, before the subprogram is terminated; NULL: none. */
    CamsubClientTimeoutFunction onTimeout;
    void* onTimeoutContext;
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
    CamsubClientBytes name; /* cut before its first ':' by the subprogram */
    CamsubClientBytes serialNumber;
} CamsubClientDevice;

typedef struct CamsubClientResult {
    uint32_t cbSize; /* set by the library: the size of the layout it filled (CAMSUB_CLIENT_RESULT_HAS) */
    CamsubClientEnd end;
    uint32_t exitCode;       /* the process's exit code: the exception code, or 3, when it crashed; 0xDEAD
                                when it was terminated at the time-out */
    uint32_t systemError;    /* the system's error code for NOT_STARTED and BLOCK_NOT_CREATED, else 0 */
    const char* message;     /* how the run ended, in words; never NULL */
    const char* commandLine; /* the command line the subprogram was started with; "" when none */
    const char* blockName;

    /*
     * The block, read after the run: each field as the run wrote it, 0 when
     * the run did not write it (writtenFields, blockComplete and unknownFields
     * below say which). blockRead is 1 when the run wrote into the block
     * (always for COMPLETED).
     */
    int blockRead;
    int32_t resultCode;
    int32_t successFlag; /* 1 only when the run wrote its outcome, success */
    int32_t deviceNo;
    const char* statusText; /* up to its terminator; "" when not written */
    CamsubClientStatus status;
    int isUsb30Known; /* 1 when the run wrote IsUSB30 (command 1, a library with the export) */
    int32_t isUsb30;
    int pTypeKnown;
    int32_t pType;
    size_t deviceCount; /* the slots the run wrote, 0 to 4 */
    CamsubClientDevice devices[4];
    const uint8_t* blockBytes; /* the whole block as read after the run, blockLength bytes; NULL when not read */
    size_t blockLength;

    /* Standard output and error, byte for byte. */
    const char* output;
    size_t outputLength;
    const char* errorOutput; /* the subprogram writes none; a camera library inside it may */
    size_t errorOutputLength;
    int outputCut; /* 1 when either stream passed the library's limit (16 MiB), or no memory was left to keep
                      it, and its tail was dropped */

    /*
     * TIMED_OUT: where the run was when the time-out passed, read from the
     * subprogram's memory (its run note, orvizil/camsub_run_note.h) before
     * it was terminated. hangKnown is 1 when that could be read; then
     * hangCommand and hangDevice are the run's -c and -d, and hangExport the
     * camera-library export it was calling ("ORVI_GetDeviceList", ...), or NULL
     * when it was outside the camera library. 0 in every other case.
     */
    int hangKnown;
    int32_t hangCommand;
    int32_t hangDevice;
    const char* hangExport;

    /*
     * Which fields of the block the run wrote, CAMSUB_CLIENT_WROTE_* bits. A
     * field the run did not write is given above as 0 ("" for statusText, no
     * devices), never as what the block held: a run cut short before it wrote
     * successFlag has successFlag 0, whatever the block's fill. blockRead is 1
     * exactly when the run wrote something.
     */
    uint32_t writtenFields;
    /*
     * 1 when the run wrote its outcome, always its last write: the fields above
     * are the command's answer (also for a run that then hung in the camera
     * library's unload and TIMED_OUT). 0 when it was cut short before (a
     * time-out, a crash, a kill) or never reached the block: then status is
     * STARTED (or NONE) whatever text the block holds, successFlag is 0, and
     * what it wrote only says how far it came. After a cut-short command 3 or
     * 4, look for the main application's window (the marker) instead of
     * trusting the block: it may be closed, or started again, already.
     */
    int blockComplete;
    /*
     * CAMSUB_CLIENT_CALLER_BLOCK only: the fields of which it cannot be told
     * whether the run wrote them, because the block already held a value the
     * run may have written again (a slot with a terminated name, a zero-filled
     * block). They are given as 0 and are not in writtenFields; deviceCount
     * then counts only the slots known to be written. The library's own block
     * never leaves any: it is filled so that every write shows.
     */
    uint32_t unknownFields;

    /*
     * CRASHED: where the run was, from the line the subprogram wrote on
     * standard error as it crashed (also kept in errorOutput). crashKnown is 1
     * when that line was there; then crashCommand and crashDevice are the
     * run's -c and -d, and crashExport the camera-library export it was
     * calling, or NULL when it crashed outside the camera library. 0 in every
     * other case.
     */
    int crashKnown;
    int32_t crashCommand;
    int32_t crashDevice;
    const char* crashExport;
} CamsubClientResult;

/* Bits of writtenFields and unknownFields. */
#define CAMSUB_CLIENT_WROTE_DEVICE_NO 0x01u
#define CAMSUB_CLIENT_WROTE_RESULT_CODE 0x02u
#define CAMSUB_CLIENT_WROTE_SUCCESS_FLAG 0x04u
#define CAMSUB_CLIENT_WROTE_STATUS_TEXT 0x08u
#define CAMSUB_CLIENT_WROTE_IS_USB30 0x10u
#define CAMSUB_CLIENT_WROTE_PTYPE 0x20u
#define CAMSUB_CLIENT_WROTE_DEVICES 0x40u /* at least slot 0; deviceCount says how many */

/* Whether `result` holds `field`: the field ends within the layout the library filled. */
#define CAMSUB_CLIENT_RESULT_HAS(result, field) \
    ((result)->cbSize >= offsetof(CamsubClientResult, field) + sizeof((result)->field))

/*
 * This header's version: 1.1 added the sizes (cbSize) and the version. Minor
 * versions only add; camsub_client_version() gives the DLL's in the form of
 * CAMSUB_CLIENT_VERSION, (MAJOR << 16) | (MINOR << 8) | PATCH.
 */
#define CAMSUB_CLIENT_VERSION_MAJOR 1
#define CAMSUB_CLIENT_VERSION_MINOR 2
#define CAMSUB_CLIENT_VERSION_PATCH 0
#define CAMSUB_CLIENT_VERSION \
    ((CAMSUB_CLIENT_VERSION_MAJOR << 16) | (CAMSUB_CLIENT_VERSION_MINOR << 8) | CAMSUB_CLIENT_VERSION_PATCH)

#define camsub_client_init_request camsub_client_init_request_sized
#define camsub_client_run camsub_client_run_sized

/*
 * Sets every field within request->cbSize but cbSize to its default: command
 * 0, device 0, no time-out, everything else NULL or 0. Writes nothing when
 * request is NULL or cbSize is not a size of the library's request.
 */
CAMSUB_CLIENT_API void camsub_client_init_request(CamsubClientRequest* request);

/*
 * Runs the subprogram once and waits for it (at most timeoutMs). Returns the
 * result, which the caller releases with camsub_client_free_result; NULL
 * only when no memory was left for it (the subprogram, if it was started,
 * has ended or been terminated then too). No C++ exception ever comes out
 * of it; the callbacks must not throw either. A NULL request, or one whose
 * cbSize the library does not know, gives CAMSUB_CLIENT_INVALID_REQUEST.
 */
CAMSUB_CLIENT_API CamsubClientResult* camsub_client_run(const CamsubClientRequest* request);

/* Releases a result and everything it points to; NULL is ignored. */
CAMSUB_CLIENT_API void camsub_client_free_result(CamsubClientResult* result);

/* "completed", "block-not-opened", ... ; "unknown" for any other value. */
CAMSUB_CLIENT_API const char* camsub_client_end_name(CamsubClientEnd end);
/* "none", "started", "done", ... ; "unknown" for any other value. */
CAMSUB_CLIENT_API const char* camsub_client_status_name(CamsubClientStatus status);

/* The DLL's (or static library's) version, as CAMSUB_CLIENT_VERSION gives the header's. */
CAMSUB_CLIENT_API uint32_t camsub_client_version(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ORVIZIL_CAMSUB_CLIENT_H */
