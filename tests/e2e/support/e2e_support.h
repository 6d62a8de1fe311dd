#pragma once

// What an end-to-end test needs to run the real executables under Wine the way
// the main application runs them.
//
//   TestFolder folder;                                  // fresh, empty, removed at the end
//   folder.copyFromBin(L"orviZILCAMSub.exe");           // and any stand-in the test wants
//   auto block = makeBlock({uniqueBlockName(), MappingKind::Pagefile, CAMSUB_BLOCK_SIZE, 0xAB});
//   RunResult run = runSubprogram(folder, {L"-d0", L"-c5", L"-s", block->name()});
//   EXPECT_EQ(run.end, ChildEnd::Exited);
//   EXPECT_EQ(run.exitCode, 0u);
//   EXPECT_EQ(run.output, crlf("Opening shared memory: ...\n"));   // stdout, byte for byte
//   SharedBlock result = *block->block();
//
// Everything here is single-threaded and reports failures through GoogleTest.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvizil/camsub_block.h"
#include "process/win32/process_runner.h"
#include "toolkit/parent_block.h"
#include "toolkit/program_folder.h"

namespace camsub::e2e {

using testbed::BlockRequest;
using testbed::MappingKind;
using testbed::ParentBlock;
// The programs are started by camsub_client's runner, as its own runs are.
using ChildEnd = process::ProcessEnd;
using process::processEndName;
// end, exitCode, output (stdout bytes), errorOutput (stderr bytes), failure.
using RunResult = process::ProcessResult;

inline constexpr std::chrono::milliseconds kDefaultTimeout{20000};
inline constexpr std::wstring_view kSubprogram = testbed::kSubprogramFile;

// The architecture the test programs are built for, and so the one of every
// program of the build, as the doctor and the machine facts name it; and the
// other one, whose DLLs a process of this build cannot load.
inline constexpr bool kBuiltFor64Bit = sizeof(void*) == 8;
inline constexpr std::string_view kOwnArchitecture = kBuiltFor64Bit ? "x64" : "x86";
inline constexpr std::string_view kOwnBits = kBuiltFor64Bit ? "64-bit" : "32-bit";
inline constexpr std::string_view kOtherArchitecture = kBuiltFor64Bit ? "x86" : "x64";
inline constexpr std::string_view kOtherBits = kBuiltFor64Bit ? "32-bit" : "64-bit";
// As side-by-side manifests and the side-by-side store name it.
inline constexpr std::string_view kOwnAssemblyArchitecture = kBuiltFor64Bit ? "amd64" : "x86";

// The build's bin folder, where every Windows binary lands: the folder of the
// running test executable.
std::filesystem::path binFolder();

// A fresh, empty folder of its own for one test, in the temp folder; removed
// with everything in it when the object goes.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Copies bin/<fileName> into the folder, named `as` when given; returns the
    // copy's path. A copy that fails fails the test.
    std::filesystem::path copyFromBin(std::wstring_view fileName, std::wstring_view as = {}) const;

private:
    std::filesystem::path path_;
};

// A mapping name no other test uses, "Local\camsub-e2e-<process>-<n>".
std::wstring uniqueBlockName();

// The parent's named mapping, made as requested (pre-filled when `fill` is
// set); nullopt, and a failed test, when it cannot be made.
std::optional<ParentBlock> makeBlock(const BlockRequest& request);

// Under Wine, a new process now and then dies inside the emulator's own
// start-up, before any of the program's code runs, and CreateProcessW fails
// with ERROR_INTERNAL_ERROR (1359). The runners below start such a program
// once more, after a line in the test's output that says so; nothing else is
// ever tried again (an exit code, a time-out, a wrong byte).
inline constexpr std::uint32_t kStartDiedInEmulator = 1359;

// Writes the line that says a start is tried again, and why.
void reportStartRetry(std::string_view what, std::string_view failure);

// Runs `request` through the product's process runner; a start that died in
// the emulator is tried once more, and a start that failed is a failed test.
RunResult runRequest(const process::ProcessRequest& request);

// Runs `program` with `arguments` in `workingDirectory`, capturing stdout and
// stderr exactly; terminates it after `timeout` (end == TimedOut).
RunResult runProgram(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                     const std::filesystem::path& workingDirectory,
                     std::chrono::milliseconds timeout = kDefaultTimeout);

// Runs camsub-host (`host`) as runProgram does; when camsub-host could not
// start the subprogram because its start died in the emulator (exit code 126,
// system error 1359), camsub-host is run once more.
RunResult runHost(const std::filesystem::path& host, const std::vector<std::wstring>& arguments,
                  const std::filesystem::path& workingDirectory, std::chrono::milliseconds timeout = kDefaultTimeout);

// Runs the folder's copy of orviZILCAMSub.exe with the folder as its working directory.
RunResult runSubprogram(const TestFolder& folder, const std::vector<std::wstring>& arguments,
                        std::chrono::milliseconds timeout = kDefaultTimeout);

// An environment variable for this process and what it starts, as it was
// again when the object goes.
class EnvironmentVariable {
public:
    EnvironmentVariable(const wchar_t* name, const std::wstring& value);
    ~EnvironmentVariable();
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

// The entries of `folder`, in the order the system lists them.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder);

// A Windows program's stdout is in text mode: each "\n" of `text` as "\r\n".
std::string crlf(std::string_view text);

// UTF-16 to UTF-8, for building expected output from names and the block's texts.
std::string utf8(std::u16string_view text);
std::string utf8(std::wstring_view text);

// The block's status text up to its terminator (all 256 units when there is none).
std::u16string statusText(const SharedBlock& block);

}  // namespace camsub::e2e
