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
#define CAMSUB_EXPORT_IS_USB30 "ORVI_IsUSB30"             /* command 1 */
#define CAMSUB_EXPORT_GET_PTYPE "ORVI_GetPType"           /* command 1 */
#define CAMSUB_EXPORT_IS_CAMERA_READY "ORVI_IsCameraReady" /* command 2 */
#define CAMSUB_EXPORT_GET_DEVICE_NUM "ORVI_GetDeviceNum"   /* command 5 */
#define CAMSUB_EXPORT_GET_DEVICE_LIST "ORVI_GetDeviceList" /* command 5 */
#define CAMSUB_EXPORT_COUNT 5

/*
 * The call shapes. On 32-bit x86 an export may use __cdecl, or __stdcall
 * exported under its plain name through a .def file: orviZILCAMSub calls
 * either correctly. x64 has one calling convention.
 */
/* ORVI_IsUSB30, ORVI_GetPType and ORVI_IsCameraReady: the device number (-d). */
typedef int32_t (*CamsubDeviceQueryFunction)(int32_t deviceNo);
/* ORVI_GetDeviceNum: -1 while the number of devices is not yet known. */
typedef int32_t (*CamsubDeviceCountFunction)(void);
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
#define CAMSUB_RECORD_PRODUCT_ID_OFFSET 2   /* uint16 */
#define CAMSUB_RECORD_VENDOR_ID_OFFSET 4    /* uint16 */
#define CAMSUB_RECORD_NAME_OFFSET 6         /* text, CAMSUB_RECORD_NAME_SIZE bytes */
#define CAMSUB_RECORD_NAME_SIZE 512
#define CAMSUB_RECORD_CHI_ID_OFFSET 518     /* uint16 */
#define CAMSUB_RECORD_DEV_TYPE_OFFSET 520   /* uint16 */
#define CAMSUB_RECORD_CH_USER_OFFSET 524    /* uint8 */
#define CAMSUB_RECORD_SN_OFFSET 525         /* text, CAMSUB_RECORD_SN_SIZE bytes */
#define CAMSUB_RECORD_SN_SIZE 65

#endif /* ORVIZIL_CAMSUB_CAMERA_LIBRARY_H */
