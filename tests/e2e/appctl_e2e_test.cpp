#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "main_application_support.h"
#include "toolkit/text_encoding.h"

namespace camsub::e2e {
namespace {

using namespace std::chrono_literals;

// Any stand-in a test forgets ends by itself.
const std::wstring kLifetime = L"--exit-after=60000";
// A stand-in that stops taking messages soon after its window is up; only
// terminating it ends it.
const std::wstring kHangSoon = L"--hang-after=300";
const std::u16string kEnded = u"orviZIL ixo終了";
const std::u16string kStarted = u"orviZIL ixo起動";
const std::u16string kProcessing = u"処理開始";

std::string lower(std::string text) {
    // The unsigned char parameter keeps bytes above 0x7F from reaching tolower as negative values,
    // which is undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool contains(const std::vector<std::string>& events, std::string_view event) {
    return std::find(events.begin(), events.end(), event) != events.end();
}

// Returns the first match in log order. An empty result means no such event was logged, and the
// callers rely on that.
std::string eventStartingWith(const std::vector<std::string>& events, std::string_view prefix) {
    for (const std::string& event : events) {
        if (event.starts_with(prefix)) return event;
    }
    return {};
}

class MainApplicationControlE2ETest : public ::testing::Test {
protected:
    MainApplicationControlE2ETest() {
        folder.copyFromBin(kSubprogram);
        folder.copyFromBin(kMainApplication);
        block = makeBlock({uniqueBlockName(), MappingKind::Pagefile, CAMSUB_BLOCK_SIZE, std::nullopt});
    }
    // A restarted main application is a child of the subprogram and is not in `instances`, so
    // clean-up goes by the folder's log.
    ~MainApplicationControlE2ETest() override { endLoggedInstances(folder.path()); }

    // Starts the folder's stand-in and waits until its marked window is up.
    DWORD startMainApplication(std::vector<std::wstring> arguments,
                               std::string_view readyEvent = "working directory: ") {
        // The lifetime goes first, which leaves the test's own arguments at the end of the command
        // line, where the tests with ends_with look.
        arguments.insert(arguments.begin(), kLifetime);
        std::optional<BackgroundProgram> started =
            BackgroundProgram::start(folder.path() / kMainApplication, arguments, folder.path());
        // 0 stands for no process.
        if (!started) return 0;
        const DWORD processId = started->processId();
        // `instances` keeps the order of starting, so instances[0] is the first one a test
        // started. The id is read before the move.
        instances.push_back(std::move(*started));
        const auto log = waitForLog(folder.path(), [&](const std::vector<LogLine>& lines) {
            return !eventStartingWith(eventsOf(lines, processId), readyEvent).empty();
        });
        // The wait can also end without the event, so the returned log is checked again.
        EXPECT_FALSE(eventStartingWith(eventsOf(log, processId), readyEvent).empty())
            << "the stand-in " << processId << " did not log \"" << readyEvent << "\"";
        return processId;
    }

    RunResult runCommand(std::vector<std::wstring> arguments, const std::filesystem::path& workingDirectory = {}) {
        // The block name goes last, after any -p and its value, so that pair is not split.
        arguments.push_back(L"-s");
        arguments.push_back(block->name());
        return runProgram(folder.path() / kSubprogram, arguments,
                          workingDirectory.empty() ? folder.path() : workingDirectory, kCommandTimeout);
    }

    // runCommand, checking that the run ended by itself within `bound`: a
    // bound that tells a run that waited from one held until its time-out,
    // never a close timing.
    RunResult runCommandEndingWithin(std::vector<std::wstring> arguments, std::chrono::seconds bound) {
        const auto start = std::chrono::steady_clock::now();
        RunResult run = runCommand(std::move(arguments));
        // The bounds used, 8 and 20 seconds, lie below the 30-second kCommandTimeout, so a run
        // held until its time-out fails here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, bound);
        EXPECT_EQ(run.end, ChildEnd::Exited);
        return run;
    }

    std::string expectedOutput(std::string_view summary) const {
        return crlf("Opening shared memory: " + testbed::toUtf8(block->name()) + "\n" + std::string(summary));
    }

    void expectBlock(std::int32_t resultCode, const std::u16string& status) const {
        const std::optional<SharedBlock> result = block->block();
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->resultCode, resultCode);
        // The flag mirrors the code: 1 for result 0, and 0 for a failure such as -999.
        EXPECT_EQ(result->successFlag, resultCode == 0 ? 1 : 0);
        EXPECT_EQ(utf8(statusText(*result)), utf8(status));
    }

    // What a command 4 that closed the first instance and started a new one
    // leaves: its summary, the block, the old instance ended. The new
    // instance's id; 0 when none started.
    DWORD expectRestarted(const RunResult& run, DWORD old) {
        // DeviceNo is 0 because the restart tests pass no -d.
        EXPECT_EQ(run.output, expectedOutput("Command 4  DeviceNo 0\n"));
        expectBlock(0, kStarted);
        EXPECT_TRUE(instances[0].ended(3000ms));
        const DWORD relaunched = waitForNewInstance(1);
        // An id of 0 also passes this check, so callers must test the returned id against 0
        // themselves.
        EXPECT_NE(relaunched, old);
        return relaunched;
    }

    // The instance started after `known` ones, once it has logged its start.
    DWORD waitForNewInstance(std::size_t known) const {
        const auto log = waitForLog(folder.path(), [&](const std::vector<LogLine>& lines) {
            const auto started = startedProcesses(lines);
            // The number of starts alone is not enough: the working directory line must be there
            // too, since tests go on to read the new instance's start details.
            return started.size() > known &&
                   !eventStartingWith(eventsOf(lines, started[known]), "working directory: ").empty();
        });
        const auto started = startedProcesses(log);
        // `known` is used as an index: with one known instance, started[1] is the new one.
        return started.size() > known ? started[known] : 0;
    }

    static constexpr std::chrono::milliseconds kCommandTimeout{30000};

    DesktopLock desktop;
    TestFolder folder;
    std::optional<ParentBlock> block;
    std::vector<BackgroundProgram> instances;
};

TEST_F(MainApplicationControlE2ETest, Command3WithoutMainApplicationFails) {
    const RunResult run = runCommand({L"-c3"});
    EXPECT_EQ(run.end, ChildEnd::Exited);
    // The exit code is 0 even though the command failed; the failure shows only in the output and
    // the block, whose status text stays at the one for processing.
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, expectedOutput("Error!\n"));
    expectBlock(-999, kProcessing);
}

TEST_F(MainApplicationControlE2ETest, Command3ClosesTheRunningMainApplication) {
    const DWORD main = startMainApplication({});
    ASSERT_EQ(markedWindowProcesses(), std::vector<DWORD>{main});

    // Giving -d2 shows that the device number reaches the summary line.
    const RunResult run = runCommand({L"-d2", L"-c3"});

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, expectedOutput("Command 3  DeviceNo 2\n"));
    expectBlock(0, kEnded);
    EXPECT_TRUE(instances[0].ended(3000ms));
    EXPECT_TRUE(markedWindowProcesses().empty());
}

TEST_F(MainApplicationControlE2ETest, MinimisedWindowIsRestoredBeforeTheQuit) {
    // Waiting for "minimised" instead of the default event makes sure the window is already
    // minimised when the command looks at it.
    const DWORD main = startMainApplication({L"--minimized"}, "minimised");

    const RunResult run = runCommand({L"-c3"});

    EXPECT_EQ(run.output, expectedOutput("Command 3  DeviceNo 0\n"));
    expectBlock(0, kEnded);
    EXPECT_TRUE(instances[0].ended(3000ms));
    // The restore is sent to the window and handled before the process is terminated.
    EXPECT_TRUE(contains(eventsOf(readMainApplicationLog(folder.path()), main), "restored"));
}

// A hung main application cannot restore its window: the subprogram waits a
// second for it and closes it all the same.
TEST_F(MainApplicationControlE2ETest, Command3ClosesAMinimisedMainApplicationThatHangs) {
    const DWORD main = startMainApplication({L"--minimized", kHangSoon}, "hanging");

    const RunResult run = runCommandEndingWithin({L"-c3"}, 8s);

    EXPECT_EQ(run.output, expectedOutput("Command 3  DeviceNo 0\n"));
    expectBlock(0, kEnded);
    EXPECT_TRUE(instances[0].ended(3000ms));
    EXPECT_TRUE(markedWindowProcesses().empty());
    const auto events = eventsOf(readMainApplicationLog(folder.path()), main);
    EXPECT_FALSE(contains(events, "restored"));
    EXPECT_FALSE(contains(events, "quit received"));
}

TEST_F(MainApplicationControlE2ETest, Command4ClosesAMinimisedMainApplicationThatHangsAndStartsANewOne) {
    const DWORD old = startMainApplication({L"--minimized", kHangSoon}, "hanging");

    // -p hands the lifetime on to the new instance, which therefore also ends by itself.
    const RunResult run = runCommandEndingWithin({L"-c4", L"-p", kLifetime}, 8s);

    const DWORD relaunched = expectRestarted(run, old);
    ASSERT_NE(relaunched, 0u);
    EXPECT_EQ(markedWindowProcesses(), std::vector<DWORD>{relaunched});
}

// The second instance is found on each of command 4's passes, and each pass
// waits its second for the restore: the run still ends, closing only the first
// and starting nothing.
TEST_F(MainApplicationControlE2ETest, Command4EndsWithoutALaunchWhileASecondInstanceHangs) {
    startMainApplication({L"--minimized", kHangSoon}, "hanging");
    startMainApplication({L"--minimized", kHangSoon}, "hanging");
    // The order in which windows are presented need not be the order of starting, so the expected
    // victim is taken from this list and not from `instances`.
    const std::vector<DWORD> presented = markedWindowProcesses();
    ASSERT_EQ(presented.size(), 2u);

    // About ten seconds: the close, then four passes of a second's wait and a second's pause.
    const RunResult run = runCommandEndingWithin({L"-c4", L"-p", kLifetime}, 20s);

    EXPECT_EQ(run.output, expectedOutput("Command 4  DeviceNo 0\n"));
    // The status stays at the ended text: the first instance was closed, but no launch followed to
    // replace it.
    expectBlock(0, kEnded);
    EXPECT_TRUE(processEnded(presented[0], 3000ms));
    EXPECT_FALSE(processEnded(presented[1]));
    // An instance it had started would log its start within this time.
    const auto log = waitForLog(
        folder.path(), [](const std::vector<LogLine>& lines) { return startedProcesses(lines).size() > 2; }, 2000ms);
    // Two starts are the ones made above; a third would be a relaunch.
    EXPECT_EQ(startedProcesses(log).size(), 2u);
    EXPECT_EQ(markedWindowProcesses(), std::vector<DWORD>{presented[1]});
}

TEST_F(MainApplicationControlE2ETest, WindowThatIsNotMinimisedIsNotRestored) {
    const DWORD main = startMainApplication({});
    runCommand({L"-c3"});
    EXPECT_TRUE(instances[0].ended(3000ms));
    // Checked only after the process has ended, when it can log nothing more.
    EXPECT_FALSE(contains(eventsOf(readMainApplicationLog(folder.path()), main), "restored"));
}

TEST_F(MainApplicationControlE2ETest, OnlyTheFirstPresentedOfTwoInstancesIsClosed) {
    startMainApplication({});
    startMainApplication({});
    const std::vector<DWORD> presented = markedWindowProcesses();
    ASSERT_EQ(presented.size(), 2u);

    const RunResult run = runCommand({L"-c3"});

    EXPECT_EQ(run.output, expectedOutput("Command 3  DeviceNo 0\n"));
    expectBlock(0, kEnded);
    EXPECT_TRUE(processEnded(presented[0], 3000ms));
    // Asked without a waiting time, after the first instance is known to be gone.
    EXPECT_FALSE(processEnded(presented[1]));
    EXPECT_EQ(markedWindowProcesses(), std::vector<DWORD>{presented[1]});
    const auto log = readMainApplicationLog(folder.path());
    EXPECT_FALSE(contains(eventsOf(log, presented[1]), "quit received"));
}

TEST_F(MainApplicationControlE2ETest, MarkerOnAChildWindowIsNeverFound) {
    startMainApplication({L"--marker-on-child"});

    const RunResult run = runCommand({L"-c3"});

    EXPECT_EQ(run.output, expectedOutput("Error!\n"));
    expectBlock(-999, kProcessing);
    EXPECT_FALSE(instances[0].ended());
}

TEST_F(MainApplicationControlE2ETest, Command4RelaunchesFromTheSubprogramsFolderWithTheNextMarker) {
    // The current directory holds another orviZIL.exe: a bare-name launch would find it.
    TestFolder decoy;
    decoy.copyFromBin(kMainApplication);
    const DWORD old = startMainApplication({L"/rb2", L"keep"});
    // The old marker sits in the middle of the string, so the test covers its removal as well as
    // the new one being appended.
    const std::wstring arguments = kLifetime + L" /rb2 keep";

    const RunResult run = runCommand({L"-c4", L"-p", arguments, L"-r2"}, decoy.path());

    const DWORD relaunched = expectRestarted(run, old);
    ASSERT_NE(relaunched, 0u);
    const auto events = eventsOf(readMainApplicationLog(folder.path()), relaunched);
    // With -r2 the next marker is /rb3. Taking /rb2 out leaves the blanks on both sides of it,
    // hence the two blanks before `keep`, and the new marker follows at the end.
    EXPECT_TRUE(eventStartingWith(events, "started: ").ends_with("\" --exit-after=60000  keep /rb3"))
        << eventStartingWith(events, "started: ");
    const std::string here = testbed::toUtf8(folder.path().wstring());
    // Windows paths may differ in case between the two sources, so both sides are lowered.
    EXPECT_EQ(lower(eventStartingWith(events, "program: ")), lower("program: " + here + "\\orviZIL.exe"));
    EXPECT_EQ(lower(eventStartingWith(events, "working directory: ")), lower("working directory: " + here));
    // An empty log in the decoy folder shows that the copy in the current directory was not
    // started.
    EXPECT_TRUE(readMainApplicationLog(decoy.path()).empty());
    endLoggedInstances(decoy.path());
}

TEST_F(MainApplicationControlE2ETest, Command4WithoutMainApplicationStartsItAtOnce) {
    const RunResult run = runCommand({L"-c4"});

    EXPECT_EQ(run.output, expectedOutput("Command 4  DeviceNo 0\n"));
    expectBlock(0, kStarted);
    // No instance is known beforehand, so index 0 is the launched one. It got no lifetime, which
    // leaves ending it to the fixture's destructor.
    const DWORD started = waitForNewInstance(0);
    ASSERT_NE(started, 0u);
    // Without -p only the new marker is handed over.
    const std::string startLine =
        eventStartingWith(eventsOf(readMainApplicationLog(folder.path()), started), "started: ");
    // The argument string is empty, but the blanks around it remain, so two of them stand before
    // /rb1.
    EXPECT_TRUE(startLine.ends_with("orviZIL.exe\"  /rb1")) << startLine;
}

TEST_F(MainApplicationControlE2ETest, Command4LaunchesFromAFolderWithBlanksInItsPath) {
    const std::filesystem::path spaced = folder.path() / L"Program Files" / L"orviZIL ixo";
    std::filesystem::create_directories(spaced);
    std::filesystem::copy_file(folder.path() / kSubprogram, spaced / kSubprogram);
    std::filesystem::copy_file(folder.path() / kMainApplication, spaced / kMainApplication);

    const RunResult run = runProgram(spaced / kSubprogram, {L"-c4", L"-p", kLifetime, L"-s", block->name()}, spaced);

    EXPECT_EQ(run.output, expectedOutput("Command 4  DeviceNo 0\n"));
    expectBlock(0, kStarted);
    // Its start is logged whole once its last line of it is (as waitForNewInstance waits).
    const auto log = waitForLog(spaced, [](const std::vector<LogLine>& lines) {
        const auto started = startedProcesses(lines);
        return !started.empty() && !eventStartingWith(eventsOf(lines, started[0]), "working directory: ").empty();
    });
    endLoggedInstances(spaced);
    ASSERT_EQ(startedProcesses(log).size(), 1u);
    const auto events = eventsOf(log, startedProcesses(log)[0]);
    EXPECT_TRUE(eventStartingWith(events, "started: ").ends_with("\" --exit-after=60000 /rb1"));
    EXPECT_EQ(lower(eventStartingWith(events, "program: ")),
              lower("program: " + testbed::toUtf8((spaced / kMainApplication).wstring())));
}

TEST_F(MainApplicationControlE2ETest, FullRestartCycleRunsAndEnds) {
    // Two cycles make three instances: the first is replaced by the second and the second by the
    // third.
    const DWORD first = startMainApplication({L"--cycles=2", L"--cycle-delay=200"});

    const DWORD second = waitForNewInstance(1);
    const DWORD third = waitForNewInstance(2);
    ASSERT_NE(second, 0u);
    ASSERT_NE(third, 0u);
    // The last one plays no parent: give it time to, then look.
    std::this_thread::sleep_for(1500ms);
    const auto log = readMainApplicationLog(folder.path());

    // Comparing the whole list also catches a fourth start during the pause.
    EXPECT_EQ(startedProcesses(log), (std::vector<DWORD>{first, second, third}));
    EXPECT_TRUE(eventStartingWith(eventsOf(log, second), "started: ").ends_with("--cycle-delay=200 /rb1"));
    // The second instance's line ended in /rb1. Removing that marker leaves its blank, and the
    // appended one adds another, which gives two blanks before /rb2; the first instance had no
    // marker, so the line above has just one.
    EXPECT_TRUE(eventStartingWith(eventsOf(log, third), "started: ").ends_with("--cycle-delay=200  /rb2"));
    // The second instance passes its own marker number as -r1, and its process id is part of the
    // block name.
    EXPECT_TRUE(eventStartingWith(eventsOf(log, second), "subprogram started: ")
                    .ends_with("-r1 -s Local\\orviZIL-camsub-" + std::to_string(second)));
    EXPECT_TRUE(eventStartingWith(eventsOf(log, third), "subprogram started: ").empty());
    EXPECT_TRUE(processEnded(first, 3000ms));
    EXPECT_TRUE(processEnded(second, 3000ms));
    // Only the last instance may still be running, and the marked window must be its own.
    EXPECT_FALSE(processEnded(third));
    EXPECT_EQ(markedWindowProcesses(), std::vector<DWORD>{third});
}

}  // namespace
}  // namespace camsub::e2e
