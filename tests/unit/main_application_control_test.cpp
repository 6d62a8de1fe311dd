/*
 * Runs the whole subprogram against a fake platform to test commands 3 and 4: both close the main
 * application, and 4 then waits for its window to go and launches it again. Arguments go in
 * through run, hooks on the fake change the desktop in the middle of a system call, and results
 * are read from the shared block, the console output, the fake clock and the call log. Hooks must
 * be set before run, because they fire within it. Tests that loop over cases reuse one fixture, so
 * they put back the state their cases depend on before each run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "appctl/window_locator.h"
#include "block/shared_block.h"
#include "driver/run.h"
#include "text/utf8.h"
#include "platform/fake/fake_platform.h"

namespace camsub {
namespace {

using platform::WindowHandle;
using platform::fake::CallLog;
using platform::fake::FakePlatform;

constexpr WindowHandle kOtherWindow{100};
constexpr WindowHandle kMainWindow{101};
constexpr std::uint32_t kMainProcess = 7;
constexpr std::intptr_t kFileNotFound = 2;

// One desktop: an unrelated window first, then the main application's.
class MainApplicationControlTest : public ::testing::Test {
protected:
    MainApplicationControlTest() {
        fake.windows.topLevel = {
            {kOtherWindow, 5, {}, false},
            {kMainWindow, kMainProcess, {{std::u16string(appctl::kMainWindowMarker), 1}}, false},
        };
        fake.processes.running[kMainProcess] = {};
        // The block pointer leads straight into these bytes, so what a run writes can be read
        // after it returns. Resizing the memory later could leave the pointer dangling.
        auto& state = fake.fileMappings.existing[u"blk"];
        state.memory.assign(CAMSUB_BLOCK_SIZE, std::byte{0});
        block = reinterpret_cast<SharedBlock*>(state.memory.data());
    }

    // The program name goes in front as the first argument, as on a real command line. It does not
    // decide the folder for the relaunch; that follows fake.processes.executablePath.
    ExitCode run(std::vector<std::u16string_view> arguments) {
        arguments.insert(arguments.begin(), u"orviZILCAMSub.exe");
        platform::Platform os = fake.platform();
        return runSubprogram(arguments, os);
    }

    std::u16string statusText() const { return std::u16string(block->statusText); }

    void mainWindowGoes() {
        auto& windows = fake.windows.topLevel;
        windows.erase(std::remove_if(windows.begin(), windows.end(),
                                     [](const platform::fake::FakeWindow& w) { return w.handle == kMainWindow; }),
                      windows.end());
    }

    // The calls that show the pacing: enumerations, pauses and the launch.
    CallLog pacing() const {
        CallLog picked;
        for (const std::string& call : fake.calls) {
            if (call == "EnumWindows" || call.starts_with("Sleep(")) picked.push_back(call);
            if (call.starts_with("ShellExecute(")) picked.push_back("ShellExecute");
        }
        return picked;
    }

    FakePlatform fake;
    SharedBlock* block = nullptr;
};

enum class World {
    NoMainApplication,
    EndsOnTermination,          // terminated, its window goes with it
    IgnoresTermination,         // terminated in vain, its window stays
    NotOpenedAndStays,          // its process cannot be opened and it ignores the quit request
    NotOpenedButQuitsLater,     // its process cannot be opened, it quits during the first pause
    WindowGoneBeforeProcessId,  // its window goes right after the quit request is posted
};

struct OutcomeCase {
    const char* name;
    std::u16string_view command;
    World world;
    bool launchFails;
    std::int32_t resultCode;
    std::u16string_view statusText;
    const char* summary;
    CallLog pacing;
};

TEST_F(MainApplicationControlTest, OutcomeTable) {
    // The cases keep c_str() pointers into these two strings, so both must outlive the table.
    const std::string ok3 = "Command 3  DeviceNo 6\n";
    const std::string ok4 = "Command 4  DeviceNo 6\n";
    // The wait loop when the window does not go: four enumerations, each followed by a pause, 4000
    // ms in all and no launch.
    const CallLog fourPassesWithPauses = {"EnumWindows", "Sleep(1000)", "EnumWindows", "Sleep(1000)",
                                          "EnumWindows", "Sleep(1000)", "EnumWindows", "Sleep(1000)"};
    auto then = [](CallLog head, const CallLog& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Command 4 reports success if either the close or the launch worked: closed but launch failed
    // gives 0 with the ended text, while nothing closed and launch failed gives -999 and leaves
    // the started text. The first enumeration belongs to the close step, which pauses only after a
    // successful close. The later ones are passes of the wait loop, and the launch follows the
    // pass that finds no window.
    const OutcomeCase cases[] = {
        // clang-format off
        {"3, no main application", u"-c3", World::NoMainApplication, false, -999, status::kStarted, "Error!\n",
         {"EnumWindows"}},
        {"3, process not opened", u"-c3", World::NotOpenedAndStays, false, -999, status::kStarted, "Error!\n",
         {"EnumWindows"}},
        {"3, window gone before its process id", u"-c3", World::WindowGoneBeforeProcessId, false, -999,
         status::kStarted, "Error!\n", {"EnumWindows"}},
        {"3, closed", u"-c3", World::EndsOnTermination, false, 0, status::kMainApplicationEnded, ok3.c_str(),
         {"EnumWindows", "Sleep(1000)"}},
        {"4, closed, window gone, launched", u"-c4", World::EndsOnTermination, false, 0,
         status::kMainApplicationStarted, ok4.c_str(), {"EnumWindows", "Sleep(1000)", "EnumWindows", "ShellExecute"}},
        {"4, none running, launched at once", u"-c4", World::NoMainApplication, false, 0,
         status::kMainApplicationStarted, ok4.c_str(), {"EnumWindows", "EnumWindows", "ShellExecute"}},
        {"4, process not opened, quits on request, launched", u"-c4", World::NotOpenedButQuitsLater, false, 0,
         status::kMainApplicationStarted, ok4.c_str(),
         {"EnumWindows", "EnumWindows", "Sleep(1000)", "EnumWindows", "ShellExecute"}},
        {"4, window gone before its process id, launched", u"-c4", World::WindowGoneBeforeProcessId, false, 0,
         status::kMainApplicationStarted, ok4.c_str(), {"EnumWindows", "EnumWindows", "ShellExecute"}},
        {"4, closed, launch failed", u"-c4", World::EndsOnTermination, true, 0, status::kMainApplicationEnded,
         ok4.c_str(), {"EnumWindows", "Sleep(1000)", "EnumWindows", "ShellExecute"}},
        {"4, closed, window still there after 4 passes", u"-c4", World::IgnoresTermination, false, 0,
         status::kMainApplicationEnded, ok4.c_str(), then({"EnumWindows", "Sleep(1000)"}, fourPassesWithPauses)},
        {"4, none running, launch failed", u"-c4", World::NoMainApplication, true, -999, status::kStarted,
         "Error!\n", {"EnumWindows", "EnumWindows", "ShellExecute"}},
        {"4, process not opened, window still there after 4 passes", u"-c4", World::NotOpenedAndStays, false, -999,
         status::kStarted, "Error!\n", then({"EnumWindows"}, fourPassesWithPauses)},
        // clang-format on
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through the whole table, so what a case changed must be undone here; a
        // hook left over from one case would alter the desktop in the next. The block is not
        // cleared, so each run has to overwrite the last result.
        fake.calls.clear();
        fake.console.output.clear();
        fake.clock.elapsedMilliseconds = 0;
        fake.clock.onSleep = nullptr;
        fake.processes.onTerminate = nullptr;
        fake.windows.onPostMessage = nullptr;
        fake.processes.running[kMainProcess] = {};
        // Keeps the unrelated window and drops the main one if it is still there, so the push
        // below does not add a second.
        fake.windows.topLevel.resize(1);
        fake.windows.topLevel.push_back(
            {kMainWindow, kMainProcess, {{std::u16string(appctl::kMainWindowMarker), 1}}, false});
        fake.shell.executeResult = c.launchFails ? kFileNotFound : 42;
        switch (c.world) {
            case World::NoMainApplication: mainWindowGoes(); break;
            case World::EndsOnTermination: fake.processes.onTerminate = [&](std::uint32_t) { mainWindowGoes(); }; break;
            case World::IgnoresTermination: break;
            case World::NotOpenedAndStays: fake.processes.running[kMainProcess].canOpen = false; break;
            case World::NotOpenedButQuitsLater:
                fake.processes.running[kMainProcess].canOpen = false;
                // A failed close makes no pause, so the first Sleep is the one after the wait
                // loop's first pass. The window goes there, and the second pass finds none and
                // launches.
                fake.clock.onSleep = [&] { mainWindowGoes(); };
                break;
            case World::WindowGoneBeforeProcessId:
                // The quit request is posted before the process id is asked for, so the lookup
                // meets a window that no longer exists and the close fails.
                fake.windows.onPostMessage = [&](WindowHandle, std::uint32_t) { mainWindowGoes(); };
                break;
        }

        // The exit code says that the block was reached, even where the command failed; the
        // outcome itself is in the block.
        EXPECT_EQ(run({u"-d6", c.command, u"-s", u"blk"}), ExitCode::BlockReached);

        EXPECT_EQ(block->resultCode, c.resultCode);
        EXPECT_EQ(block->successFlag, c.resultCode == 0 ? 1 : 0);
        EXPECT_EQ(encodeUtf8(statusText()), encodeUtf8(c.statusText));
        EXPECT_EQ(fake.console.output, "Opening shared memory: blk\n" + std::string(c.summary));
        EXPECT_EQ(pacing(), c.pacing);
        const auto pauses = std::count_if(c.pacing.begin(), c.pacing.end(),
                                          [](const std::string& call) { return call.starts_with("Sleep("); });
        // The expected time follows from the expected calls: a window that stays through the wait
        // loop after a successful close costs five pauses, 5000 ms.
        EXPECT_EQ(fake.clock.elapsedMilliseconds, 1000u * static_cast<std::uint64_t>(pauses));
    }
}

TEST_F(MainApplicationControlTest, CloseStepCallSequence) {
    fake.windows.topLevel[1].minimized = true;
    std::u16string statusAtPause;
    // Captured while the code sleeps, which shows that the ended text is in the block before the
    // pause and not just when the run returns.
    fake.clock.onSleep = [&] { statusAtPause = statusText(); };

    EXPECT_EQ(run({u"-c3", u"-s", u"blk"}), ExitCode::BlockReached);

    // The order matters: the window is restored before the quit request, the process id is read
    // after it, and the process handle is closed before the pause. Window 100 is asked for the
    // marker first and passed over because it lacks it.
    EXPECT_EQ(fake.calls,
              (CallLog{"stdout:Opening shared memory: blk\n", "OpenFileMapping(blk)", "MapViewOfFile(3196)",
                       "EnumWindows", "GetProp(100, Local\\KORVEL Utility)", "GetProp(101, Local\\KORVEL Utility)",
                       "IsIconic(101)", "ShowWindow(101, 9)", "PostMessage(101, 18, 0, 0)",
                       "GetWindowThreadProcessId(101)", "OpenProcess(1049657, no-inherit, 7)",
                       "TerminateProcess(7, 4294967295)", "WaitForSingleObject(1000)", "CloseHandle(process)",
                       "Sleep(1000)", "stdout:Command 3  DeviceNo 0\n", "UnmapViewOfFile", "CloseHandle(mapping)"}));
    EXPECT_EQ(encodeUtf8(statusAtPause), "orviZIL ixo終了");
}

// A minimised main application whose thread takes no more messages: the
// restore is given up after a second, and the close goes on as usual.
TEST_F(MainApplicationControlTest, HungMinimisedMainApplicationIsClosedAndRestarted) {
    struct Case {
        const char* name;
        std::u16string_view command;
        std::u16string_view statusText;
        std::uint64_t elapsedMilliseconds;
    };
    const Case cases[] = {
        // The restore's second, then the pause after the close.
        {"3", u"-c3", status::kMainApplicationEnded, 2000},
        {"4", u"-c4", status::kMainApplicationStarted, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clock.elapsedMilliseconds = 0;
        // Cleared per case, so the count after the loop covers just the last one, command 4.
        // Reordering the cases would break that check.
        fake.shell.launches.clear();
        fake.processes.running[kMainProcess] = {};
        fake.windows.topLevel.resize(1);
        fake.windows.topLevel.push_back(
            {kMainWindow, kMainProcess, {{std::u16string(appctl::kMainWindowMarker), 1}}, true, true});
        fake.processes.onTerminate = [&](std::uint32_t) { mainWindowGoes(); };

        EXPECT_EQ(run({c.command, u"-s", u"blk"}), ExitCode::BlockReached);

        EXPECT_EQ(block->resultCode, 0);
        EXPECT_TRUE(fake.processes.running[kMainProcess].terminated);
        EXPECT_EQ(encodeUtf8(statusText()), encodeUtf8(c.statusText));
        EXPECT_EQ(fake.clock.elapsedMilliseconds, c.elapsedMilliseconds);
    }
    EXPECT_EQ(fake.shell.launches.size(), 1u);
}

// A second instance, minimised and hung, found by the wait loop: each pass
// gives its restore a second at most and asks it to quit again.
TEST_F(MainApplicationControlTest, HungSecondInstanceDoesNotHoldTheWaitLoop) {
    constexpr WindowHandle kSecondWindow{102};
    constexpr std::uint32_t kSecondProcess = 8;
    fake.processes.running[kSecondProcess] = {};
    // Added after the main window, so the close step takes 101 first and the wait loop is what
    // meets 102.
    fake.windows.topLevel.push_back(
        {kSecondWindow, kSecondProcess, {{std::u16string(appctl::kMainWindowMarker), 1}}, true, true});
    fake.processes.onTerminate = [&](std::uint32_t) { mainWindowGoes(); };

    EXPECT_EQ(run({u"-c4", u"-s", u"blk"}), ExitCode::BlockReached);

    // Closed the first; the second stays through four passes: no launch.
    EXPECT_EQ(block->resultCode, 0);
    EXPECT_EQ(encodeUtf8(statusText()), "orviZIL ixo終了");
    EXPECT_TRUE(fake.shell.launches.empty());
    // One request per pass; the close step's own request went to 101 and is not counted.
    const auto quitRequests = std::count(fake.calls.begin(), fake.calls.end(), "PostMessage(102, 18, 0, 0)");
    EXPECT_EQ(quitRequests, 4);
    // The pause after the close, then per pass a restore's second and a pause.
    EXPECT_EQ(fake.clock.elapsedMilliseconds, 1000u + 4u * 2000u);
}

TEST_F(MainApplicationControlTest, WindowGoneBeforeItsProcessIdOpensNoProcess) {
    fake.windows.onPostMessage = [&](WindowHandle, std::uint32_t) { mainWindowGoes(); };

    run({u"-c3", u"-s", u"blk"});

    EXPECT_EQ(block->resultCode, -999);
    for (const std::string& call : fake.calls) EXPECT_FALSE(call.starts_with("OpenProcess")) << call;
}

TEST_F(MainApplicationControlTest, RelaunchByFullPathFromTheOwnFolderWithTheNewMarker) {
    fake.processes.onTerminate = [&](std::uint32_t) { mainWindowGoes(); };

    // The old marker is cut out of the arguments and a new one, numbered one higher than -r, is
    // appended: /rb2 with -r2 leaves the two spaces that stood around it and ends in /rb3.
    run({u"-c4", u"-p", u"--demo /rb2 x", u"-r2", u"-s", u"blk"});

    ASSERT_EQ(fake.shell.launches.size(), 1u);
    const auto& launch = fake.shell.launches[0];
    EXPECT_EQ(encodeUtf8(launch.verb), "open");
    EXPECT_EQ(encodeUtf8(launch.file), "C:\\orviZIL\\orviZIL.exe");
    EXPECT_EQ(encodeUtf8(launch.parameters), "--demo  x /rb3");
    EXPECT_EQ(encodeUtf8(launch.directory), "C:\\orviZIL");
    EXPECT_EQ(launch.showCommand, 1);
    const auto ownPath = std::find(fake.calls.begin(), fake.calls.end(), "GetModuleFileName(260)");
    ASSERT_NE(ownPath, fake.calls.end());
    // The folder is taken from the path read just before, with no other logged call between the
    // two.
    EXPECT_EQ(*(ownPath + 1), "PathRemoveFileSpec(C:\\orviZIL\\orviZILCAMSub.exe)");
}

TEST_F(MainApplicationControlTest, WithoutRelaunchArgumentsOnlyTheMarkerIsPassed) {
    fake.windows.topLevel.resize(1);
    run({u"-c4", u"-s", u"blk"});
    ASSERT_EQ(fake.shell.launches.size(), 1u);
    // A missing -r counts as 0, so the marker is /rb1; its leading space stays although nothing
    // stands before it.
    EXPECT_EQ(encodeUtf8(fake.shell.launches[0].parameters), " /rb1");
}

TEST_F(MainApplicationControlTest, ParametersOver259UnitsReachTheLaunchWhole) {
    fake.windows.topLevel.resize(1);
    // 1205 units go in. The arguments are cut to 1023, which also drops the old marker at their
    // end, and the new marker still arrives complete after them, 1028 units in all.
    const std::u16string arguments = std::u16string(1200, u'a') + u" /rb4";
    run({u"-c4", u"-p", arguments, u"-r4", u"-s", u"blk"});

    ASSERT_EQ(fake.shell.launches.size(), 1u);
    EXPECT_EQ(fake.shell.launches[0].parameters, std::u16string(1023, u'a') + u" /rb5");
    EXPECT_EQ(encodeUtf8(statusText()), "orviZIL ixo起動");
}

TEST_F(MainApplicationControlTest, FolderAtTheDriveRootGetsNoSecondSeparator) {
    fake.windows.topLevel.resize(1);
    // Removing the file name from a root path leaves the folder with its closing backslash, so
    // joining must not add another; for C:\orviZIL in the test further up it must.
    fake.processes.executablePath = u"D:\\orviZILCAMSub.exe";
    run({u"-c4", u"-s", u"blk"});
    ASSERT_EQ(fake.shell.launches.size(), 1u);
    EXPECT_EQ(encodeUtf8(fake.shell.launches[0].file), "D:\\orviZIL.exe");
    EXPECT_EQ(encodeUtf8(fake.shell.launches[0].directory), "D:\\");
}

TEST_F(MainApplicationControlTest, OwnPathTooLongForItsBufferLaunchesNothing) {
    fake.processes.onTerminate = [&](std::uint32_t) { mainWindowGoes(); };
    // The file name with its backslash takes 18 units: 241 + 18 = 259 leaves room for the
    // terminator in the buffer, 242 + 18 = 260 does not.
    for (const std::size_t folderUnits : {241u, 242u}) {
        // "X:\" + folder + "\orviZILCAMSub.exe": 259 units fit the 260-unit buffer, 260 do not.
        SCOPED_TRACE(folderUnits);
        fake.shell.launches.clear();
        fake.processes.executablePath = u"X:\\" + std::u16string(folderUnits - 3, u'd') + u"\\orviZILCAMSub.exe";
        fake.windows.topLevel.resize(1);
        const bool fits = fake.processes.executablePath.size() < 260;

        run({u"-c4", u"-s", u"blk"});

        EXPECT_EQ(fake.shell.launches.size(), fits ? 1u : 0u);
        EXPECT_EQ(block->resultCode, fits ? 0 : -999);
    }
}

TEST_F(MainApplicationControlTest, LaunchSucceedsOnlyAboveThirtyTwoAsASigned32BitValue) {
    struct Case {
        const char* name;
        std::intptr_t result;
        bool launched;
    };
    // The result is judged by its low 32 bits, taken as signed. The last value is far above 32 as
    // a 64-bit number, but its low half, 0xFFFFFFF0, is -16. An unsigned comparison would take -1
    // for a launch.
    const Case cases[] = {
        {"32 is an error code", 32, false},
        {"33 is a launch", 33, true},
        {"negative", -1, false},
        {"high bits set, low word negative", static_cast<std::intptr_t>(0x1FFFFFFF0ll), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no main window to close, the result code depends on the launch alone.
        fake.windows.topLevel.resize(1);
        fake.shell.executeResult = c.result;
        run({u"-c4", u"-s", u"blk"});
        EXPECT_EQ(block->resultCode, c.launched ? 0 : -999);
    }
}

}  // namespace
}  // namespace camsub
