#pragma once

// The subprogram's own handling of a fault: no debugger and no crash dialog
// ever start. When the process is about to end through an unhandled exception
// (a stack overflow as soon as it happens, since it cannot be survived), or
// through the C runtime's abort, it writes exactly one line on standard error
// (fault/fault_line.h), first a minidump when CAMSUB_DUMP_FOLDER names a
// folder, and then ends itself with the exception code as exit code (3 after
// an abort, as the C runtime gives). Standard output and the block stay as the
// run left them. The report runs on a thread of its own, with a stack of its
// own, and is given a bounded time: a fault inside it never hangs the process
// and never recurses.

#include "platform/platform.h"

namespace camsub::fault::win32 {

// Installs it for the process, from the entry, before anything else runs;
// `note`, the run note the executable exports, says which command, device and
// camera-library export the run is in.
void installFaultReport(CamsubRunNote& note);

}  // namespace camsub::fault::win32
