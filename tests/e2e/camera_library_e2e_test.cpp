// Where the subprogram finds the camera library, what it does without one, and
// that a library that crashes or hangs never takes the parent down.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "camera_e2e_fixture.h"
#include "toolkit/line_log.h"
#include "winapi/scoped_handle.h"

namespace camsub::e2e {
namespace {

using Lines = std::vector<std::string>;

constexpr std::u16string_view kStarted = u"\u51E6\u7406\u958B\u59CB";
// Long enough for a run to reach its faulting call, short enough for a table of hangs.
constexpr std::chrono::milliseconds kFaultTimeout{3000};
constexpr std::u16string_view kLibraryLoadFailed = u"DLL\u30ED\u30FC\u30C9\u5931\u6557";
const char* const kOneCamera = "camera\nname Cam\nsn S\nusb30 1\nptype 2\n";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The names of the DLLs a module imports, read from its import directory.
std::vector<std::string> importedDlls(const std::filesystem::path& module) {
    const winapi::ScopedModule image(::LoadLibraryExW(module.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    std::vector<std::string> names;
    if (!image.valid()) return names;
    // The low bits flag an image-resource mapping; the headers start at the aligned base.
    const auto* base =
        reinterpret_cast<const unsigned char*>(reinterpret_cast<std::uintptr_t>(image.get()) & ~std::uintptr_t{3});
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // The module is of the build's own bitness: its headers are this build's IMAGE_NT_HEADERS.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         directory.VirtualAddress != 0 && entry->Name != 0; ++entry) {
        std::string name(reinterpret_cast<const char*>(base + entry->Name));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        names.push_back(name);
    }
    return names;
}

// PATH for this process and what it starts, restored when the object goes.
class PathPrefix {
public:
    explicit PathPrefix(const std::filesystem::path& folder) {
        wchar_t buffer[32768] = {};
        const DWORD length = ::GetEnvironmentVariableW(L"PATH", buffer, static_cast<DWORD>(std::size(buffer)));
        old_.assign(buffer, length);
        ::SetEnvironmentVariableW(L"PATH", (folder.wstring() + L";" + old_).c_str());
    }
    ~PathPrefix() { ::SetEnvironmentVariableW(L"PATH", old_.c_str()); }
    PathPrefix(const PathPrefix&) = delete;
    PathPrefix& operator=(const PathPrefix&) = delete;

private:
    std::wstring old_;
};

TEST_F(CameraE2eTest, WithoutTheLibraryTheBlockSaysSoAndNoSummaryIsPrinted) {
    for (const std::wstring command : {L"-c1", L"-c2", L"-c5"}) {
        SCOPED_TRACE(utf8(std::wstring_view(command)));
        block->write(0, before.data(), before.size());

        const RunResult result = run({L"-d4", command});

        EXPECT_EQ(result.end, ChildEnd::Exited);
        EXPECT_EQ(result.exitCode, 0u);
        EXPECT_EQ(result.output, trace("Loading orviCAM_DLL:\nLoading DLL Error!\n"));
        EXPECT_EQ(block->bytes(), expectedBlock(4, -1, kLibraryLoadFailed));
    }
}

TEST_F(CameraE2eTest, LibraryPlantedInTheWorkingDirectoryOrOnThePathIsNeverLoaded) {
    TestFolder planted;
    planted.copyFromBin(kCameraLibrary);
    writeScenario(planted, kOneCamera);
    const PathPrefix path(planted.path());

    const RunResult result = runProgram(folder.path() / kSubprogram, {L"-c5", L"-s", block->name()}, planted.path());

    EXPECT_EQ(result.output, trace("Loading orviCAM_DLL:\nLoading DLL Error!\n"));
    EXPECT_EQ(block->block()->resultCode, -1);
    EXPECT_EQ(readCallLog(planted), Lines{});

    // The same library beside the executable is found and used.
    installCameraLibrary(folder);
    writeScenario(folder, kOneCamera);
    const RunResult beside = runProgram(folder.path() / kSubprogram, {L"-c1", L"-s", block->name()}, planted.path());
    EXPECT_EQ(beside.output, trace("Loading orviCAM_DLL:\nCommand 1  DeviceNo 0\nIsUSB30 1  PType: 2\n"));
    EXPECT_EQ(readCallLog(planted), Lines{});
}

TEST_F(CameraE2eTest, LibraryBesideTheExecutableLoadsWithItsSystemDependencies) {
    installCameraLibrary(folder, L"with-system-import");
    // This build imports shlwapi.dll, which the subprogram itself does not load
    // for a camera command: the loader has to find it in the system folder.
    const std::vector<std::string> imports = importedDlls(folder.path() / kCameraLibrary);
    EXPECT_NE(std::find(imports.begin(), imports.end(), "shlwapi.dll"), imports.end());
    writeScenario(folder, kOneCamera);

    const RunResult result = run({L"-c1"});

    EXPECT_EQ(result.output, trace("Loading orviCAM_DLL:\nCommand 1  DeviceNo 0\nIsUSB30 1  PType: 2\n"));
    EXPECT_EQ(block->block()->successFlag, 1);
}

class CameraFaultE2eTest : public CameraE2eTest {
protected:
    CameraFaultE2eTest() {
        host = folder.copyFromBin(L"camsub-host.exe");
        installCameraLibrary(folder);
    }
    std::filesystem::path host;
};

TEST_F(CameraFaultE2eTest, ACrashingOrHangingLibraryNeverTakesTheParentDown) {
    const struct {
        const char* name;
        std::string fault;
        std::wstring command;
        std::uint32_t hostExitCode;
        std::string report;
        std::string message;
        std::string lastCall;
    } cases[] = {
        // clang-format off
        {"crash in IsUSB30", "crash ORVI_IsUSB30", L"-c1", 125, "subprogram: crashed with exception 0xC0000005",
         "the subprogram crashed", "ORVI_IsUSB30(2) crashes"},
        {"crash in GetDeviceList", "crash ORVI_GetDeviceList", L"-c5", 125,
         "subprogram: crashed with exception 0xC0000005", "the subprogram crashed", "ORVI_GetDeviceList(&null) crashes"},
        {"breakpoint in IsCameraReady", "crash ORVI_IsCameraReady breakpoint", L"-c2", 125,
         "subprogram: crashed with exception 0x80000003", "the subprogram crashed", "ORVI_IsCameraReady(2) crashes"},
        {"hang in IsCameraReady", "hang ORVI_IsCameraReady", L"-c2", 124,
         "subprogram: timed out; terminated by the parent", "did not end within 1500 ms and was terminated",
         "ORVI_IsCameraReady(2) hangs"},
        {"hang in GetDeviceNum", "hang ORVI_GetDeviceNum", L"-c5", 124,
         "subprogram: timed out; terminated by the parent", "did not end within 1500 ms and was terminated",
         "ORVI_GetDeviceNum() hangs"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeScenario(folder, std::string(kOneCamera) + "fault " + c.fault + "\n");
        std::filesystem::remove(folder.path() / L"ORVIZIL_CAM.calls.log");

        const RunResult result =
            runHost(host, {L"--fill", L"0xAB", L"--timeout-ms", L"1500", L"--", L"-d2", c.command}, folder.path());

        EXPECT_EQ(result.end, ChildEnd::Exited) << "the parent itself must end normally";
        EXPECT_EQ(result.exitCode, c.hostExitCode) << result.output << result.errorOutput;
        EXPECT_TRUE(contains(result.output, c.report)) << result.output;
        EXPECT_TRUE(contains(result.errorOutput, c.message)) << result.errorOutput;
        // The block as the header left it: never a success the run did not reach.
        EXPECT_TRUE(contains(result.output, "resultCode   0\r\n")) << result.output;
        EXPECT_TRUE(contains(result.output, "successFlag  0\r\n")) << result.output;
        EXPECT_TRUE(contains(result.output, "DeviceNo     2\r\n")) << result.output;
        EXPECT_TRUE(contains(result.output, "statusText   \"" + utf8(kStarted) + "\" (4 units)")) << result.output;
        // Ended inside the library: no unload was ever logged.
        const Lines calls = readCallLog(folder);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), c.lastCall);
    }
}

// Each console line is handed to the parent as it is printed: whatever stops
// the run inside the library, the parent has every line that came before.
TEST_F(CameraFaultE2eTest, EveryLinePrintedBeforeTheLibraryFailsReachesTheParent) {
    const struct {
        const char* name;
        std::string fault;
        std::wstring command;
        ChildEnd end;
        std::string lines;
    } cases[] = {
        {"crash in IsUSB30", "crash ORVI_IsUSB30", L"-c1", ChildEnd::Crashed, "Loading orviCAM_DLL:\n"},
        {"hang in GetPType", "hang ORVI_GetPType", L"-c1", ChildEnd::TimedOut, "Loading orviCAM_DLL:\n"},
        {"hang in IsCameraReady", "hang ORVI_IsCameraReady", L"-c2", ChildEnd::TimedOut, "Loading orviCAM_DLL:\n"},
        {"hang in GetDeviceNum", "hang ORVI_GetDeviceNum", L"-c5", ChildEnd::TimedOut,
         "Loading orviCAM_DLL:\nmakeDeviceList\n"},
        {"crash in GetDeviceList", "crash ORVI_GetDeviceList", L"-c5", ChildEnd::Crashed,
         "Loading orviCAM_DLL:\nmakeDeviceList\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeScenario(folder, std::string(kOneCamera) + "fault " + c.fault + "\n");

        const RunResult result = run({L"-d0", c.command}, kFaultTimeout);

        EXPECT_EQ(result.end, c.end) << processEndName(result.end);
        // No debugger adds its report: the output is the run's own, whole.
        EXPECT_EQ(result.output, trace(c.lines));
    }
}

// The outcome is in the block before the library is unloaded, so a library
// that hangs while it is unloaded cannot take a finished command's result
// away: the block and the trace are complete when the run is killed.
TEST_F(CameraFaultE2eTest, TheOutcomeIsWrittenBeforeTheLibraryIsUnloaded) {
    const struct {
        const char* name;
        std::wstring command;
        std::string lines;
        std::u16string_view status;
        Lines calls;  // between "load" and the unload
    } cases[] = {
        // clang-format off
        {"command 1", L"-c1", "Command 1  DeviceNo 0\nIsUSB30 1  PType: 2\n", kDone,
         {"ORVI_IsUSB30(0) -> 1", "ORVI_GetPType(0) -> 2"}},
        {"command 5", L"-c5",
         "makeDeviceList\nmakeDeviceList:: detect 1 camera(s)\n0000:0000 Cam chUser 0 ChiID 0, nDevType 0 SN: S\n"
         "Command 5  DeviceNo 0\n",
         kDeviceListDone, {"ORVI_GetDeviceNum() -> 1", "ORVI_GetDeviceList(&null) -> 1"}},
        // clang-format on
    };
    writeScenario(folder, std::string(kOneCamera) + "fault hang unload\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder.path() / L"ORVIZIL_CAM.calls.log");
        block->write(0, before.data(), before.size());

        const RunResult result = run({L"-d0", c.command}, kFaultTimeout);

        EXPECT_EQ(result.end, ChildEnd::TimedOut) << processEndName(result.end);
        EXPECT_EQ(result.output, trace("Loading orviCAM_DLL:\n" + c.lines));
        const SharedBlock after = *block->block();
        EXPECT_EQ(after.resultCode, 0);
        EXPECT_EQ(after.successFlag, 1);
        EXPECT_EQ(statusText(after), c.status);
        EXPECT_EQ(readCallLog(folder), loadCallsUnload(c.calls, "unload by FreeLibrary hangs"));
    }
}

// Runs that share one folder share its call log. Two at a time, every line
// arrives whole and every load has its unload.
TEST_F(CameraE2eTest, RunsAtOnceAppendWholeLinesToTheirSharedCallLog) {
    installCameraLibrary(folder);
    writeScenario(folder, "camera\nname Cam A\ncamera\nname Cam B\n");
    constexpr int kRunners = 2;
    constexpr int kRunsEach = 20;
    const std::string expectedOutput = crlf(
        "Loading orviCAM_DLL:\nmakeDeviceList\nmakeDeviceList:: detect 2 camera(s)\n"
        "0000:0000 Cam A chUser 0 ChiID 0, nDevType 0 SN: \n0000:0000 Cam B chUser 0 ChiID 0, nDevType 0 SN: \n"
        "Command 5  DeviceNo 0\n");
    // Collected here and checked on the test's own thread.
    std::vector<RunResult> results[kRunners];
    {
        std::vector<std::thread> runners;
        for (std::vector<RunResult>& mine : results) {
            runners.emplace_back([this, &mine] {
                for (int i = 0; i < kRunsEach; ++i) mine.push_back(runSubprogram(folder, {L"-c5"}));
            });
        }
        for (std::thread& runner : runners) runner.join();
    }
    for (const std::vector<RunResult>& mine : results) {
        for (const RunResult& result : mine) {
            EXPECT_EQ(result.end, ChildEnd::Exited);
            EXPECT_EQ(result.output, expectedOutput);
        }
    }

    const Lines expectedKinds{"load", "ORVI_GetDeviceNum() -> 2", "ORVI_GetDeviceList(&null) -> 2",
                              "unload by FreeLibrary"};
    const Lines calls = readCallLog(folder);
    EXPECT_EQ(calls.size(), expectedKinds.size() * kRunners * kRunsEach);
    for (const std::string& kind : expectedKinds) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), kind), kRunners * kRunsEach);
    }
    for (const std::string& line : calls) {
        EXPECT_NE(std::find(expectedKinds.begin(), expectedKinds.end(), line), expectedKinds.end())
            << "torn or foreign line: \"" << line << "\"";
    }
}

// The same, without processes starting in between: writers appending to one
// line log as fast as they can.
TEST(LineLogTest, WritersAppendingAtOnceEachLeaveWholeLines) {
    const TestFolder folder;
    const std::filesystem::path log = folder.path() / L"lines.log";
    constexpr int kWriters = 4;
    constexpr int kLinesEach = 500;
    {
        std::vector<std::thread> writers;
        for (int writer = 0; writer < kWriters; ++writer) {
            writers.emplace_back([&log, writer] {
                for (int i = 0; i < kLinesEach; ++i) {
                    testbed::appendLine(log, "writer " + std::to_string(writer) + " line " + std::to_string(i), "\n");
                }
            });
        }
        for (std::thread& writer : writers) writer.join();
    }

    std::ifstream file(log, std::ios::binary);
    std::vector<int> next(kWriters, 0);
    int lines = 0;
    for (std::string line; std::getline(file, line); ++lines) {
        int writer = -1;
        int number = -1;
        char rest = 0;
        const bool whole = std::sscanf(line.c_str(), "writer %d line %d%c", &writer, &number, &rest) == 2 &&
                           writer >= 0 && writer < kWriters;
        ASSERT_TRUE(whole) << "torn line " << lines << ": \"" << line << "\"";
        // Each writer's own lines in the order it wrote them.
        EXPECT_EQ(number, next[writer]++) << "line " << lines;
    }
    EXPECT_EQ(lines, kWriters * kLinesEach);
}

}  // namespace
}  // namespace camsub::e2e
