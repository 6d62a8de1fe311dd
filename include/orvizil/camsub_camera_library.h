/*
 * The camera library ORVIZIL_CAM.dll as orviZILCAMSub.exe uses it: its file
 * name, the five exports it looks up and how it calls them, and the device
 * record array that ORVI_GetDeviceList hands back.
 *
 * Whoever writes a camera library, or something that takes its place, honours
 * this. Plain C and C++, no dependency beyond the standard headers.
 */
#ifndef ORVIZIL_CAMSUB_CAMERA_LIBRARY_H
#define ORVIZIL_CAMSUB_CAMERA_LIBRARY_H

#include <stdint.h>

#include "orvizil/camsub_block.h"

/*
 * Loaded by this bare file name, from the folder of orviZILCAMSub.exe or the
 * system folders only. Takes the literal's prefix like the status texts:
 * CAMSUB_CAMERA_LIBRARY_FILE(L) or (u).
 */
#define CAMSUB_CAMERA_LIBRARY_FILE(prefix) prefix##"ORVIZIL_CAM.dll"

/*
 * The exports, looked up by these exact, unadorned names. A missing export is
 * never an error: its call is skipped and the command still succeeds.
 */
#define CAMSUB_EXPORT_IS_USB30 "ORVI_IsUSB30"
#define CAMSUB_EXPORT_GET_PTYPE "ORVI_GetPType"
#define CAMSUB_EXPORT_IS_CAMERA_READY "ORVI_IsCameraReady"
#define CAMSUB_EXPORT_GET_DEVICE_NUM "ORVI_GetDeviceNum"
#define CAMSUB_EXPORT_GET_DEVICE_LIST "ORVI_GetDeviceList"
#define CAMSUB_EXPORT_COUNT 5
/*
 * All of them in this order, as an initializer, and the command that calls
 * each, in the same order:
 *   const char* const names[CAMSUB_EXPORT_COUNT] = CAMSUB_EXPORT_NAMES;
 */
#define CAMSUB_EXPORT_NAMES                                                                                           \
    {                                                                                                                 \
        CAMSUB_EXPORT_IS_USB30, CAMSUB_EXPORT_GET_PTYPE, CAMSUB_EXPORT_IS_CAMERA_READY, CAMSUB_EXPORT_GET_DEVICE_NUM, \
            CAMSUB_EXPORT_GET_DEVICE_LIST                                                                             \
    }
#define CAMSUB_EXPORT_COMMANDS                                                                       \
    {                                                                                                \
        CAMSUB_COMMAND_CONNECTION_INFO, CAMSUB_COMMAND_CONNECTION_INFO, CAMSUB_COMMAND_CAMERA_READY, \
            CAMSUB_COMMAND_DEVICE_LIST, CAMSUB_COMMAND_DEVICE_LIST                                   \
    }

/* The commands that load the camera library; the others never do. */
#define CAMSUB_COMMAND_USES_CAMERA_LIBRARY(command)                                             \
    ((command) == CAMSUB_COMMAND_CONNECTION_INFO || (command) == CAMSUB_COMMAND_CAMERA_READY || \
     (command) == CAMSUB_COMMAND_DEVICE_LIST)

/*
 * The call shapes. On 32-bit x86 an export may use __cdecl, or __stdcall
 * exported under its plain name through a .def file: orviZILCAMSub calls
 * either correctly. x64 has one calling convention.
 */
/* ORVI_IsUSB30, ORVI_GetPType and ORVI_IsCameraReady: the device number (-d). */
typedef int32_t (*CamsubDeviceQueryFunction)(int32_t deviceNo);
/* ORVI_GetDeviceNum: -1 while the number of devices is not yet known. */
typedef int32_t (*CamsubDeviceCountFunction)(void);
#define CAMSUB_DEVICE_COUNT_NOT_YET_KNOWN (-1)
/* The pause, in milliseconds, before ORVI_GetDeviceNum is asked again after -1. */
#define CAMSUB_DEVICE_COUNT_POLL_MS 100
/*
 * ORVI_GetDeviceList: sets *records to the first of that many consecutive
 * device records and returns their count. The library owns the array and
 * keeps it readable until it is unloaded.
 */
typedef int32_t (*CamsubDeviceListFunction)(void** records);

/*
 * One device record: CAMSUB_DEVICE_RECORD_SIZE bytes, little-endian, no gap
 * between records. Texts are 8-bit and end with a zero byte inside their
 * field. Bytes 0-1 and 522-523 are not read.
 */
#define CAMSUB_DEVICE_RECORD_SIZE 590
#define CAMSUB_RECORD_PRODUCT_ID_OFFSET 2 /* uint16 */
#define CAMSUB_RECORD_VENDOR_ID_OFFSET 4  /* uint16 */
#define CAMSUB_RECORD_NAME_OFFSET 6       /* text, CAMSUB_RECORD_NAME_SIZE bytes */
#define CAMSUB_RECORD_NAME_SIZE 512
#define CAMSUB_RECORD_CHI_ID_OFFSET 518   /* uint16 */
#define CAMSUB_RECORD_DEV_TYPE_OFFSET 520 /* uint16 */
#define CAMSUB_RECORD_CH_USER_OFFSET 524  /* uint8 */
#define CAMSUB_RECORD_SN_OFFSET 525       /* text, CAMSUB_RECORD_SN_SIZE bytes */
#define CAMSUB_RECORD_SN_SIZE 65

#endif /* ORVIZIL_CAMSUB_CAMERA_LIBRARY_H */
