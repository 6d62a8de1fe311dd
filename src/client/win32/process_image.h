#pragma once

// The run note of a subprogram that hangs, read from its process: the image
// the process was started from, as the loader laid it out, read through
// ReadProcessMemory into bounded views; nothing of it is believed unchecked
// (client/run_note_reading.h).

#include "client/run_note_reading.h"

namespace camsub::client {

// `process`: a process handle with the right to read its memory and query it.
RunNoteReading readRunNoteOf(void* process);

}  // namespace camsub::client
