/*
 * Checks how the workers' line-by-line reports become a Recording, and that in turn scenario text,
 * with no real library or process involved. All tests but the masking one queue prepared outputs
 * in ScriptedWorkers, call recordLibrary and look at the tasks it handed out, at the result, or at
 * both. The first run answers the list task, whose count decides how many devices are asked; later
 * runs answer calls for one device. In a run that ended badly, a call line with no answer after it
 * puts the blame on that export, while a run with no open call blames the library as a whole.
 */
#include "record/recording.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "orvizil/camsub_camera_library.h"
#include "scenario/hex_bytes.h"
#include "record/scenario_text.h"

namespace camsub::record {
namespace {

// Expected in front of every scenario text that is compared whole, so a change of the header's
// wording has to be made here too.
constexpr const char* kHeader =
    "# ORVIZIL_CAM.dll as camsub-record found it. Beside the camera-library simulator,\n"
    "# as ORVIZIL_CAM.scenario, it makes the simulator answer the same.\n";

// Hands out prepared worker runs in turn and keeps the tasks it was given.
class ScriptedWorkers final : public WorkerRunner {
public:
    // Used up from the front, one per task, so their order must match the order in which
    // recordLibrary asks.
    std::deque<WorkerRun> runs;
    // Grows by one for each run, also for those answered by the default below; its size tells how
    // many workers were started.
    std::vector<WorkerTask> tasks;

    WorkerRun run(const WorkerTask& task) override {
        tasks.push_back(task);
        // With nothing prepared, the worker finishes cleanly without having answered any call.
        // Tests that only count tasks or devices rely on this and prepare just the first runs.
        if (runs.empty()) return WorkerRun{WorkerEnd::Finished, "done\n"};
        // Copied before pop_front, which destroys the element that front refers to.
        WorkerRun next = runs.front();
        runs.pop_front();
        return next;
    }
};

std::string record(const std::vector<unsigned char>& bytes) { return scenario::hexBytes(bytes.data(), bytes.size()); }

// Builds one zero-filled record. The vendor id is stored low byte first, so 0x1B, 0x2A reads as
// 2A1B, and the product id stays 0000. Name and serial are copied without a terminator of their
// own: the zero fill ends them, unless the text fills its whole field. The caller must keep each
// text within its field.
std::vector<unsigned char> deviceRecord(std::string_view name, std::string_view serial) {
    std::vector<unsigned char> bytes(CAMSUB_DEVICE_RECORD_SIZE, 0);
    bytes[CAMSUB_RECORD_VENDOR_ID_OFFSET] = 0x1B;
    bytes[CAMSUB_RECORD_VENDOR_ID_OFFSET + 1] = 0x2A;
    std::copy(name.begin(), name.end(), bytes.begin() + CAMSUB_RECORD_NAME_OFFSET);
    std::copy(serial.begin(), serial.end(), bytes.begin() + CAMSUB_RECORD_SN_OFFSET);
    return bytes;
}

// An empty optional leaves the number of devices to what the library reports. Zero limits the
// recording to the list worker, so a test needs to prepare only one run.
RecordArguments withDevices(std::optional<int> devices) {
    RecordArguments arguments;
    arguments.devices = devices;
    return arguments;
}

TEST(RecordingTest, AWholeLibraryBecomesItsScenario) {
    // The line break and the quotes would break the quoted name in the scenario's comment line, so
    // they must come out as \x0A and \x22.
    const std::vector<unsigned char> camera = deviceRecord("Cam\n\"1\"", "SN-1");
    ScriptedWorkers workers;
    // One -1 before the count becomes "pending 1". The list says 2 where the poll said 1, hence
    // the separate "list-count 2". The 590 readable bytes hold exactly one record, so only one
    // camera is written although the list claims two.
    workers.runs = {
        {WorkerEnd::Finished,
         "call ORVI_GetDeviceNum\nanswer -1\ncall ORVI_GetDeviceNum\nanswer 1\n"
         "call ORVI_GetDeviceList\nlist 2 set\nreadable 590\nbytes " +
             record(camera) + "\ndone\n"},
        {WorkerEnd::Finished, "call ORVI_IsUSB30 0\nanswer 1\ncall ORVI_GetPType 0\nanswer -7\ndone\n"},
        {WorkerEnd::Finished, "call ORVI_IsCameraReady 0\nanswer 0\ndone\n"},
    };

    const Recording recording = recordLibrary(workers, RecordArguments{});

    EXPECT_EQ(scenarioText(recording), std::string(kHeader) +
                                           "pending 1\ncount 1\nlist-count 2\ncamera\n"
                                           "  # 2A1B:0000 name \"Cam\\x0A\\x221\\x22\" sn \"SN-1\"\n"
                                           "  record " +
                                           record(camera) + "\n  usb30 1\n  ptype -7\n  ready 0\n");
    // One list task, then two for device 0: the first asks for USB 3.0 and the type together, the
    // second for readiness alone.
    ASSERT_EQ(workers.tasks.size(), 3u);
    EXPECT_EQ(workers.tasks[1].calls, (std::vector<std::string>{"ORVI_IsUSB30", "ORVI_GetPType"}));
}

TEST(RecordingTest, ACallWithoutAnswerInAWorkerThatCrashedOrHungIsThatExportsFault) {
    const struct {
        const char* name;
        WorkerEnd end;
        std::uint32_t exitCode;
        std::string output;
        // The scenario text from its first "fault" to the end; empty when no fault may be
        // recorded.
        std::string faults;
    } cases[] = {
        // clang-format off
        {"crash, a debugger's report after it", WorkerEnd::Crashed, 0xC0000005u,
         "call ORVI_GetDeviceNum\nanswer -1\ncall ORVI_GetDeviceNum\nUnhandled exception: page fault\n",
         "fault crash ORVI_GetDeviceNum\n"},
        {"a write, the default kind", WorkerEnd::Crashed, 0xC0000005u, "call ORVI_GetDeviceNum\naccess 1\n",
         "fault crash ORVI_GetDeviceNum\n"},
        {"a read", WorkerEnd::Crashed, 0xC0000005u, "call ORVI_GetDeviceNum\naccess 0\n",
         "fault crash ORVI_GetDeviceNum read-violation\n"},
        {"an execution", WorkerEnd::Crashed, 0xC0000005u, "call ORVI_GetDeviceNum\naccess 8\n",
         "fault crash ORVI_GetDeviceNum execute-violation\n"},
        {"a division by zero", WorkerEnd::Crashed, 0xC0000094u, "call ORVI_GetDeviceNum\n",
         "fault crash ORVI_GetDeviceNum divide-by-zero\n"},
        {"an illegal instruction", WorkerEnd::Crashed, 0xC000001Du, "call ORVI_GetDeviceNum\n",
         "fault crash ORVI_GetDeviceNum illegal-instruction\n"},
        {"a stack overflow", WorkerEnd::Crashed, 0xC00000FDu, "call ORVI_GetDeviceNum\n",
         "fault crash ORVI_GetDeviceNum stack-overflow\n"},
        {"a breakpoint", WorkerEnd::Crashed, 0x80000003u, "call ORVI_GetDeviceNum\n",
         "fault crash ORVI_GetDeviceNum breakpoint\n"},
        {"a code the simulator has no kind for", WorkerEnd::Crashed, 0xC0000409u, "call ORVI_GetDeviceNum\n",
         "fault crash ORVI_GetDeviceNum\n"},
        {"hang", WorkerEnd::TimedOut, 0, "call ORVI_GetDeviceNum\n", "fault hang ORVI_GetDeviceNum\n"},
        {"done, then hung while unloading", WorkerEnd::Finished, 0, "call ORVI_GetDeviceNum\nanswer 0\ndone\n", ""},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWorkers workers;
        // The exit code comes last here, unlike in the table. For a crash it holds the exception
        // code, which selects the fault's kind: 0xC0000094 gives divide-by-zero. For 0xC0000005
        // the "access" line decides further: 0 is a read, 8 an execution, and 1 or no such line
        // leaves the kind unnamed, as does a code without a kind of its own.
        workers.runs = {{c.end, c.output, c.exitCode}};

        // No devices are asked, so every fault in the text stems from the one prepared run.
        const Recording recording = recordLibrary(workers, withDevices(0));

        const std::string text = scenarioText(recording);
        // Without a fault, substr starts at the text's size and yields an empty string; passing
        // npos would throw.
        EXPECT_EQ(text.substr(text.find("fault") == std::string::npos ? text.size() : text.find("fault")), c.faults);
        // What came before the fault is kept: no pending answers without their count.
        EXPECT_EQ(text.find("pending"), std::string::npos);
    }
}

TEST(RecordingTest, ExportsThatFailedOrAreAbsentAreNotCalledAgain) {
    ScriptedWorkers workers;
    workers.runs = {
        {WorkerEnd::Finished, "absent ORVI_IsCameraReady\ncall ORVI_GetDeviceNum\nanswer 3\ndone\n"},
        {WorkerEnd::Finished, "call ORVI_IsUSB30 0\nanswer 1\ncall ORVI_GetPType 0\n"},  // ... crashes
    };
    // The crash is set on the run for device 0, where ORVI_GetPType was announced but not
    // answered.
    workers.runs[1].end = WorkerEnd::Crashed;

    // The count of 3 leads to one task per device, not two, because the absent ORVI_IsCameraReady
    // was the only call of the second one. With the list task that makes four. The last two tasks
    // get the default run.
    const Recording recording = recordLibrary(workers, RecordArguments{});

    // Device 0: commands 1 and 2; devices 1 and 2: IsUSB30 alone, never the crashing GetPType.
    ASSERT_EQ(workers.tasks.size(), 4u);
    EXPECT_EQ(workers.tasks[2].device, 1);
    EXPECT_EQ(workers.tasks[2].calls, (std::vector<std::string>{"ORVI_IsUSB30"}));
    EXPECT_EQ(workers.tasks[3].device, 2);
    EXPECT_EQ(recording.faults.at("ORVI_GetPType"), CallFault::Crash);
    // Devices 1 and 2 answered nothing and still have their entries, so an entry's position keeps
    // matching its device number.
    EXPECT_EQ(recording.devices.size(), 3u);
}

TEST(RecordingTest, DevicesAskedFollowTheCountOrEveryDeviceNumberWithoutOne) {
    const struct {
        const char* name;
        std::string list;
        std::optional<int> devices;
        // How many devices end up in the recording. A polled count comes first, then the list's
        // count; either is held to ten, and ten is also used when no count came. A given --devices
        // replaces them all: 1 wins over a count of 6.
        std::size_t asked;
    } cases[] = {
        // clang-format off
        {"the polled count", "call ORVI_GetDeviceNum\nanswer 2\ndone\n", std::nullopt, 2},
        {"the list count without a polled one", "absent ORVI_GetDeviceNum\ncall ORVI_GetDeviceList\nlist 1 null\ndone\n",
         std::nullopt, 1},
        {"a count above ten", "call ORVI_GetDeviceNum\nanswer 2147483647\ndone\n", std::nullopt, 10},
        {"no count at all", "call ORVI_GetDeviceNum\nanswer -1\nno-count\ndone\n", std::nullopt, 10},
        {"--devices", "call ORVI_GetDeviceNum\nanswer 6\ndone\n", 1, 1},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWorkers workers;
        workers.runs = {{WorkerEnd::Finished, c.list}};
        // Only the list run is prepared; the device workers get the default run, and a device is
        // counted even without answers.
        EXPECT_EQ(recordLibrary(workers, withDevices(c.devices)).devices.size(), c.asked);
    }
}

TEST(RecordingTest, AnUnloadableLibraryEndsTheRecording) {
    ScriptedWorkers workers;
    workers.runs = {{WorkerEnd::Finished, "not-loaded\n"}};
    // A worker that reports "not-loaded" has finished normally, so this is kept apart from a load
    // fault.
    EXPECT_FALSE(recordLibrary(workers, RecordArguments{}).loaded);
    EXPECT_EQ(workers.tasks.size(), 1u);
}

// A worker that ends unfinished with no call of the library in progress hung
// or ended while the library was loaded (or, once loaded, outside its calls):
// the subprogram meets the same, so the recording stops there, whichever
// worker it was, and nothing of it stands for the library.
TEST(RecordingTest, AWorkerThatEndsOutsideAnyCallIsALoadFaultThatStopsTheRecording) {
    // Reports two devices, so that the recording goes on to a second worker, which can then fail.
    const WorkerRun list{WorkerEnd::Finished, "started\nloaded\ncall ORVI_GetDeviceNum\nanswer 2\ndone\n"};
    const struct {
        const char* name;
        // Finished only means that the process ended by itself. Whether it completed its task is
        // told by the "done" line, so Finished with "started" alone and exit code 3 is still a
        // fault. The "loaded" line separates a fault while loading from one between calls.
        std::vector<WorkerRun> runs;
        std::string said;
    } cases[] = {
        // clang-format off
        {"the load hangs", {{WorkerEnd::TimedOut, "started\n"}},
         "loading ORVIZIL_CAM.dll did not end: the worker said nothing more for 2500 ms (--timeout-ms)"},
        {"the load aborts", {{WorkerEnd::Finished, "started\n", 3}},
         "loading ORVIZIL_CAM.dll ended the worker with exit code 3"},
        {"the load crashes", {{WorkerEnd::Crashed, "started\n", 0xC0000005u}},
         "loading ORVIZIL_CAM.dll crashed the worker with exception 0xC0000005"},
        {"a later worker's load hangs", {list, {WorkerEnd::TimedOut, "started\n"}},
         "loading ORVIZIL_CAM.dll did not end: the worker said nothing more for 2500 ms (--timeout-ms)"},
        {"loaded, a crash after the last answer",
         {{WorkerEnd::Crashed, "started\nloaded\ncall ORVI_GetDeviceNum\nanswer 0\n", 0xC0000094u}},
         "ORVIZIL_CAM.dll crashed the worker outside any of its calls with exception 0xC0000094"},
        {"loaded, a hang between calls", {list, {WorkerEnd::TimedOut, "started\nloaded\n"}},
         "ORVIZIL_CAM.dll hung the worker outside any of its calls: it said nothing more for 2500 ms (--timeout-ms)"},
        {"loaded, an exit between calls",
         {list, {WorkerEnd::Finished, "started\nloaded\ncall ORVI_IsUSB30 0\nanswer 1\n", 1}},
         "ORVIZIL_CAM.dll ended the worker outside any of its calls with exit code 1"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWorkers workers;
        workers.runs.assign(c.runs.begin(), c.runs.end());

        const Recording recording = recordLibrary(workers, RecordArguments{});

        // No worker may follow the one that failed, or the default run would answer it and add a
        // task.
        EXPECT_EQ(workers.tasks.size(), c.runs.size());
        ASSERT_TRUE(recording.loadFault.has_value());
        // 2500 is only the time to put into the message; it appears in the texts for hangs and not
        // in those for exits and crashes.
        EXPECT_EQ(loadFaultText(*recording.loadFault, 2500), c.said);
        // The last call in these outputs was answered, or none was made, so no export may be
        // blamed.
        EXPECT_TRUE(recording.faults.empty());
    }
}

TEST(RecordingTest, AWorkerThatNeverSaidItStartedDidNotStart) {
    ScriptedWorkers workers;
    // Not even "started" was said, so the timeout tells nothing about the library and must not
    // become a load fault.
    workers.runs = {{WorkerEnd::TimedOut, ""}};
    const Recording recording = recordLibrary(workers, RecordArguments{});
    EXPECT_FALSE(recording.workerStarted);
    EXPECT_FALSE(recording.loadFault.has_value());
    EXPECT_EQ(workers.tasks.size(), 1u);
}

TEST(RecordingTest, ARecordArrayThatEndsEarlyIsReplayedWithItsEnd) {
    // Without a polled count the list's own count is written as "count". "list-bytes" gives the
    // length of what could be read, which is how 3 bytes out of 5 claimed records are replayed. A
    // pointer with nothing readable keeps its camera entry with no record, while a null pointer
    // becomes a fault of its own.
    const struct {
        const char* name;
        std::string list;
        std::string expected;
    } cases[] = {
        {"three bytes of a record", "call ORVI_GetDeviceList\nlist 5 set\nreadable 3\nbytes 010203\n",
         "count 5\nlist-bytes 3\ncamera\n  record 010203\n"},
        {"a pointer to nothing readable", "call ORVI_GetDeviceList\nlist 1 set\nreadable 0\n",
         "count 1\nlist-bytes 0\ncamera\n"},
        {"a null pointer", "call ORVI_GetDeviceList\nlist 2 null\n", "count 2\nfault null-list\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWorkers workers;
        workers.runs = {{WorkerEnd::Finished, "absent ORVI_GetDeviceNum\n" + c.list + "done\n"}};
        EXPECT_EQ(scenarioText(recordLibrary(workers, withDevices(0))),
                  std::string(kHeader) + "absent ORVI_GetDeviceNum\n" + c.expected);
    }
}

TEST(RecordingTest, MaskedSerialsKeepTheirLengthAndTerminatorAndNamesStay) {
    Recording recording;
    std::vector<unsigned char> terminated = deviceRecord("Name", "AB12");
    terminated[CAMSUB_RECORD_SN_OFFSET + 5] = 'Z';  // behind the terminator
    // The serial fills its whole field and leaves no room for a zero, so masking has to stop at
    // the field's end and not run into the next record.
    const std::vector<unsigned char> unterminated = deviceRecord("Other", std::string(CAMSUB_RECORD_SN_SIZE, '7'));
    recording.records = terminated;
    recording.records.insert(recording.records.end(), unterminated.begin(), unterminated.end());
    // The array ends two bytes into the third record's serial number.
    std::vector<unsigned char> cut = deviceRecord("", "Q9");
    recording.records.insert(recording.records.end(), cut.begin(), cut.begin() + CAMSUB_RECORD_SN_OFFSET + 1);

    maskSerials(recording);

    // Starting from a copy keeps the 'Z' behind the terminator in the expected bytes: masking ends
    // at the first zero.
    std::vector<unsigned char> expected = terminated;
    // Four characters for "AB12"; the length of a serial stays visible, its text does not.
    std::fill_n(expected.begin() + CAMSUB_RECORD_SN_OFFSET, 4, '#');
    std::vector<unsigned char> expectedOther = unterminated;
    std::fill_n(expectedOther.begin() + CAMSUB_RECORD_SN_OFFSET, CAMSUB_RECORD_SN_SIZE, '#');
    expected.insert(expected.end(), expectedOther.begin(), expectedOther.end());
    // Of the cut record, everything before the serial stays, and the single serial byte that is
    // present is masked. Nothing may be written or added past the array's end.
    expected.insert(expected.end(), cut.begin(), cut.begin() + CAMSUB_RECORD_SN_OFFSET);
    expected.push_back('#');
    EXPECT_EQ(recording.records, expected);
}

}  // namespace
}  // namespace camsub::record
