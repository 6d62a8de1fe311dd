#pragma once

// What camsub-host adds when it terminates a run at the time-out: a minidump
// of the hung subprogram, taken just before, and the last line it printed.

#include <cstdint>
#include <filesystem>
#include <string>

#include "fault/win32/minidump.h"

namespace camsub::host {

// The folder a hung run is dumped into: `option` when given, else the one
// CAMSUB_DUMP_FOLDER names; empty for no dump.
std::wstring hangDumpFolder(const std::filesystem::path& option);

// A dump of a hung run: where it goes, and how it went.
struct HangDump {
    std::wstring folder;  // empty: none
    fault::win32::DumpResult result;
};

// camsub_client's time-out callback, with a HangDump as its context: writes
// the dump before the run is terminated.
void dumpHungRun(void* hangDump, void* process, std::uint32_t processId);

// "camsub-host: its last line was \"...\"\n" (or that it printed none), then
// "camsub-host: hung subprogram, dump PATH\n" or "..., no dump: WHY\n".
std::string describeHang(const std::string& output, const fault::win32::DumpResult& dump);

}  // namespace camsub::host
