#pragma once

// camsub-record [--out FILE] [--force] [--devices N] [--mask-serials]
//               [--timeout-ms N] [--max-polls N]
// and, for the recorder's own child processes only, the worker's arguments.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvizil/camsub_block.h"

namespace camsub::record {

// Device numbers 0-9 are all a parent can ask about.
inline constexpr int kMostDevices = CAMSUB_DEVICE_NUMBER_COUNT;

struct RecordArguments {
    std::u16string out;          // empty: ORVIZIL_CAM.scenario beside the recorder
    bool force = false;          // overwrite an existing file
    std::optional<int> devices;  // how many device numbers to ask about; default from the count
    bool maskSerials = false;
    std::uint32_t timeoutMs = 10000;  // a call silent this long hangs
    int maxPolls = 300;               // ORVI_GetDeviceNum answers of -1 before giving up
};

// What one worker process does: the list (command 5's calls), or the calls of
// commands 1 and 2 on one device.
struct WorkerTask {
    bool list = false;
    int maxPolls = 0;                // list
    int device = 0;                  // calls
    std::vector<std::string> calls;  // export names, in order
    // The handle of the pipe the worker's lines go to, as its parent hands it
    // on; 0: standard output.
    std::uint64_t protocolPipe = 0;
};

struct ParsedArguments {
    bool ok = false;
    bool help = false;
    std::optional<WorkerTask> worker;  // set when started as a worker
    RecordArguments arguments;
    std::u16string error;  // when not ok
};

inline constexpr std::u16string_view kRecordUsage =
    u"usage: camsub-record [--out FILE] [--force] [--devices N] [--mask-serials] [--timeout-ms N] [--max-polls N]";

// What --help prints after the usage line.
inline constexpr std::u16string_view kRecordHelp =
    u"Records what the camera library ORVIZIL_CAM.dll beside camsub-record.exe\n"
    u"answers, found as the subprogram finds it, as a scenario for the testbed's\n"
    u"camera-library simulator. Each call is made in a worker process of its own.\n"
    u"\n"
    u"  --out FILE       where the scenario goes (default: ORVIZIL_CAM.scenario\n"
    u"                   beside the recorder)\n"
    u"  --force          overwrite FILE when it exists\n"
    u"  --devices N      ask about device numbers 0 to N-1 (0-10); default: the\n"
    u"                   count, or all ten when the library gives none\n"
    u"  --mask-serials   every serial number's bytes become '#', its length kept\n"
    u"  --timeout-ms N   a call not returned after N ms is recorded as a hang\n"
    u"                   (default 10000)\n"
    u"  --max-polls N    after N answers of -1 from ORVI_GetDeviceNum, record that\n"
    u"                   it never gives a count (default 300)\n"
    u"\n"
    u"Exit code: 0 recorded; 3 the library could not be loaded, or its load hung or\n"
    u"ended the worker (nothing written); 4 the file exists or cannot be written;\n"
    u"5 no worker process could be started; 64 wrong arguments.\n";

// `arguments` without the program name.
ParsedArguments parseRecordArguments(std::span<const std::u16string_view> arguments);

// The arguments that start a worker on `task`; parseRecordArguments reads them back.
std::vector<std::u16string> workerArguments(const WorkerTask& task);

}  // namespace camsub::record
