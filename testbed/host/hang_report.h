#pragma once

// What camsub-host adds when it terminates a run at the time-out: a minidump
// of the hung subprogram, taken just before, the last line it printed, and
// where it was when camsub_client could read that from it.

#include <cstdint>
#include <filesystem>
#include <string>

#include "fault/win32/minidump.h"
#include "orvizil/camsub_client.h"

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
// "camsub-host: it hung in ORVI_GetDeviceList, command 5, device 0\n" (or
// "outside the camera library"; nothing when that is not known), then
// "camsub-host: hung subprogram, dump PATH\n" or "..., no dump: WHY\n".
std::string describeHang(const CamsubClientResult& run, const fault::win32::DumpResult& dump);

}  // namespace camsub::host
