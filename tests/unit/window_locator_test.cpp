/*
 * Checks how the main window is found by its marker property and asked to quit. The fake windows
 * write each platform call into a shared log, and the tests compare that log in full, so a
 * missing, extra or reordered call fails. The expected path is to list the windows, read the
 * marker until one is set, restore that window if it is minimised, and post the quit message.
 */
#include <gtest/gtest.h>

#include "appctl/window_locator.h"
#include "platform/fake/fake_platform.h"

namespace camsub::appctl {
namespace {

using platform::WindowHandle;
using platform::fake::CallLog;
using platform::fake::FakeWindow;

// The numbers reappear as text in the call log, where the tests look for them.
constexpr WindowHandle kOther{100};
constexpr WindowHandle kMain{101};
constexpr WindowHandle kSecondMain{102};

FakeWindow window(WindowHandle handle, bool marked, bool minimized = false) {
    FakeWindow w{handle, 7, {}, minimized};
    if (marked) w.properties[std::u16string(kMainWindowMarker)] = 1;
    return w;
}

class WindowLocatorTest : public ::testing::Test {
protected:
    // The order matters: members are built from top to bottom, and the clock needs the log, the
    // windows need both.
    CallLog calls;
    platform::fake::FakeClock clock{calls};
    platform::fake::FakeWindows windows{calls, clock};
};

TEST_F(WindowLocatorTest, NoMarkedWindowTouchesNothing) {
    windows.topLevel = {window(kOther, false)};
    // A marker whose value is null counts as absent.
    windows.topLevel.push_back(window(kMain, false));
    windows.topLevel.back().properties[std::u16string(kMainWindowMarker)] = 0;

    EXPECT_EQ(findAndQuitMainWindow(windows), platform::kNoWindow);
    EXPECT_EQ(calls,
              (CallLog{"EnumWindows", "GetProp(100, Local\\KORVEL Utility)", "GetProp(101, Local\\KORVEL Utility)"}));
}

TEST_F(WindowLocatorTest, NoWindowsAtAll) {
    EXPECT_EQ(findAndQuitMainWindow(windows), platform::kNoWindow);
    EXPECT_EQ(calls, CallLog{"EnumWindows"});
}

TEST_F(WindowLocatorTest, MinimisedWindowIsRestoredBeforeTheQuitRequest) {
    windows.topLevel = {window(kOther, false), window(kMain, true, true)};

    EXPECT_EQ(findAndQuitMainWindow(windows), kMain);
    // ShowWindow with 9 is SW_RESTORE and message 18 is WM_QUIT. The restore has to come first in
    // the log.
    EXPECT_EQ(calls,
              (CallLog{"EnumWindows", "GetProp(100, Local\\KORVEL Utility)", "GetProp(101, Local\\KORVEL Utility)",
                       "IsIconic(101)", "ShowWindow(101, 9)", "PostMessage(101, 18, 0, 0)"}));
    EXPECT_FALSE(windows.find(kMain)->minimized);
}

TEST_F(WindowLocatorTest, HungMinimisedWindowHoldsTheRestoreForASecondAtMost) {
    windows.topLevel = {window(kMain, true, true)};
    windows.topLevel.back().hung = true;

    EXPECT_EQ(findAndQuitMainWindow(windows), kMain);
    // The wait ends after 1000 ms and the quit message is posted all the same, although the window
    // is still minimised. The time is read from the fake clock.
    EXPECT_EQ(calls,
              (CallLog{"EnumWindows", "GetProp(101, Local\\KORVEL Utility)", "IsIconic(101)", "ShowWindow(101, 9)",
                       "ShowWindow(101, 9) still waiting after 1000 ms", "PostMessage(101, 18, 0, 0)"}));
    EXPECT_EQ(clock.elapsedMilliseconds, 1000u);
    EXPECT_TRUE(windows.find(kMain)->minimized);
}

TEST_F(WindowLocatorTest, WindowThatIsNotMinimisedIsNeitherShownNorActivated) {
    windows.topLevel = {window(kMain, true)};

    EXPECT_EQ(findAndQuitMainWindow(windows), kMain);
    EXPECT_EQ(calls, (CallLog{"EnumWindows", "GetProp(101, Local\\KORVEL Utility)", "IsIconic(101)",
                              "PostMessage(101, 18, 0, 0)"}));
}

TEST_F(WindowLocatorTest, OnlyTheFirstOfTwoMarkedWindowsIsTouched) {
    windows.topLevel = {window(kMain, true, true), window(kSecondMain, true, true)};

    EXPECT_EQ(findAndQuitMainWindow(windows), kMain);
    // Not even the marker of the second window may be read, so the search has to end at the first
    // match.
    for (const std::string& call : calls) EXPECT_EQ(call.find("102"), std::string::npos) << call;
    EXPECT_TRUE(windows.find(kSecondMain)->minimized);
}

TEST_F(WindowLocatorTest, EveryCallAsksAnewAndForgetsTheLastAnswer) {
    windows.topLevel = {window(kMain, true, true)};
    EXPECT_EQ(findAndQuitMainWindow(windows), kMain);

    // Still there, minimised again: restored and asked again.
    windows.find(kMain)->minimized = true;
    // Empties the log so that the comparison below sees the second call alone, which must list the
    // windows and read the marker again.
    calls.clear();
    EXPECT_EQ(findAndQuitMainWindow(windows), kMain);
    EXPECT_EQ(calls, (CallLog{"EnumWindows", "GetProp(101, Local\\KORVEL Utility)", "IsIconic(101)",
                              "ShowWindow(101, 9)", "PostMessage(101, 18, 0, 0)"}));

    // Gone: the earlier answer does not linger.
    windows.topLevel.clear();
    EXPECT_EQ(findAndQuitMainWindow(windows), platform::kNoWindow);
}

}  // namespace
}  // namespace camsub::appctl
