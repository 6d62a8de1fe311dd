/*
 * The public headers promise plain C: this translation unit is compiled as C11
 * in every build, with every warning an error, and checks that the texts keep
 * their length in UTF-16 units (terminator included) when read as C.
 */
#include "orvizil/camsub_block.h"
#include "orvizil/camsub_camera_library.h"
#include "orvizil/camsub_doctor_report.h"
#include "orvizil/camsub_main_application.h"
#include "orvizil/camsub_run_note.h"

#define UNITS(literal) (sizeof(literal) / sizeof((literal)[0]))

_Static_assert(UNITS(CAMSUB_STATUS_STARTED(u)) == 5, "status text: started");
_Static_assert(UNITS(CAMSUB_STATUS_LIBRARY_LOAD_FAILED(u)) == 9, "status text: library load failed");
_Static_assert(UNITS(CAMSUB_STATUS_DONE(u)) == 5, "status text: done");
_Static_assert(UNITS(CAMSUB_STATUS_MAIN_APPLICATION_ENDED(u)) == 14, "status text: main application ended");
_Static_assert(UNITS(CAMSUB_STATUS_MAIN_APPLICATION_STARTED(u)) == 14, "status text: main application started");
_Static_assert(UNITS(CAMSUB_STATUS_DEVICE_LIST_DONE(u)) == 20, "status text: device list done");
_Static_assert(UNITS(CAMSUB_MAIN_WINDOW_MARKER(u)) == 21, "window marker");
_Static_assert(UNITS(CAMSUB_SUBPROGRAM_FILE(u)) == 18, "subprogram file");
_Static_assert(UNITS(CAMSUB_DOCTOR_FILE(u)) == 18, "doctor file");
_Static_assert(sizeof(CAMSUB_EXPORT_GET_DEVICE_LIST) == 19, "export name");
_Static_assert(sizeof(CamsubRunNote) == CAMSUB_RUN_NOTE_SIZE, "run note");
_Static_assert(offsetof(CamsubRunNote, cameraExport) == 16, "run note: export index");
_Static_assert(CAMSUB_RECORD_SN_OFFSET + CAMSUB_RECORD_SN_SIZE == CAMSUB_DEVICE_RECORD_SIZE, "device record");

/* The block's types as a C parent declares them. */
int camsub_public_headers_as_c(const SharedBlock* block, CamsubDeviceListFunction getDeviceList);
int camsub_public_headers_as_c(const SharedBlock* block, CamsubDeviceListFunction getDeviceList) {
    void* records = 0;
    return block->resultCode == CAMSUB_RESULT_SUCCESS && getDeviceList(&records) >= 0;
}
