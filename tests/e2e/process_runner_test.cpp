// The process runner the parents use (camsub_client, the recorder): a child
// that keeps its pipes full still meets its time-out, a protocol on a pipe of
// its own is never mixed with what else the child writes, and the child
// inherits the handles meant for it and no others.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "process/win32/process_runner.h"
#include "winapi/scoped_handle.h"

namespace camsub::e2e {
namespace {

constexpr std::wstring_view kMisbehavingChild = L"camsub-e2e-misbehaving-child.exe";
constexpr std::uint32_t kShortTimeoutMs = 2000;

std::wstring childPath() { return (binFolder() / kMisbehavingChild).wstring(); }

std::wstring childCommandLine(const std::wstring& what, std::uintptr_t handle) {
    return L"\"" + childPath() + L"\" " + what + L" " + std::to_wstring(handle);
}

TEST(ProcessRunnerTest, AChildThatKeepsItsOutputFullStillTimesOut) {
    process::ProcessRequest request;
    request.program = childPath();
    request.commandLine = L"\"" + request.program + L"\" flood-forever";
    request.timeoutMs = kShortTimeoutMs;
    std::size_t seen = 0;
    request.onOutput = [&seen](std::string_view bytes) { seen += bytes.size(); };

    const process::ProcessResult result = runRequest(request);

    EXPECT_EQ(result.end, process::ProcessEnd::TimedOut);
    EXPECT_EQ(result.exitCode, process::kTerminatedExitCode);
    EXPECT_GT(seen, 0u);
}

// What is seen of a child at its time-out is what it leaves: its thread stands
// still from before the look until it is ended (a run note read there never
// describes an earlier moment than the block the run leaves).
TEST(ProcessRunnerTest, AtTheTimeOutTheChildStandsStillBeforeItIsLookedAt) {
    process::ProcessRequest request;
    request.program = childPath();
    request.commandLine = L"\"" + request.program + L"\" count";
    request.timeoutMs = kShortTimeoutMs;
    std::string output;
    request.onOutput = [&output](std::string_view bytes) { output += bytes; };
    std::vector<std::uint32_t> seen;
    request.beforeTerminating = [&](void* process, std::uint32_t) {
        const std::size_t at = output.find("counting at ");
        ASSERT_NE(at, std::string::npos) << output;
        const auto counter = reinterpret_cast<const void*>(std::stoull(output.substr(at + 12)));
        for (int look = 0; look < 3; ++look) {
            if (look != 0) ::Sleep(250);
            std::uint32_t value = 0;
            ASSERT_TRUE(::ReadProcessMemory(process, counter, &value, sizeof value, nullptr));
            seen.push_back(value);
        }
    };

    const process::ProcessResult result = runRequest(request);

    EXPECT_EQ(result.end, process::ProcessEnd::TimedOut);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_GT(seen[0], 0u) << "it counted until the time-out";
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[2], seen[0]);
}

// Whether the process `id` still runs (an id no process has any more: no).
bool stillRuns(DWORD id) {
    const winapi::ScopedKernelHandle process(::OpenProcess(SYNCHRONIZE, FALSE, id));
    return process.valid() && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

// With wholeTree, the time-out ends the child and everything it started, a
// grandchild whose parent has ended included; a process outside the tree,
// though started by the same program, runs on.
TEST(ProcessRunnerTest, AtTheTimeOutTheWholeTreeEndsAndNothingElse) {
    // Ended by the test whatever happens, so that it never outlives it.
    struct Bystander {
        PROCESS_INFORMATION started{};
        ~Bystander() {
            if (started.hProcess == nullptr) return;
            ::TerminateProcess(started.hProcess, 0);
            ::CloseHandle(started.hThread);
            ::CloseHandle(started.hProcess);
        }
    } bystander;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring bystanderLine = L"\"" + childPath() + L"\" hang";
    ASSERT_TRUE(::CreateProcessW(childPath().c_str(), bystanderLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                                 nullptr, nullptr, &startup, &bystander.started));

    process::ProcessRequest request;
    request.program = childPath();
    request.commandLine = L"\"" + request.program + L"\" tree";
    // Long enough for three starts one after the other, emulated too.
    request.timeoutMs = 15000;
    request.wholeTree = true;
    const RunResult result = runRequest(request);

    EXPECT_EQ(result.end, process::ProcessEnd::TimedOut);
    const auto idAfter = [&](std::string_view word) -> DWORD {
        const std::size_t at = result.output.find(std::string(word) + " ");
        return at == std::string::npos ? 0 : static_cast<DWORD>(std::stoul(result.output.substr(at + word.size() + 1)));
    };
    const DWORD child = idAfter("child");
    const DWORD grandchild = idAfter("grandchild");
    ASSERT_NE(child, 0u) << result.output;
    ASSERT_NE(grandchild, 0u) << result.output;
    EXPECT_FALSE(stillRuns(child));
    EXPECT_FALSE(stillRuns(grandchild));
    EXPECT_TRUE(stillRuns(bystander.started.dwProcessId));
}

// A library that logs while it hangs: what it writes is not the protocol, so
// the protocol's silence still ends the run.
TEST(ProcessRunnerTest, OutputBesideTheProtocolDoesNotKeepASilentChildAlive) {
    process::ProcessRequest request;
    request.program = childPath();
    request.protocol =
        process::ProtocolPipe{[](std::uintptr_t handle) { return childCommandLine(L"talk-then-flood", handle); },
                              [](std::string_view) {
                                  return process::ProtocolStep{false, kShortTimeoutMs};
                              }};
    request.timeoutMs = static_cast<std::uint32_t>(kDefaultTimeout.count());

    const process::ProcessResult result = runRequest(request);

    EXPECT_EQ(result.end, process::ProcessEnd::TimedOut);
    EXPECT_TRUE(result.output.empty());
}

TEST(ProcessRunnerTest, TextWithoutALineEndBesideTheProtocolLosesNoAnswer) {
    std::string protocol;
    process::ProcessRequest request;
    request.program = childPath();
    request.timeoutMs = static_cast<std::uint32_t>(kDefaultTimeout.count());
    request.protocol =
        process::ProtocolPipe{[](std::uintptr_t handle) { return childCommandLine(L"talk", handle); },
                              [&protocol](std::string_view bytes) {
                                  protocol += bytes;
                                  return process::ProtocolStep{protocol.ends_with("done\n"), kShortTimeoutMs};
                              }};

    const process::ProcessResult result = runRequest(request);

    std::string expected;
    for (int i = 0; i < 200; ++i) expected += "answer " + std::to_string(i) + "\n";
    EXPECT_EQ(protocol, expected + "done\n");
    // Ended once it said all, long before any time-out.
    EXPECT_EQ(result.end, process::ProcessEnd::Exited);
}

TEST(ProcessRunnerTest, AHandleTheCallerMadeInheritableStaysWithTheCaller) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    const winapi::ScopedKernelHandle signalled(::CreateEventW(&inheritable, TRUE, TRUE, nullptr));
    ASSERT_TRUE(signalled.valid());
    const std::wstring commandLine = childCommandLine(L"inherited", reinterpret_cast<std::uintptr_t>(signalled.get()));
    constexpr std::uint32_t kInherited = 10;
    constexpr std::uint32_t kNotInherited = 11;

    // The child can tell: started with every inheritable handle, it has it.
    std::wstring line = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(::CreateProcessW(childPath().c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                 nullptr, &startup, &started));
    const winapi::ScopedKernelHandle process(started.hProcess);
    const winapi::ScopedKernelHandle thread(started.hThread);
    ASSERT_EQ(::WaitForSingleObject(process.get(), static_cast<DWORD>(kDefaultTimeout.count())), WAIT_OBJECT_0);
    DWORD control = 0;
    ::GetExitCodeProcess(process.get(), &control);
    ASSERT_EQ(control, kInherited);

    process::ProcessRequest request;
    request.program = childPath();
    request.commandLine = commandLine;
    request.timeoutMs = static_cast<std::uint32_t>(kDefaultTimeout.count());
    const process::ProcessResult result = runRequest(request);

    EXPECT_EQ(result.end, process::ProcessEnd::Exited);
    EXPECT_EQ(result.exitCode, kNotInherited);
}

}  // namespace
}  // namespace camsub::e2e
