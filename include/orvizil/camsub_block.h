/*
 * The result block that orviZILCAMSub.exe fills for its parent.
 *
 * The parent creates a named file mapping of CAMSUB_BLOCK_SIZE bytes, passes
 * its name after -s, waits for the subprogram to exit and reads this layout.
 * Integers and UTF-16 text are little-endian; fields follow one another with
 * no gap. Every offset below is part of the format and is checked at compile
 * time. Plain C and C++, no dependency beyond the standard headers.
 */
#ifndef ORVIZIL_CAMSUB_BLOCK_H
#define ORVIZIL_CAMSUB_BLOCK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define CAMSUB_STATIC_ASSERT(condition, message) static_assert(condition, message)
typedef char16_t CamsubUtf16Unit;
namespace camsub {
#else
#define CAMSUB_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
typedef uint16_t CamsubUtf16Unit;
#endif

/* The subprogram's file; takes the literal's prefix, L or u, like the texts below. */
#define CAMSUB_SUBPROGRAM_FILE(prefix) prefix##"orviZILCAMSub.exe"

/*
 * The commands, the value of -c: what each run does. Any other value does
 * nothing and ends with CAMSUB_RESULT_FAILURE.
 */
#define CAMSUB_COMMAND_CONNECTION_INFO 1 /* IsUSB30 and PType */
#define CAMSUB_COMMAND_CAMERA_READY 2    /* the readiness call */
#define CAMSUB_COMMAND_CLOSE_MAIN_APPLICATION 3
#define CAMSUB_COMMAND_RESTART_MAIN_APPLICATION 4
#define CAMSUB_COMMAND_DEVICE_LIST 5 /* the device slots */
#define CAMSUB_COMMAND_FIRST CAMSUB_COMMAND_CONNECTION_INFO
#define CAMSUB_COMMAND_LAST CAMSUB_COMMAND_DEVICE_LIST

/* The device numbers -d takes: one digit, 0 to 9. */
#define CAMSUB_DEVICE_NUMBER_COUNT 10

#define CAMSUB_BLOCK_SIZE 3196u
#define CAMSUB_DEVICE_SLOT_COUNT 4
#define CAMSUB_DEVICE_SLOT_SIZE 588u
#define CAMSUB_STATUS_TEXT_UNITS 256
#define CAMSUB_DEVICE_NAME_BYTES 512
#define CAMSUB_DEVICE_SN_BYTES 65

/* resultCode values; successFlag is 1 exactly when resultCode is 0. */
#define CAMSUB_RESULT_SUCCESS 0
#define CAMSUB_RESULT_LIBRARY_NOT_LOADED (-1)
#define CAMSUB_RESULT_FAILURE (-999)

/*
 * The status texts a run leaves in statusText, as UTF-16 literals: each macro
 * takes the literal's prefix, u (char16_t, C11 and C++) or L (wchar_t, which
 * is UTF-16 on Windows), e.g. CAMSUB_STATUS_DEVICE_LIST_DONE(L).
 */
#define CAMSUB_STATUS_STARTED(prefix) prefix##"\u51E6\u7406\u958B\u59CB"                      /* processing started */
#define CAMSUB_STATUS_LIBRARY_LOAD_FAILED(prefix) prefix##"DLL\u30ED\u30FC\u30C9\u5931\u6557" /* resultCode -1 */
#define CAMSUB_STATUS_DONE(prefix) prefix##"\u51E6\u7406\u5B8C\u4E86"                         /* commands 1 and 2 */
#define CAMSUB_STATUS_MAIN_APPLICATION_ENDED(prefix) prefix##"orviZIL ixo\u7D42\u4E86"        /* commands 3 and 4 */
#define CAMSUB_STATUS_MAIN_APPLICATION_STARTED(prefix) prefix##"orviZIL ixo\u8D77\u52D5"      /* command 4 */
#define CAMSUB_STATUS_DEVICE_LIST_DONE(prefix) \
    prefix##"orviZIL \u30C7\u30D0\u30A4\u30B9\u30EA\u30B9\u30C8\u53D6\u5F97\u5B8C\u4E86" /* command 5 */

/* One camera of the device list (command 5). Texts are 8-bit, zero-ended. */
typedef struct DeviceSlot {
    uint16_t productId;                  /*   0 */
    uint16_t vendorId;                   /*   2 */
    char name[CAMSUB_DEVICE_NAME_BYTES]; /*   4: cut before its first ':' */
    uint16_t ChiID;                      /* 516 */
    uint16_t nDevType;                   /* 518 */
    uint8_t reserved[2];                 /* 520: never written */
    uint8_t chUser;                      /* 522 */
    char SN[CAMSUB_DEVICE_SN_BYTES];     /* 523 */
} DeviceSlot;

typedef struct SharedBlock {
    uint32_t blockSize;     /*   0: written only for a private block; a parent's block keeps what it holds */
    int32_t resultCode;     /*   4: CAMSUB_RESULT_* */
    int32_t successFlag;    /*   8: 1 when resultCode is 0, else 0 */
    uint32_t reserved0;     /*  12: set to 0 by every run */
    int32_t DeviceNo;       /*  16: the -d option, 0 to 9 */
    uint8_t reserved1[304]; /*  20..323: never read or written */
    int32_t IsUSB30;        /* 324: command 1 */
    int32_t PType;          /* 328: command 1 */
    CamsubUtf16Unit statusText[CAMSUB_STATUS_TEXT_UNITS]; /* 332: zero-ended, at most 255 units */
    DeviceSlot devices[CAMSUB_DEVICE_SLOT_COUNT];         /* 844: slot k at 844 + 588 * k */
} SharedBlock;

CAMSUB_STATIC_ASSERT(offsetof(DeviceSlot, productId) == 0, "DeviceSlot.productId");
CAMSUB_STATIC_ASSERT(offsetof(DeviceSlot, vendorId) == 2, "DeviceSlot.vendorId");
CAMSUB_STATIC_ASSERT(offsetof(DeviceSlot, name) == 4, "DeviceSlot.name");
CAMSUB_STATIC_ASSERT(offsetof(DeviceSlot, ChiID) == 516, "DeviceSlot.ChiID");
CAMSUB_STATIC_ASSERT(offsetof(DeviceSlot, nDevType) == 518, "DeviceSlot.nDevType");
CAMSUB_STATIC_ASSERT(offsetof(DeviceSlot, reserved) == 520, "DeviceSlot.reserved");
CAMSUB_STATIC_ASSERT(offsetof(DeviceSlot, chUser) == 522, "DeviceSlot.chUser");
CAMSUB_STATIC_ASSERT(offsetof(DeviceSlot, SN) == 523, "DeviceSlot.SN");
CAMSUB_STATIC_ASSERT(sizeof(DeviceSlot) == CAMSUB_DEVICE_SLOT_SIZE, "DeviceSlot size");

CAMSUB_STATIC_ASSERT(offsetof(SharedBlock, blockSize) == 0, "SharedBlock.blockSize");
CAMSUB_STATIC_ASSERT(offsetof(SharedBlock, resultCode) == 4, "SharedBlock.resultCode");
CAMSUB_STATIC_ASSERT(offsetof(SharedBlock, successFlag) == 8, "SharedBlock.successFlag");
CAMSUB_STATIC_ASSERT(offsetof(SharedBlock, reserved0) == 12, "SharedBlock.reserved0");
CAMSUB_STATIC_ASSERT(offsetof(SharedBlock, DeviceNo) == 16, "SharedBlock.DeviceNo");
CAMSUB_STATIC_ASSERT(offsetof(SharedBlock, reserved1) == 20, "SharedBlock.reserved1");
CAMSUB_STATIC_ASSERT(offsetof(SharedBlock, IsUSB30) == 324, "SharedBlock.IsUSB30");
CAMSUB_STATIC_ASSERT(offsetof(SharedBlock, PType) == 328, "SharedBlock.PType");
CAMSUB_STATIC_ASSERT(offsetof(SharedBlock, statusText) == 332, "SharedBlock.statusText");
CAMSUB_STATIC_ASSERT(offsetof(SharedBlock, devices) == 844, "SharedBlock.devices");
CAMSUB_STATIC_ASSERT(sizeof(SharedBlock) == CAMSUB_BLOCK_SIZE, "SharedBlock size");

#ifdef __cplusplus
} /* namespace camsub */
#endif

#endif /* ORVIZIL_CAMSUB_BLOCK_H */
