// A camera library that crashes: the subprogram says what, where and in which
// call on one line of standard error, writes a dump on request, and ends with
// the exception code; its standard output and the block stay as they were.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "camera_e2e_fixture.h"
#include "minidump_reader.h"
#include "winapi/scoped_handle.h"

namespace camsub::e2e {
namespace {

constexpr std::u16string_view kStarted = u"\u51E6\u7406\u958B\u59CB";
const char* const kOneCamera = "camera\nname Cam\nsn S\n";
constexpr char kLinePrefix[] = "orviZILCAMSub: fault ";
// Beyond the subprogram's own bound on its fault report: under Wine a dump takes seconds.
constexpr std::chrono::milliseconds kDumpTimeout{60000};

class CameraFaultLineE2eTest : public CameraE2eTest {
protected:
    CameraFaultLineE2eTest() { installCameraLibrary(folder); }

    // The block as every run's start leaves it: processing started, flags 0.
    std::vector<std::uint8_t> startedBlock() {
        std::vector<std::uint8_t> bytes = expectedBlock(0, 0, kStarted);
        putInt32(bytes, 8, 0);
        return bytes;
    }

    RunResult crashIn(const std::string& fault, const std::wstring& command) {
        writeScenario(folder, std::string(kOneCamera) + "fault crash " + fault + "\n");
        block->write(0, before.data(), before.size());
        return run({L"-d0", command}, kDumpTimeout);
    }
};

// On x86 a library may handle its own faults with a frame-based handler, as
// __try makes one: the fault is the library's, the subprogram reports only
// what no handler takes, and the command goes on. (On x64 handlers are found
// through the image's unwind tables; there is no frame chain to pin.)
TEST_F(CameraE2eTest, AFaultTheLibraryHandlesInAFrameOfItsOwnIsNoCrash) {
    if (kBuiltFor64Bit) GTEST_SKIP() << "frame-based exception handlers are x86's";
    folder.copyFromBin(L"camsub-e2e-handled-fault-library.dll", kCameraLibrary);

    const RunResult result = run({L"-d0", L"-c2"});

    EXPECT_EQ(result.exitCode, 0u) << result.errorOutput;
    EXPECT_EQ(result.errorOutput, "");
    EXPECT_EQ(result.output, trace("Loading orviCAM_DLL:\nCommand 2  DeviceNo 0\n"));
    EXPECT_EQ(block->bytes(), expectedBlock(0, 0, kDone));
}

TEST_F(CameraFaultLineE2eTest, EachKindOfCrashIsOneLineAndItsOwnExitCode) {
    // An address has as many digits as a pointer of the build.
    const std::string kNullAddress = "0x" + std::string(2 * sizeof(void*), '0');
    const struct {
        std::string fault;
        std::wstring command;
        std::uint32_t exitCode;
        std::string what;  // the line up to " at "
        std::string exportName;
        std::string lines;
        bool isUsb30Written = false;  // the call before the faulting one stored its answer
    } cases[] = {
        // clang-format off
        {"ORVI_IsUSB30", L"-c1", 0xC0000005, "0xC0000005 access violation (writing " + kNullAddress + ")",
         "ORVI_IsUSB30", "Loading orviCAM_DLL:\n"},
        {"ORVI_GetPType read-violation", L"-c1", 0xC0000005, "0xC0000005 access violation (reading " + kNullAddress + ")",
         "ORVI_GetPType", "Loading orviCAM_DLL:\n", true},
        {"ORVI_IsCameraReady execute-violation", L"-c2", 0xC0000005, "0xC0000005 access violation (executing 0x",
         "ORVI_IsCameraReady", "Loading orviCAM_DLL:\n"},
        {"ORVI_GetDeviceNum stack-overflow", L"-c5", 0xC00000FD, "0xC00000FD stack overflow", "ORVI_GetDeviceNum",
         "Loading orviCAM_DLL:\nmakeDeviceList\n"},
        {"ORVI_GetDeviceList illegal-instruction", L"-c5", 0xC000001D, "0xC000001D illegal instruction",
         "ORVI_GetDeviceList", "Loading orviCAM_DLL:\nmakeDeviceList\n"},
        {"ORVI_IsUSB30 divide-by-zero", L"-c1", 0xC0000094, "0xC0000094 integer division by zero", "ORVI_IsUSB30",
         "Loading orviCAM_DLL:\n"},
        {"ORVI_IsCameraReady breakpoint", L"-c2", 0x80000003, "0x80000003 breakpoint", "ORVI_IsCameraReady",
         "Loading orviCAM_DLL:\n"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const RunResult result = crashIn(c.fault, c.command);

        EXPECT_EQ(result.exitCode, c.exitCode) << std::hex << result.exitCode;
        EXPECT_EQ(result.output, trace(c.lines));
        std::vector<std::uint8_t> expected = startedBlock();
        if (c.isUsb30Written) putInt32(expected, 324, 0);
        EXPECT_EQ(block->bytes(), expected);
        const std::string& line = result.errorOutput;
        EXPECT_EQ(line.rfind(kLinePrefix + c.what, 0), 0u) << line;
        // The address is in the simulator: every kind here faults inside the DLL.
        EXPECT_NE(line.find(" at ORVIZIL_CAM.dll+0x"), std::string::npos) << line;
        EXPECT_NE(line.find(" in " + c.exportName + ", command " + utf8(std::wstring_view(c.command).substr(2)) +
                            ", device 0\r\n"),
                  std::string::npos)
            << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    }
}

// MinGW's C++ runtime ends an exception nobody catches with abort, not with an
// exception the system dispatches: the line says so, the exit code is the C
// runtime's 3. What the library's runtime prints itself comes before it.
TEST_F(CameraFaultLineE2eTest, ACppExceptionOutOfAnExportEndsInTheRuntimesAbort) {
    const RunResult result = crashIn("ORVI_GetDeviceList cpp-exception", L"-c5");

    EXPECT_EQ(result.exitCode, 3u);
    EXPECT_EQ(result.output, trace("Loading orviCAM_DLL:\nmakeDeviceList\n"));
    EXPECT_EQ(block->bytes(), startedBlock());
    const std::string expected = std::string(kLinePrefix) +
                                 "abort (the C runtime's abort, as after a C++ exception nobody caught) in "
                                 "ORVI_GetDeviceList, command 5, device 0\r\n";
    ASSERT_GE(result.errorOutput.size(), expected.size());
    EXPECT_EQ(result.errorOutput.substr(result.errorOutput.size() - expected.size()), expected) << result.errorOutput;
    EXPECT_EQ(result.errorOutput.find(kLinePrefix), result.errorOutput.size() - expected.size());
}

TEST_F(CameraFaultLineE2eTest, ARunWithoutAFaultWritesNothingOnStandardError) {
    writeScenario(folder, kOneCamera);
    const RunResult result = run({L"-d0", L"-c1"});
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.errorOutput, "");
}

TEST_F(CameraFaultLineE2eTest, TheDumpHoldsTheExceptionAndTheCameraLibrary) {
    const TestFolder dumps;
    const EnvironmentVariable variable(L"CAMSUB_DUMP_FOLDER", dumps.path().wstring());

    const RunResult result = crashIn("ORVI_GetDeviceList", L"-c5");

    EXPECT_EQ(result.exitCode, 0xC0000005u);
    EXPECT_EQ(result.output, trace("Loading orviCAM_DLL:\nmakeDeviceList\n"));
    std::vector<std::filesystem::path> files = filesIn(dumps.path());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);
    const std::filesystem::path& dumpFile = files[0];
    const std::wstring name = dumpFile.filename().wstring();
    EXPECT_TRUE(std::regex_match(name, std::wregex(L"orviZILCAMSub-[0-9]+-20[0-9]{6}T[0-9]{6}Z\\.dmp")))
        << utf8(std::wstring_view(name));
    EXPECT_TRUE(result.errorOutput.ends_with(", dump " + utf8(std::wstring_view(dumpFile.wstring())) + "\r\n"))
        << result.errorOutput;
    // The fault line beside it, byte for byte as on standard error.
    EXPECT_EQ(files[1], std::filesystem::path(dumpFile).replace_extension(L".txt"));
    EXPECT_EQ(readFile(files[1]), result.errorOutput);

    const std::optional<Minidump> dump = readMinidump(dumpFile);
    ASSERT_TRUE(dump.has_value());
    EXPECT_EQ(dump->exceptionCode, 0xC0000005u);
    EXPECT_GE(dump->threadCount, 1u);
    const auto library = std::find_if(dump->modules.begin(), dump->modules.end(),
                                      [](const MinidumpModule& m) { return m.path.ends_with(L"\\ORVIZIL_CAM.dll"); });
    ASSERT_NE(library, dump->modules.end());
    EXPECT_GE(dump->exceptionAddress, library->base);
    EXPECT_LT(dump->exceptionAddress, library->base + library->size);
}

// A run that ends while its dump is being written, at the report's own time
// limit or at a parent's, leaves no half-written dump: the file is deleted
// unless the dump is complete. The run here is ended once the dump's first
// bytes are in the file; whatever remains must be a whole dump.
TEST_F(CameraFaultLineE2eTest, ADumpCutShortIsDeleted) {
    const TestFolder dumps;
    const EnvironmentVariable variable(L"CAMSUB_DUMP_FOLDER", dumps.path().wstring());
    writeScenario(folder, std::string(kOneCamera) + "fault crash ORVI_IsUSB30\n");
    std::wstring line = L"\"" + (folder.path() / kSubprogram).wstring() + L"\" -d0 -c1";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                 folder.path().c_str(), &startup, &started));
    const winapi::ScopedKernelHandle process(started.hProcess);
    const winapi::ScopedKernelHandle thread(started.hThread);

    const auto begun = [&] {
        for (const std::filesystem::path& file : filesIn(dumps.path())) {
            std::error_code error;
            if (std::filesystem::file_size(file, error) > 0 && !error) return true;
        }
        return false;
    };
    while (::WaitForSingleObject(process.get(), 1) == WAIT_TIMEOUT && !begun()) {
    }
    ::TerminateProcess(process.get(), 1);
    ASSERT_EQ(::WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0);

    for (const std::filesystem::path& file : filesIn(dumps.path())) {
        if (file.extension() == L".txt") {
            // Written only after its dump was whole.
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(file).replace_extension(L".dmp")));
            continue;
        }
        const std::optional<Minidump> dump = readMinidump(file);
        EXPECT_TRUE(dump.has_value() && dump->exceptionCode == 0xC0000005u)
            << "a half-written dump is left: " << utf8(std::wstring_view(file.wstring()));
    }
}

TEST_F(CameraFaultLineE2eTest, ABadDumpFolderGivesNoDumpAndTheLineSaysWhy) {
    const TestFolder place;
    const std::filesystem::path file = place.path() / L"a-file.txt";
    std::ofstream(file) << "x";
    const struct {
        const char* name;
        std::wstring folder;
        std::string why;
    } cases[] = {
        {"missing", (place.path() / L"missing").wstring(), " does not exist\r\n"},
        {"a file", file.wstring(), " is not a folder\r\n"},
        {"too long", place.path().wstring() + L"\\" + std::wstring(240, L'n'),
         "no dump: the folder name is too long for a file in it: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EnvironmentVariable variable(L"CAMSUB_DUMP_FOLDER", c.folder);

        const RunResult result = crashIn("ORVI_IsUSB30", L"-c1");

        EXPECT_EQ(result.exitCode, 0xC0000005u);
        EXPECT_EQ(result.output, trace("Loading orviCAM_DLL:\n"));
        EXPECT_NE(result.errorOutput.find(c.why), std::string::npos) << result.errorOutput;
        EXPECT_EQ(std::count(result.errorOutput.begin(), result.errorOutput.end(), '\n'), 1);
    }
    // No dump, no fault line written beside one.
    EXPECT_EQ(filesIn(place.path()).size(), 1u);
}

// The parent stand-in says where a run it terminates at its time-out was (read
// from the run's memory), and dumps it first into the folder --dump-folder
// gives (before the one CAMSUB_DUMP_FOLDER names).
TEST_F(CameraFaultLineE2eTest, AHungRunIsPlacedAndDumpedByTheParentBeforeItIsTerminated) {
    const std::filesystem::path host = folder.copyFromBin(L"camsub-host.exe");
    const struct {
        const char* name;
        std::string fault;
        std::vector<std::wstring> arguments;
        std::string lastLine;
        std::string where;
        std::string json;  // camsub-host's "hang" in its --json report
        bool dumped;
    } cases[] = {
        // clang-format off
        {"in an export, dumped", "hang ORVI_GetDeviceNum", {L"-c5"}, "makeDeviceList",
         "in ORVI_GetDeviceNum, command 5, device 0",
         R"({"command": 5, "device": 0, "export": "ORVI_GetDeviceNum"})", true},
        {"in another export", "hang ORVI_IsCameraReady", {L"-d3", L"-c2"}, "Loading orviCAM_DLL:",
         "in ORVI_IsCameraReady, command 2, device 3",
         R"({"command": 2, "device": 3, "export": "ORVI_IsCameraReady"})", false},
        {"in the unload", "hang unload", {L"-d1", L"-c2"}, "Command 2  DeviceNo 1",
         "outside the camera library, command 2, device 1",
         R"({"command": 2, "device": 1, "export": null})", false},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeScenario(folder, std::string(kOneCamera) + "fault " + c.fault + "\n");
        const TestFolder dumps;
        const TestFolder byVariable;
        std::vector<std::wstring> arguments = {L"--json", L"--timeout-ms", L"1500"};
        // A dump takes seconds under Wine: the other cases ask for none.
        std::optional<EnvironmentVariable> variable;
        if (c.dumped) {
            variable.emplace(L"CAMSUB_DUMP_FOLDER", byVariable.path().wstring());
            arguments.insert(arguments.end(), {L"--dump-folder", dumps.path().wstring()});
        }
        arguments.push_back(L"--");
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

        const RunResult result = runHost(host, arguments, folder.path(), kDumpTimeout);

        EXPECT_EQ(result.exitCode, 124u) << result.errorOutput;
        EXPECT_NE(result.errorOutput.find("camsub-host: its last line was \"" + c.lastLine +
                                          "\"\r\n"
                                          "camsub-host: it hung " +
                                          c.where + "\r\n"),
                  std::string::npos)
            << result.errorOutput;
        EXPECT_NE(result.output.find("\"hang\": " + c.json + "}"), std::string::npos) << result.output;
        if (!c.dumped) {
            EXPECT_EQ(result.errorOutput.find("camsub-host: hung subprogram"), std::string::npos) << result.errorOutput;
            continue;
        }
        EXPECT_TRUE(filesIn(byVariable.path()).empty());
        const std::vector<std::filesystem::path> files = filesIn(dumps.path());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_NE(result.errorOutput.find("camsub-host: hung subprogram, dump " +
                                          utf8(std::wstring_view(files[0].wstring())) + "\r\n"),
                  std::string::npos)
            << result.errorOutput;
        const std::optional<Minidump> dump = readMinidump(files[0]);
        ASSERT_TRUE(dump.has_value());
        EXPECT_FALSE(dump->exceptionCode.has_value());
        EXPECT_GE(dump->threadCount, 1u);
        EXPECT_TRUE(std::any_of(dump->modules.begin(), dump->modules.end(),
                                [](const MinidumpModule& m) { return m.path.ends_with(L"\\ORVIZIL_CAM.dll"); }));
    }
}

}  // namespace
}  // namespace camsub::e2e
