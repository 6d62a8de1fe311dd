/*
 * A camera library that writes through the C runtime, as a vendor's library
 * may: ORVI_GetDeviceNum prints a line on stdout, left in the stream's
 * buffer, and one on stderr, and answers that no camera is connected. A
 * parent must find both lines in what it read of the run.
 */
#include <stdint.h>
#include <stdio.h>

__declspec(dllexport) int32_t ORVI_GetDeviceNum(void) {
    printf("camera library: a line on stdout\n");
    fprintf(stderr, "camera library: a line on stderr\n");
    return 0;
}
