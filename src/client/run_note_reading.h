#pragma once

// Where a run that hangs is: its run note (orvizil/camsub_run_note.h), read
// from the subprogram's image in the hung process's memory. Everything read
// there is the child's and is checked before it is believed: the image's
// headers and export table through the PE reader's checked source, the note's
// place against the image's size, its magic, its version and its export index.

#include <cstdint>

#include "pe/byte_source.h"

namespace camsub::client {

enum class RunNoteOutcome {
    Read,
    NoImage,        // the process's own image could not be found
    Unreadable,     // the process's memory could not be read
    NotAnImage,     // its headers or its export table are damaged
    NotExported,    // it exports no run note: another program, or a subprogram without one
    OutsideImage,   // the exported note does not lie whole inside the image
    UnknownRecord,  // another magic or version
    UnknownExport,  // an export index that names no export of the camera library
};

struct RunNoteReading {
    RunNoteOutcome outcome = RunNoteOutcome::NoImage;
    std::int32_t command = 0;
    std::int32_t device = 0;
    // One of CAMSUB_EXPORT_NAMES; null outside the camera library (and unless Read).
    const char* cameraExport = nullptr;
};

// `image`: the subprogram's image as loaded, from its first byte, sized as the image.
RunNoteReading readRunNote(pe::ByteSource& image);

}  // namespace camsub::client
