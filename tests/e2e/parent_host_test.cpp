// camsub-host, the parent stand-in: it runs the subprogram as the main
// application does, reports what it left, and is never taken down by it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera_library_support.h"
#include "e2e_support.h"

namespace camsub::e2e {
namespace {

constexpr std::wstring_view kHost = L"camsub-host.exe";
constexpr std::wstring_view kMisbehavingChild = L"camsub-e2e-misbehaving-child.exe";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ParentHostTest : public ::testing::Test {
protected:
    ParentHostTest() {
        folder_.copyFromBin(kSubprogram);
        host_ = folder_.copyFromBin(kHost);
    }

    RunResult runHost(const std::vector<std::wstring>& arguments) {
        return e2e::runHost(host_, arguments, folder_.path());
    }

    TestFolder folder_;
    std::filesystem::path host_;
};

TEST_F(ParentHostTest, PassesTheOutputThroughAndDecodesTheBlock) {
    const std::wstring name = uniqueBlockName();
    const RunResult run = runHost({L"--name", name, L"--fill", L"0xAB", L"--", L"-d2", L"-c0"});

    EXPECT_EQ(run.exitCode, 0u);
    // The subprogram's own "\r\n" arrive unchanged, not as "\r\r\n".
    EXPECT_TRUE(contains(run.output, "\r\nOpening shared memory: " + utf8(name) + "\r\nError!\r\n")) << run.output;
    EXPECT_TRUE(contains(run.output, "resultCode   -999\r\n")) << run.output;
    EXPECT_TRUE(contains(run.output, "DeviceNo     2\r\n")) << run.output;
    EXPECT_TRUE(contains(run.output, "reserved1    all 0xAB\r\n")) << run.output;
    EXPECT_TRUE(contains(run.output, "statusText   \"" + utf8(u"\u51E6\u7406\u958B\u59CB") + "\" (4 units)"))
        << run.output;
}

TEST_F(ParentHostTest, JsonReportHoldsTheOutputAndEveryField) {
    const RunResult run = runHost({L"--json", L"--fill", L"7", L"--", L"-d9", L"-c6"});

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output.substr(0, 1), "{");
    EXPECT_TRUE(contains(run.output, R"("end": "exited", "exitCode": 0)")) << run.output;
    EXPECT_TRUE(contains(run.output, R"(\r\nError!\r\n")")) << run.output;
    EXPECT_TRUE(contains(
        run.output, R"("blockSize": 117901063, "resultCode": -999, "successFlag": 0, "reserved0": 0, "DeviceNo": 9)"))
        << run.output;
    EXPECT_TRUE(contains(run.output, "\"statusText\": \"" + utf8(u"\u51E6\u7406\u958B\u59CB") + "\"")) << run.output;
    EXPECT_TRUE(contains(run.output, R"("vendorId": "0x0707", "productId": "0x0707", "ChiID": 1799)")) << run.output;
    // A slot the run never wrote: its bytes escaped, its missing terminator said.
    EXPECT_TRUE(contains(run.output, R"("name": "\u0007\u0007)")) << run.output;
    EXPECT_TRUE(contains(run.output, R"("nameTerminated": false)")) << run.output;
}

TEST_F(ParentHostTest, JsonReportGivesBytesThatAreNotUtf8AsHex) {
    installCameraLibrary(folder_);
    // The byte 0xE9 and the UTF-8 pair C3 A9 must not read alike.
    writeScenario(folder_, "camera\nname Caf\xE9\nsn S\xC3\xA9\ncamera\nname Caf\xC3\xA9\nsn SN\n");
    const RunResult run = runHost({L"--json", L"--", L"-d0", L"-c5"});

    EXPECT_EQ(run.exitCode, 0u) << run.errorOutput;
    EXPECT_TRUE(contains(run.output, R"("name": null, "nameHex": "436166E9", "nameTerminated": true, "SN": "S)"
                                     "\xC3\xA9"))
        << run.output;
    EXPECT_TRUE(contains(run.output, R"("name": "Caf)"
                                     "\xC3\xA9"
                                     R"(", "nameTerminated": true, "SN": "SN")"))
        << run.output;
    // The trace holds the byte too, so it is given as hex as well.
    EXPECT_TRUE(contains(run.output, R"("output": null, "outputHex": ")")) << run.output;
    EXPECT_TRUE(contains(run.output, R"("status": "device-list-done")")) << run.output;
    // How many slots the run wrote: the block itself holds no count.
    EXPECT_TRUE(contains(run.output, R"("complete": true, "written": ["DeviceNo", "resultCode", "successFlag", )"
                                     R"("statusText", "devices"], "unknown": [], "deviceCount": 2,)"))
        << run.output;
}

// In a block filled with zeros a slot the run did not write looks like one it
// wrote empty: the count is of the slots known to be written, and the report
// says that more cannot be told.
TEST_F(ParentHostTest, ReportsWhatTheClientCannotTellFromTheCallersFill) {
    installCameraLibrary(folder_);
    writeScenario(folder_, "camera\nname one\n");
    const RunResult json = runHost({L"--json", L"--fill", L"0", L"--", L"-d0", L"-c5"});
    EXPECT_EQ(json.exitCode, 0u) << json.errorOutput;
    EXPECT_TRUE(contains(json.output, R"("unknown": ["devices"], "deviceCount": 1,)")) << json.output;

    const RunResult table = runHost({L"--fill", L"0", L"--", L"-d0", L"-c5"});
    EXPECT_TRUE(contains(table.output,
                         "  the run wrote DeviceNo, resultCode, successFlag, statusText, devices (1 "
                         "slot); complete\r\n  not known whether it wrote devices"))
        << table.output;
}

// A subprogram that cannot be started still gets its document, with the end
// camsub_client reports.
TEST_F(ParentHostTest, JsonReportOfARunThatCouldNotStart) {
    const std::wstring missing = (folder_.path() / L"absent\\orviZILCAMSub.exe").wstring();
    const RunResult run = runHost({L"--json", L"--exe", missing, L"--", L"-c0"});
    EXPECT_EQ(run.exitCode, 126u);
    EXPECT_EQ(run.output.substr(0, 1), "{") << run.output;
    EXPECT_TRUE(contains(run.output, R"("end": "not-started", "exitCode": 0, "run": "not-started")")) << run.output;
    EXPECT_TRUE(contains(run.output, R"("block": null)")) << run.output;
    EXPECT_TRUE(contains(run.errorOutput, "could not be started")) << run.errorOutput;
}

TEST_F(ParentHostTest, HelpNamesTheDefaultFill) {
    const RunResult run = runHost({L"--help"});
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(contains(run.output, "default: camsub_client's fill, 0xA5")) << run.output;
}

TEST_F(ParentHostTest, JsonReportWithoutAMappingSaysSo) {
    const RunResult run = runHost({L"--json", L"--mapping", L"none", L"--", L"-c0"});

    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(contains(run.output, R"("end": "exited", "exitCode": 1)")) << run.output;
    EXPECT_TRUE(contains(run.output, "\"mapping\": null,\r\n  \"block\": null")) << run.output;
}

TEST_F(ParentHostTest, ExitCodeOfTheSubprogramIsItsOwn) {
    const struct {
        const char* name;
        std::vector<std::wstring> arguments;
        std::uint32_t exitCode;
    } cases[] = {
        {"block reached", {L"--", L"-c0"}, 0},
        {"no mapping made", {L"--mapping", L"none", L"--", L"-c0"}, 1},
        {"small file-backed mapping", {L"--mapping", L"small-file", L"--", L"-c0"}, 2},
        {"read-only file-backed mapping", {L"--mapping", L"readonly-file", L"--", L"-c0"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = runHost(c.arguments);
        EXPECT_EQ(run.end, ChildEnd::Exited);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output << run.errorOutput;
        EXPECT_TRUE(contains(run.output, "subprogram: exit code " + std::to_string(c.exitCode))) << run.output;
    }
}

TEST_F(ParentHostTest, SurvivesASubprogramThatHangsOrCrashes) {
    const std::wstring child = folder_.copyFromBin(kMisbehavingChild).wstring();
    const struct {
        const char* name;
        std::wstring fault;
        std::wstring timeoutMs;
        std::uint32_t hostExitCode;
        std::string report;
        std::string message;
    } cases[] = {
        {"hang", L"hang", L"1500", 124, "subprogram: timed out; terminated by the parent",
         "did not end within 1500 ms and was terminated"},
        // Under Wine a crash starts its debugger, which takes seconds on a busy machine to end the process.
        {"crash", L"crash", L"15000", 125, "subprogram: crashed with exception 0xC0000005", "crashed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = makeBlock({uniqueBlockName(), MappingKind::Pagefile, CAMSUB_BLOCK_SIZE, 0x00});
        ASSERT_TRUE(block);
        const RunResult run = runHost(
            {L"--name", block->name() + L"-host", L"--exe", child, L"--timeout-ms", c.timeoutMs, L"--", c.fault});

        EXPECT_EQ(run.end, ChildEnd::Exited) << "the parent itself must end normally";
        EXPECT_EQ(run.exitCode, c.hostExitCode) << run.output << run.errorOutput;
        EXPECT_TRUE(contains(run.output, c.fault == L"hang" ? "hanging\r\n" : "crashing\r\n")) << run.output;
        EXPECT_TRUE(contains(run.output, c.report)) << run.output;
        EXPECT_TRUE(contains(run.errorOutput, c.message)) << run.errorOutput;
        // A program that exports no run note: where it hung is not known, and not guessed.
        EXPECT_FALSE(contains(run.errorOutput, "it hung")) << run.errorOutput;
    }
}

// A C++ exception out of the camera library ends the subprogram through the
// C runtime's abort: a crash, with the export its fault line names.
TEST_F(ParentHostTest, AnAbortIsACrash) {
    installCameraLibrary(folder_);
    writeScenario(folder_, "camera\nfault crash ORVI_GetDeviceList cpp-exception\n");
    const RunResult table = runHost({L"--", L"-d0", L"-c5"});
    EXPECT_EQ(table.exitCode, 125u) << table.output << table.errorOutput;
    EXPECT_TRUE(contains(table.output,
                         "subprogram: crashed through the C runtime's abort (exit code 3) in "
                         "ORVI_GetDeviceList, command 5, device 0\r\n"))
        << table.output;
    EXPECT_TRUE(contains(table.errorOutput, "orviZILCAMSub: fault abort")) << table.errorOutput;

    const RunResult json = runHost({L"--json", L"--", L"-d0", L"-c5"});
    EXPECT_EQ(json.exitCode, 125u);
    EXPECT_TRUE(contains(json.output, R"("end": "crashed", "exitCode": 3, "run": "crashed")")) << json.output;
    EXPECT_TRUE(contains(json.output, R"("crash": {"command": 5, "device": 0, "export": "ORVI_GetDeviceList"})"))
        << json.output;
}

TEST_F(ParentHostTest, WrongOwnArgumentsAreRefusedBeforeAnythingRuns) {
    for (const std::vector<std::wstring>& arguments : {std::vector<std::wstring>{L"--fill", L"256"},
                                                       {L"--mapping", L"tiny"},
                                                       {L"--size", L"0"},
                                                       {L"--timeout-ms"},
                                                       {L"--bogus"}}) {
        SCOPED_TRACE(utf8(arguments[0]));
        const RunResult run = runHost(arguments);
        EXPECT_EQ(run.exitCode, 64u);
        EXPECT_EQ(run.output, "");
        EXPECT_TRUE(contains(run.errorOutput, "usage: camsub-host")) << run.errorOutput;
    }
}

}  // namespace
}  // namespace camsub::e2e
