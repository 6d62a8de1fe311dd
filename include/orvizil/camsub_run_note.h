/*
 * The run note of orviZILCAMSub.exe: which command and device the run has,
 * and which camera-library export it is calling at this moment. The run
 * writes it around each call of the camera library; its own fault report
 * reads it, and so can the parent of a run that hangs, from the process's
 * memory: the executable exports the note as data under the name
 * CAMSUB_RUN_NOTE_EXPORT. Find the export in the export table of the
 * executable's image in that process, check the magic and the version, and
 * read the fields; never trust them further than that.
 *
 * Fixed layout, the same on x86 and x64: 4-byte little-endian fields, no gap,
 * no pointer. Each field is written whole, so a reader sees either its old or
 * its new value. Plain C and C++.
 */
#ifndef ORVIZIL_CAMSUB_RUN_NOTE_H
#define ORVIZIL_CAMSUB_RUN_NOTE_H

#include <stddef.h>
#include <stdint.h>

#include "orvizil/camsub_camera_library.h"

/* The exported symbol, as an identifier and as the export table names it. */
#define CAMSUB_RUN_NOTE_SYMBOL camsub_run_note
#define CAMSUB_RUN_NOTE_EXPORT "camsub_run_note"

#define CAMSUB_RUN_NOTE_MAGIC 0x45544F4Eu /* "NOTE" */
#define CAMSUB_RUN_NOTE_VERSION 1u
/* cameraExport between calls: the run is outside the camera library. */
#define CAMSUB_RUN_NOTE_NO_EXPORT (-1)

typedef struct CamsubRunNote {
    uint32_t magic;       /* CAMSUB_RUN_NOTE_MAGIC */
    uint32_t version;     /* CAMSUB_RUN_NOTE_VERSION: this layout */
    int32_t command;      /* -c, once the arguments are read; 0 before */
    int32_t device;       /* -d, likewise */
    int32_t cameraExport; /* the index into CAMSUB_EXPORT_NAMES of the export being called,
                             or CAMSUB_RUN_NOTE_NO_EXPORT */
} CamsubRunNote;

#define CAMSUB_RUN_NOTE_SIZE 20

/* What the note holds before the run has read its arguments. */
#define CAMSUB_RUN_NOTE_INITIALIZER \
    { CAMSUB_RUN_NOTE_MAGIC, CAMSUB_RUN_NOTE_VERSION, 0, 0, CAMSUB_RUN_NOTE_NO_EXPORT }

/* The export that `cameraExport` names; NULL for CAMSUB_RUN_NOTE_NO_EXPORT and for any value out of range. */
static inline const char* camsub_run_note_export_name(int32_t cameraExport) {
    static const char* const names[CAMSUB_EXPORT_COUNT] = CAMSUB_EXPORT_NAMES;
    return cameraExport >= 0 && cameraExport < CAMSUB_EXPORT_COUNT ? names[cameraExport] : NULL;
}

#endif /* ORVIZIL_CAMSUB_RUN_NOTE_H */
