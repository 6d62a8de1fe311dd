// camsub-doctor.exe in the fixture installations the build lays out in
// bin/doctor-fixtures/: what it reports, as a table and as JSON, and its
// exit code.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "main_application_support.h"
#include "orvizil/camsub_main_application.h"

namespace camsub::e2e {
namespace {

// Starts the doctor as a child process in a prepared folder, captures its streams and exit code,
// and looks for expected fragments in them. A run goes from fixture through doctor and doctorIn to
// runProgram; unwrapped then joins the table's continuation lines, and expectParts compares. The
// runs here end with 0 when nothing stops a command, 1 when something does and 2 for wrong
// arguments. Two things are shared beyond a test's own folder: marked windows on the desktop,
// guarded by DesktopLock, and this process's PATH, which one test changes and puts back.
constexpr std::wstring_view kDoctor = L"camsub-doctor.exe";

std::filesystem::path fixture(std::wstring_view name) { return binFolder() / L"doctor-fixtures" / name; }

// The table with each value that runs on over several lines (to fit 80
// columns) joined again, so that a test can look for a whole text.
std::string unwrapped(const std::string& table) {
    // Values start in column 20, after a padded label, so a line that opens with 20 blanks
    // continues the one before. Lines such as "  imports" have fewer blanks in front and stay
    // separate.
    const std::string runOn = "\r\n" + std::string(20, ' ');
    std::string joined;
    std::size_t start = 0;
    // Each turn copies the text before a break, puts one blank in its place and goes on behind the
    // indentation, so "a", line end, 20 blanks, "b" becomes "a b".
    for (std::size_t at = table.find(runOn); at != std::string::npos; at = table.find(runOn, start)) {
        joined.append(table, start, at - start);
        joined += ' ';
        start = at + runOn.size();
    }
    // The rest after the last break; with no break at all, start is still 0 and this copies the
    // whole table.
    joined.append(table, start);
    return joined;
}

// The doctor in `folder`, run in `workingDirectory` (default: that folder), its table unwrapped.
RunResult doctorIn(const std::filesystem::path& folder, const std::vector<std::wstring>& arguments = {},
                   const std::filesystem::path& workingDirectory = {}) {
    RunResult result = runProgram(folder / kDoctor, arguments, workingDirectory.empty() ? folder : workingDirectory);
    // JSON runs pass through here too. Their object stands on one line, so there is no indented
    // continuation to join.
    result.output = unwrapped(result.output);
    return result;
}

// The doctor of fixture `name`.
RunResult doctor(std::wstring_view name, const std::vector<std::wstring>& arguments = {},
                 const std::filesystem::path& workingDirectory = {}) {
    return doctorIn(fixture(name), arguments, workingDirectory);
}

// A path as the doctor prints it in its table.
std::string shown(const std::filesystem::path& path) { return utf8(std::wstring_view(path.wstring())); }

// The project's version as the doctor prints its own, and as it reads the
// subprogram's file version (four parts).
const std::string kVersion = utf8(std::wstring_view(CAMSUB_EXPECTED_VERSION));
const std::string kFileVersion = kVersion + ".0";

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The build's architecture and the other one, as the doctor names them.
const std::string own(kOwnArchitecture);
const std::string other(kOtherArchitecture);

// A path as it appears inside a JSON string.
std::string json(const std::filesystem::path& path) {
    std::string escaped;
    for (char c : shown(path)) {
        // Doubling the backslash is enough for a Windows path, since file names there cannot hold
        // a quote or a control character: C:\a becomes C:\\a. Text from another source would need
        // the other JSON escapes too.
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Checks that the parts occur, not in which order. A part that begins with a line end is tied to
// the start of a line, and one that also ends with it fixes the whole line. The expectations do
// not abort, so one run lists everything that is missing.
void expectParts(const std::string& output, const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        EXPECT_TRUE(contains(output, part)) << "missing: " << part << "\nin:\n" << output;
}

// The commands' lines of the table, "can work" or "CANNOT WORK" each.
std::string commandLines(bool one, bool two, bool three, bool four, bool five) {
    const auto line = [](const char* command, bool works) {
        std::string text = command;
        // Pads to the column of the verdict: "command 5 device list" has 21 characters and gets 19
        // blanks. The longest label here has 38; one longer than 40 would make the subtraction
        // wrap round and the append throw.
        text.append(40 - text.size(), ' ');
        return text + (works ? "can work\n" : "CANNOT WORK\n");
    };
    // The five lines form one text, so finding it also proves that they stand directly below one
    // another in this order.
    return crlf(line("command 1 connection information", one) + line("command 2 readiness call", two) +
                line("command 3 close the main application", three) +
                line("command 4 restart the main application", four) + line("command 5 device list", five));
}

TEST(DoctorE2eTest, AGoodInstallationCanRunEveryCommand) {
    // No other test's main application windows may add their warning meanwhile.
    const DesktopLock desktop;
    const std::filesystem::path folder = fixture(L"good");
    const RunResult table = doctor(L"good");
    EXPECT_EQ(table.end, ChildEnd::Exited);
    EXPECT_EQ(table.exitCode, 0u) << table.output;
    EXPECT_TRUE(table.errorOutput.empty());
    expectParts(
        table.output,
        {crlf("camsub-doctor       " + kVersion + "\nfolder              " + shown(folder) + "\n\n"),
         crlf("\norviZILCAMSub.exe   present, " + std::string(kOwnArchitecture) + ", version " + kFileVersion + "\n"),
         crlf("\nORVIZIL_CAM.dll     present, " + std::string(kOwnArchitecture) + ", " +
              shown(folder / L"ORVIZIL_CAM.dll") + " (folder)\n"),
         crlf("\n  imports           KERNEL32.dll: system folder\n"),
         crlf("\n  imports           msvcrt.dll: system folder\n"),
         crlf("\n  exports           ORVI_GetDeviceList: present\n"),
         crlf("\norviZIL.exe         present beside the subprogram\n"), commandLines(true, true, true, true, true)});
    EXPECT_FALSE(contains(table.output, "stop "));
    EXPECT_FALSE(contains(table.output, "warning "));
    // As printed, each line fits 80 columns but for a path too long for its column.
    const RunResult printed = runProgram(folder / kDoctor, {}, folder);
    for (std::size_t start = 0, end; start < printed.output.size(); start = end + 2) {
        end = printed.output.find("\r\n", start);
        const std::string line = printed.output.substr(start, end - start);
        if (line.size() > 80) {
            EXPECT_EQ(line.find(' ', 20), std::string::npos) << line;
        }
    }

    const RunResult object = doctor(L"good", {L"--json", L"--load"});
    EXPECT_EQ(object.exitCode, 0u) << object.output;
    ASSERT_FALSE(object.output.empty());
    EXPECT_EQ(object.output.front(), '{');
    EXPECT_EQ(object.output.find('\n'), object.output.size() - 1) << "one JSON object on one line";
    expectParts(object.output, {"{\"doctorVersion\":\"" + kVersion + "\",\"folder\":\"" + json(folder) + "\",",
                                "\"subprogram\":{\"path\":\"" + json(folder / L"orviZILCAMSub.exe") +
                                    "\",\"present\":true,\"validImage\":true,\"defect\":null,\"architecture\":\"" +
                                    std::string(kOwnArchitecture) + "\",\"version\":\"" + kFileVersion + "\"}",
                                "\"foundIn\":\"folder\",\"matchesSubprogram\":true,",
                                "{\"name\":\"KERNEL32.dll\",\"found\":true,\"where\":\"system folder\"}",
                                "{\"name\":\"ORVI_IsUSB30\",\"present\":true,\"command\":1,",
                                "{\"name\":\"ORVI_GetDeviceList\",\"present\":true,\"command\":5,",
                                "\"load\":{\"result\":\"loaded\",\"errorCode\":null,\"errorMessage\":null}",
                                "\"unusedCopies\":[]", "\"exitCode\":0}\r\n"});
    EXPECT_FALSE(contains(object.output, "\"canWork\":false"));
}

TEST(DoctorE2eTest, ALibraryOfTheOtherArchitectureNamesTheBuildToUse) {
    const RunResult table = doctor(L"other-bitness-library");
    EXPECT_EQ(table.exitCode, 1u) << table.output;
    expectParts(table.output,
                {crlf("\nORVIZIL_CAM.dll     present, " + other + ", "),
                 crlf("\nstop                ORVIZIL_CAM.dll is " + other + " (" + std::string(kOtherBits) +
                      ") but orviZILCAMSub.exe is " + own + " (" + std::string(kOwnBits) + "): install the " + own +
                      " build of ORVIZIL_CAM.dll, or use the " + other +
                      " build of orviZILCAMSub.exe (stops commands 1, 2, 5)\n"),
                 commandLines(false, false, true, true, false)});

    // The doctor cannot load it either, and says why instead of trying.
    const RunResult object = doctor(L"other-bitness-library", {L"--load", L"--json"});
    EXPECT_EQ(object.exitCode, 1u);
    expectParts(object.output,
                {"\"architecture\":\"" + other + "\",\"foundIn\":\"folder\",\"matchesSubprogram\":false,",
                 "\"load\":{\"result\":\"skipped\",",
                 "{\"id\":\"architecture-mismatch\",\"severity\":"
                 "\"stop\",\"stopsCommands\":[1,2,5],",
                 "{\"id\":\"load-skipped\",\"severity\":\"note\",", "\"exitCode\":1}"});
}

TEST(DoctorE2eTest, ALibraryImportingAnAbsentDllNamesIt) {
    const RunResult table = doctor(L"missing-import");
    EXPECT_EQ(table.exitCode, 1u) << table.output;
    expectParts(
        table.output,
        {crlf("\n  imports           camsub_fixture_absent.dll: missing\n"),
         "ORVIZIL_CAM.dll needs camsub_fixture_absent.dll, which is neither in " + shown(fixture(L"missing-import")) +
             " nor in the system folder: copy it beside orviZILCAMSub.exe (stops commands 1, 2, 5)",
         commandLines(false, false, true, true, false)});

    // Loaded for real, the system refuses it: the module was not found.
    const RunResult loaded = doctor(L"missing-import", {L"--json", L"--load"});
    EXPECT_EQ(loaded.exitCode, 1u);
    // The finding from reading the files and the one from the real load are separate: the first
    // names the absent DLL, while error 126 from the system does not say which module was missing.
    expectParts(loaded.output, {"{\"name\":\"camsub_fixture_absent.dll\",\"found\":false,\"where\":\"missing\"}",
                                "\"load\":{\"result\":\"failed\",\"errorCode\":126,\"errorMessage\":\"",
                                "{\"id\":\"load-failed\",\"severity\":\"stop\",\"stopsCommands\":[1,2,5],"
                                "\"text\":\"ORVIZIL_CAM.dll could not be loaded: error 126"});
}

TEST(DoctorE2eTest, ApiSetNamesAreResolvedByTheSystem) {
    // Sleep through MinGW's import library of API sets: the system maps the name.
    const RunResult known = doctor(L"api-set", {L"--load"});
    EXPECT_EQ(known.exitCode, 0u) << known.output;
    // The import is shown as an API set and not looked for as a file, and the real load confirms
    // that the name resolves.
    expectParts(known.output, {crlf("\n  imports           api-ms-win-core-synch-l1-2-1.dll: API set\n"),
                               crlf("\n  load              loaded\n")});

    const RunResult unknown = doctor(L"unknown-api-set", {L"--json"});
    EXPECT_EQ(unknown.exitCode, 1u) << unknown.output;
    // An API set is a name that the system maps to one of its own DLLs, so copying a file would
    // not help. The text therefore says that this system does not provide it, and gives no advice
    // to copy.
    expectParts(
        unknown.output,
        {"{\"name\":\"api-ms-win-camsub-fixture-l1-1-0.dll\",\"found\":false,\"where\":\"unknown API set\"}",
         "{\"id\":\"api-set-unknown\",\"severity\":\"stop\",\"stopsCommands\":[1,2,5],\"text\":\"ORVIZIL_CAM.dll "
         "needs the API set api-ms-win-camsub-fixture-l1-1-0.dll, which this system does not provide\","
         "\"occurrences\":1}"});
}

TEST(DoctorE2eTest, EachMissingExportIsAWarningThatStopsNothing) {
    struct Case {
        std::wstring_view folder;
        std::string name;
        std::string says;
    };
    // One fixture for each export taken away, with the start of the consequence the warning has to
    // name. That a command finds less to report does not make it unable to run, so exit code 0 and
    // five working commands are expected for every entry.
    const std::vector<Case> cases{
        {L"without-ORVI_IsUSB30", "ORVI_IsUSB30", "command 1 leaves IsUSB30 unwritten and still succeeds"},
        {L"without-ORVI_GetPType", "ORVI_GetPType", "command 1 leaves PType unwritten and still succeeds"},
        {L"without-ORVI_IsCameraReady", "ORVI_IsCameraReady", "command 2 makes no readiness call and still succeeds"},
        {L"without-ORVI_GetDeviceNum", "ORVI_GetDeviceNum", "command 5 does not wait for the count"},
        {L"without-ORVI_GetDeviceList", "ORVI_GetDeviceList", "command 5 has no list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult table = doctor(c.folder);
        EXPECT_EQ(table.exitCode, 0u) << table.output;
        // This part is open at its end because the warning's sentence may go on after the quoted
        // words; the export's line above it is closed by a line end and must match whole.
        expectParts(table.output, {crlf("\n  exports           " + c.name + ": missing\n"),
                                   "\r\nwarning             ORVIZIL_CAM.dll has no export " + c.name + ": " + c.says,
                                   commandLines(true, true, true, true, true)});

        const RunResult object = doctor(c.folder, {L"--json"});
        EXPECT_EQ(object.exitCode, 0u);
        expectParts(object.output, {"{\"name\":\"" + c.name + "\",\"present\":false,",
                                    "{\"id\":\"export-missing\",\"severity\":\"warning\",\"stopsCommands\":[],"});
        // The first and the last match are the same place, so there is one at most; the part
        // checked just before shows that there is one. Including "command" in the pattern keeps it
        // to the entries of exports, since other objects also have a "present" field.
        EXPECT_EQ(object.output.find("\"present\":false,\"command\""),
                  object.output.rfind("\"present\":false,\"command\""))
            << "exactly one export missing";
    }
}

TEST(DoctorE2eTest, AFileThatIsNotAPeImageIsNamedAsSuch) {
    const RunResult table = doctor(L"not-a-library");
    EXPECT_EQ(table.exitCode, 1u) << table.output;
    // The defect must appear twice: in the line that describes the file and in the stop that names
    // its full path.
    expectParts(table.output,
                {crlf("\nORVIZIL_CAM.dll     present, not a PE image: it does not start with the MZ signature of an "
                      "executable, "),
                 shown(fixture(L"not-a-library") / L"ORVIZIL_CAM.dll") +
                     " is not a Windows DLL: it does not start with the MZ signature of an executable (stops commands "
                     "1, 2, 5)",
                 commandLines(false, false, true, true, false)});
    // Handed to the system all the same, it is refused as no valid image.
    const RunResult object = doctor(L"not-a-library", {L"--json", L"--load"});
    // The imports are null, not an empty list: without a readable image they are unknown, which is
    // different from having none. Unlike the library of the wrong bitness, this file is really
    // handed to the loader, whose error 193 means that it is no valid executable image.
    expectParts(object.output, {"\"validImage\":false,\"defect\":\"it does not start with the MZ signature",
                                "\"imports\":null,", "\"load\":{\"result\":\"failed\",\"errorCode\":193,",
                                "{\"id\":\"load-failed\",\"severity\":\"stop\","});
}

TEST(DoctorE2eTest, WithoutTheMainApplicationBesideItCommand4CannotWork) {
    const RunResult table = doctor(L"no-main-application");
    // One blocked command is enough for exit code 1, although the other four can work.
    EXPECT_EQ(table.exitCode, 1u) << table.output;
    expectParts(table.output,
                {crlf("\norviZIL.exe         missing beside the subprogram\n"),
                 "orviZIL.exe is not beside orviZILCAMSub.exe in " + shown(fixture(L"no-main-application")) +
                     ": command 4 starts it only from there (stops command 4)",
                 commandLines(true, true, true, false, true)});
}

// The value of an environment variable of this process, which the doctor inherits.
std::wstring environmentVariable(const wchar_t* name) {
    // Large enough for the longest value Windows allows, 32767 characters with the terminator, so
    // one call is enough.
    std::vector<wchar_t> buffer(32768);
    const DWORD length = ::GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    // On success the call returns the length without the terminator. A result that is not below
    // the buffer's size would be a required size and not a length, and gives an empty string, as
    // an absent variable does.
    return std::wstring(buffer.data(), length < buffer.size() ? length : 0);
}

TEST(DoctorE2eTest, CopiesInTheWorkingDirectoryOrOnPathAreNamedAsNeverUsed) {
    const std::filesystem::path working = fixture(L"library-in-working-directory") / L"working-directory";
    // Must outlive the runs below: its folder is put on PATH and has to hold the copy while they
    // look for it.
    TestFolder onPath;
    onPath.copyFromBin(L"doctor-fixtures\\good\\ORVIZIL_CAM.dll", L"ORVIZIL_CAM.dll");
    // A child takes over the environment as it is when it starts, so all three runs have to lie
    // between the two changes of PATH. The expectations come after PATH is restored, so no failure
    // can leave it altered for later tests.
    const std::wstring path = environmentVariable(L"PATH");
    ::SetEnvironmentVariableW(L"PATH", (onPath.path().wstring() + L";" + path).c_str());
    const RunResult table = doctor(L"library-in-working-directory", {}, working);
    // Loaded for real with the subprogram's rule, the copy in the working directory is not found.
    const RunResult loaded = doctor(L"library-in-working-directory", {L"--json", L"--load"}, working);
    // Run in its own folder, where the copy is the one used: only the one on PATH is unused.
    const RunResult good = doctor(L"good", {L"--json"}, fixture(L"good"));
    ::SetEnvironmentVariableW(L"PATH", path.c_str());

    EXPECT_EQ(table.exitCode, 1u) << table.output;
    const std::string never =
        " is never used: orviZILCAMSub.exe looks only in its own folder and the system folder, never in the current "
        "directory or on PATH";
    // The fixture's own folder lacks both the library and the main application, and the copies
    // elsewhere do not count. So commands 1, 2 and 5 stop for the one, command 4 for the other,
    // and command 3 alone remains.
    expectParts(table.output, {"ORVIZIL_CAM.dll is neither in " + shown(fixture(L"library-in-working-directory")) +
                                   " nor in the system folder",
                               "\r\nwarning             " + shown(working / L"ORVIZIL_CAM.dll") + never,
                               "\r\nwarning             " + shown(working / L"orviZIL.exe") + never,
                               "\r\nwarning             " + shown(onPath.path() / L"ORVIZIL_CAM.dll") + never,
                               commandLines(false, false, true, false, false)});

    // The bracket directly behind the path closes the list, which proves that the copy on PATH is
    // its single entry and that the library in the doctor's own folder is not listed.
    expectParts(good.output, {"\"unusedCopies\":[\"" + json(onPath.path() / L"ORVIZIL_CAM.dll") + "\"]"});
    EXPECT_EQ(loaded.exitCode, 1u);
    // The real load agrees with the report: with the copy in the current directory, the system
    // still answers 126, module not found.
    expectParts(loaded.output, {"\"present\":false,", "\"load\":{\"result\":\"failed\",\"errorCode\":126,"});
}

// A top-level window of this process carrying the main application's marker.
class MarkedWindow {
public:
    MarkedWindow() {
        // STATIC is a class the system provides, so none has to be registered. The window is
        // created without being shown; a test that needs it minimised does that itself.
        window_ = ::CreateWindowExW(0, L"STATIC", L"marked", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                    nullptr, nullptr);
        // The property's value has to be non-zero, because looking up a property gives null when
        // it is absent. If creating the window failed, no marker is set and get returns null,
        // which the test checks before going on.
        if (window_ != nullptr) ::SetPropW(window_, CAMSUB_MAIN_WINDOW_MARKER(L), reinterpret_cast<HANDLE>(1));
    }
    ~MarkedWindow() {
        // A window's properties have to be removed before it is destroyed. Windows lets only the
        // thread that created a window destroy it, so the object must end on the thread that made
        // it.
        if (window_ != nullptr) {
            ::RemovePropW(window_, CAMSUB_MAIN_WINDOW_MARKER(L));
            ::DestroyWindow(window_);
        }
    }
    // A copy would hold the same handle and destroy the window a second time.
    MarkedWindow(const MarkedWindow&) = delete;
    MarkedWindow& operator=(const MarkedWindow&) = delete;
    HWND get() const { return window_; }

private:
    HWND window_ = nullptr;
};

TEST(DoctorE2eTest, ARunningMainApplicationIsReportedAndLeftAlone) {
    // The only marked windows on the desktop are this test's.
    const DesktopLock desktop;
    // Has to run before the marked window exists: the empty list here shows that the entry found
    // later comes from that window.
    const RunResult none = doctor(L"good", {L"--json"});
    expectParts(none.output,
                {"\"runningWindows\":[]", "{\"id\":\"main-application-not-running\",\"severity\":\"note\""});
    // That the main application is not running is just a note and leaves the exit code at 0.
    EXPECT_EQ(none.exitCode, 0u);

    // Declared after the lock, so it is destroyed first: the marker is gone from the desktop
    // before another test can take the lock.
    MarkedWindow window;
    ASSERT_NE(window.get(), nullptr);
    ::ShowWindow(window.get(), SW_SHOWMINNOACTIVE);
    // Makes sure of the starting state; otherwise a wrong "minimised" in the report could not be
    // told from a window that was never minimised.
    ASSERT_TRUE(::IsIconic(window.get()));

    const RunResult running = doctor(L"good", {L"--json"});
    EXPECT_EQ(running.exitCode, 0u);
    // The window belongs to this test process, so the report must carry this process's own id.
    // With the list's entry present, the note about no running application has to disappear.
    expectParts(running.output, {"{\"processId\":" + std::to_string(::GetCurrentProcessId()) + ",\"minimised\":true}"});
    EXPECT_FALSE(contains(running.output, "main-application-not-running"));

    const RunResult table = doctor(L"good");
    expectParts(table.output, {"process " + std::to_string(::GetCurrentProcessId()) + " (minimised)"});

    // Read only: the window is still there, still minimised, and got no quit request.
    EXPECT_TRUE(::IsWindow(window.get()));
    EXPECT_TRUE(::IsIconic(window.get()));
    MSG message;
    // This thread has no message loop, so a quit request posted to it would still be waiting in
    // its queue. The filter lets nothing but WM_QUIT through, and other messages cannot disturb
    // the check.
    EXPECT_FALSE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST(DoctorE2eTest, ArgumentsVersionAndAnotherFolder) {
    const RunResult version = doctor(L"good", {L"--version"});
    EXPECT_EQ(version.exitCode, 0u);
    EXPECT_EQ(version.output, crlf("camsub-doctor " + kVersion + "\n"));
    const RunResult help = doctor(L"good", {L"--help"});
    EXPECT_EQ(help.exitCode, 0u);
    expectParts(help.output, {"usage: camsub-doctor [FOLDER]", "--load", "Exit code: 0 every command can work"});

    for (const std::vector<std::wstring>& wrong :
         {std::vector<std::wstring>{L"--frobnicate"}, {L"a", L"b"}, {L"no-such-folder-here"}}) {
        const RunResult run = doctor(L"good", wrong);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_TRUE(run.output.empty());
        EXPECT_TRUE(contains(run.errorOutput, "usage: camsub-doctor [FOLDER] [--json] [--load] [--version]"))
            << run.errorOutput;
    }

    // Another folder is examined as given; loading is exact only from the doctor's own.
    const std::filesystem::path other = fixture(L"without-ORVI_GetPType");
    const RunResult elsewhere = doctor(L"good", {other.wstring(), L"--json", L"--load"});
    EXPECT_EQ(elsewhere.exitCode, 0u);
    expectParts(elsewhere.output,
                {"\"folder\":\"" + json(other) + "\"", "{\"name\":\"ORVI_GetPType\",\"present\":false,",
                 "\"load\":{\"result\":\"skipped\",",
                 "--load loads the library exactly as orviZILCAMSub.exe does only from the doctor's "
                 "own folder"});
}

// Stops found deeper in the library's closure: each names the module, what it
// lacks and the remedy, and stops the camera commands.
TEST(DoctorE2eTest, FaultsDeeperInTheClosureAreNamedWithTheirRemedy) {
    struct Case {
        std::wstring_view folder;
        std::vector<std::string> parts;
        // Windows refuses a library whose import is missing (error 127); Wine
        // binds it to a stub that fails only when called.
        bool loadFailsUnderWine = true;
    };
    const auto in = [](std::wstring_view folder, std::wstring_view file) { return shown(fixture(folder) / file); };
    const std::vector<Case> cases{
        {L"missing-two-levels-down",
         {crlf("\n  imports           camsub_fixture_helper.dll: folder\n"),
          crlf("\n  imports             camsub_fixture_absent.dll: missing\n"),
          "stop                ORVIZIL_CAM.dll needs camsub_fixture_helper.dll, which needs camsub_fixture_absent.dll, "
          "which is neither in " +
              shown(fixture(L"missing-two-levels-down")) +
              " nor in the system folder: copy it beside orviZILCAMSub.exe (stops commands 1, 2, 5)"}},
        {L"helper-of-other-bitness",
         {crlf("\n  imports           camsub_fixture_helper.dll: folder, " + other + "\n"),
          "stop                " + in(L"helper-of-other-bitness", L"camsub_fixture_helper.dll") + " is " + other +
              " (" + std::string(kOtherBits) + ") but orviZILCAMSub.exe is " + own + " (" + std::string(kOwnBits) +
              "); it is the camsub_fixture_helper.dll the loader finds first (ORVIZIL_CAM.dll needs "
              "camsub_fixture_helper.dll): the vendor's " +
              own +
              " package holds the right camsub_fixture_helper.dll; copy that one beside orviZILCAMSub.exe (stops "
              "commands 1, 2, 5)"}},
        {L"missing-function",
         {"stop                ORVIZIL_CAM.dll imports camsub_fixture_helper.dll!camsub_fixture_helper_extra which " +
          in(L"missing-function", L"camsub_fixture_helper.dll") +
          " does not export: the camsub_fixture_helper.dll found is another version than the one the library was "
          "built with; copy the camsub_fixture_helper.dll that came with the library beside orviZILCAMSub.exe (stops "
          "commands 1, 2, 5)"},
         false},
        {L"missing-runtime",
         {"ORVIZIL_CAM.dll needs msvcp140_codecvt_ids.dll, which is neither in " + shown(fixture(L"missing-runtime")) +
          " nor in the system folder: it is part of Microsoft's C/C++ run-time: install the Microsoft Visual C++ "
          "Redistributable 2015-2022 for " +
          own + " (stops commands 1, 2, 5)"}},
        {L"debug-runtime",
         {"vcruntime140d.dll is a debug run-time of Microsoft's C/C++ compiler, which no redistributable contains: "
          "the library is a debug build; ask its vendor for the release build (stops commands 1, 2, 5)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.folder));
        const RunResult table = doctor(c.folder);
        EXPECT_EQ(table.exitCode, 1u) << table.output;
        std::vector<std::string> parts = c.parts;
        parts.push_back(commandLines(false, false, true, true, false));
        expectParts(table.output, parts);

        // The system agrees: the library cannot be loaded.
        const RunResult loaded = doctor(c.folder, {L"--json", L"--load"});
        EXPECT_EQ(loaded.exitCode, 1u);
        EXPECT_EQ(loaded.output.find('\n'), loaded.output.size() - 1) << "one JSON document";
        expectParts(loaded.output, {"\"exitCode\":1}"});
        if (c.loadFailsUnderWine) expectParts(loaded.output, {"\"load\":{\"result\":\"failed\","});
    }
}

TEST(DoctorE2eTest, AMissingDelayLoadedDllIsAWarningAndTheLibraryLoads) {
    const RunResult table = doctor(L"missing-delay-load", {L"--load"});
    // A delay-loaded DLL is looked for at the first call into it and not while the library loads.
    // The same absent file that is a stop as a normal import is therefore a warning here, and
    // every command can work.
    EXPECT_EQ(table.exitCode, 0u) << table.output;
    expectParts(table.output,
                {crlf("\n  imports           camsub_fixture_absent.dll: missing, delay-loaded\n"),
                 "warning             ORVIZIL_CAM.dll needs camsub_fixture_absent.dll, which is neither in " +
                     shown(fixture(L"missing-delay-load")) +
                     " nor in the system folder: copy it beside orviZILCAMSub.exe; the library loads, but fails when "
                     "it first uses camsub_fixture_absent.dll\r\n",
                 crlf("\n  load              loaded\n"), commandLines(true, true, true, true, true)});

    const RunResult object = doctor(L"missing-delay-load", {L"--json"});
    EXPECT_EQ(object.exitCode, 0u);
    // The fields that describe a file are null, not false, because there is no file to judge;
    // "found" alone is false. "importedBy" names the module that asks for the DLL.
    expectParts(object.output, {"{\"name\":\"camsub_fixture_absent.dll\",\"path\":null,\"where\":\"missing\","
                                "\"found\":false,\"validImage\":null,\"architecture\":null,\"matchesSubprogram\":null,"
                                "\"delayLoaded\":true,\"importedBy\":[\"ORVIZIL_CAM.dll\"]}",
                                "{\"id\":\"delay-import-missing\",\"severity\":\"warning\",\"stopsCommands\":[],"});
}

// What only a delay-loaded DLL needs is delay-loaded too: a function of a
// newer system that it imports fails when the library first uses that DLL,
// and no copy beside the program replaces the system's own.
TEST(DoctorE2eTest, AFunctionMissingBeneathADelayLoadedDllIsAWarningAndTheLibraryLoads) {
    const RunResult table = doctor(L"delay-loaded-needs-newer-system", {L"--load"});
    EXPECT_EQ(table.exitCode, 0u) << table.output;
    // The DLL itself is found in the folder; what is missing is one function that it wants from
    // KERNEL32.dll. The expected text holds C:\windows\system32, so the test counts on a system
    // installed there.
    expectParts(table.output,
                {crlf("\n  imports           camsub_fixture_absent.dll: folder, delay-loaded\n"),
                 "warning             camsub_fixture_absent.dll imports KERNEL32.dll!CamsubFixtureNewer which "
                 "C:\\windows\\system32\\KERNEL32.dll does not export: the loader takes KERNEL32.dll from the system "
                 "folder, where it comes with Windows: the library needs a newer version of Windows than this one (or, "
                 "when another product put KERNEL32.dll there, a newer version of that product); the library loads, "
                 "but fails when it first uses camsub_fixture_absent.dll\r\n",
                 crlf("\n  load              loaded\n"), commandLines(true, true, true, true, true)});
}

// The library's embedded manifest names the 2008 C run-time, which Wine's
// side-by-side store holds (its system folder has a copy too, which the
// loader does not take), and the 2008 MFC, which neither holds.
TEST(DoctorE2eTest, TheAssembliesTheLibrarysManifestNamesComeFromTheSideBySideStore) {
    const RunResult table = doctor(L"side-by-side");
    EXPECT_EQ(table.exitCode, 0u) << table.output;
    expectParts(table.output,
                {crlf("\n  imports           msvcr90.dll: side-by-side store\n"),
                 crlf("\n  imports           mfc90u.dll: unverified side-by-side\n"),
                 "warning             ORVIZIL_CAM.dll needs mfc90u.dll, which the manifest of ORVIZIL_CAM.dll takes "
                 "from the side-by-side assembly Microsoft.VC90.MFC 9.0.21022.8 (" +
                     std::string(kOwnAssemblyArchitecture) +
                     "); the side-by-side store holds no "
                     "such file of that assembly, which is unverified (--load tries); if it is missing: it is part of "
                     "Microsoft's C/C++ run-time: install the Microsoft Visual C++ Redistributable 2008 for " +
                     own + "\r\n",
                 commandLines(true, true, true, true, true)});

    const RunResult object = doctor(L"side-by-side", {L"--json"});
    EXPECT_EQ(object.exitCode, 0u);
    expectParts(object.output,
                {"{\"name\":\"msvcr90.dll\",\"path\":\"C:\\\\windows\\\\WinSxS\\\\" +
                     std::string(kOwnAssemblyArchitecture) + "_microsoft.vc90.crt_1fc8b3b9a1e18e3b_",
                 "\\\\msvcr90.dll\",\"where\":\"side-by-side store\",\"found\":true,",
                 "{\"name\":\"mfc90u.dll\",\"path\":null,\"where\":\"unverified side-by-side\",\"found\":false,",
                 "{\"id\":\"side-by-side-unverified\",\"severity\":\"warning\","});
}

TEST(DoctorE2eTest, AFolderWhosePathHoldsASemicolonIsNamedAsTheCause) {
    TestFolder parent;
    const std::filesystem::path folder = parent.path() / L"orvi;ZIL";
    std::filesystem::create_directory(folder);
    // All four files come from the good fixture, which passes with 0, so the semicolon in the
    // folder's name is the one difference that can cause the stop.
    for (const wchar_t* file : {L"orviZILCAMSub.exe", L"camsub-doctor.exe", L"ORVIZIL_CAM.dll", L"orviZIL.exe"}) {
        std::filesystem::copy_file(fixture(L"good") / file, folder / file);
    }
    // Called through doctorIn because this folder is not among the fixtures. The doctor must run
    // from here, as --load tests the folder of the running program.
    const RunResult table = doctorIn(folder, {L"--load"});
    // Possible only after the run, since Windows does not delete a program file while it is
    // running. The table is already captured, so the expectations no longer need the folder.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(table.exitCode, 1u) << table.output;
    const std::string stop = "\r\nstop                the path of " + shown(folder) +
                             " contains ';', which the system's DLL search takes for the end of a folder: no DLL is "
                             "loaded from this folder, ORVIZIL_CAM.dll included: install into a folder whose path has "
                             "no ';' (stops commands 1, 2, 5)\r\n";
    // Command 4 still works: it starts the main application from its folder and does not depend on
    // loading the camera library.
    expectParts(table.output, {stop, commandLines(false, false, true, true, false)});
    // Before anything else found there: the failed load is its consequence.
    EXPECT_LT(table.output.find(stop), table.output.find("could not be loaded")) << table.output;
}

// The damaged-image table: the DLL the library imports, cut short at each kind
// of place. The loader maps every section's bytes from the file and refuses a
// file cut anywhere in them, in the code or in the debug information alike;
// the COFF symbol table behind the sections is loaded by nothing, and a cut
// there changes nothing. The doctor says as much, for a DLL of the closure as
// for the library.
TEST(DoctorE2eTest, ADependencyCutShortIsAStopWhereverTheLoaderRefusesIt) {
    const std::filesystem::path installed = fixture(L"helper-with-debug");
    const std::wstring helper = L"camsub_fixture_helper.dll";
    std::ifstream file(installed / helper, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), sizeof(IMAGE_DOS_HEADER));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    // The DLL is of the build's own architecture: its headers are this build's IMAGE_NT_HEADERS.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(bytes.data() + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* const first = IMAGE_FIRST_SECTION(nt);
    const IMAGE_SECTION_HEADER* const last = first + nt->FileHeader.NumberOfSections;
    const auto named = [&](auto isIt) { return std::find_if(first, last, isIt); };
    const IMAGE_SECTION_HEADER* const code = named([](const IMAGE_SECTION_HEADER& s) {
        return std::string_view(reinterpret_cast<const char*>(s.Name)) == ".text";
    });
    // Section names of more than eight letters, as .debug_info, stand in the
    // string table as "/<offset>".
    const IMAGE_SECTION_HEADER* const debug = named([](const IMAGE_SECTION_HEADER& s) { return s.Name[0] == '/'; });
    ASSERT_NE(code, last);
    ASSERT_NE(debug, last) << "the helper carries debug information";
    std::size_t sectionsEnd = 0;
    for (const IMAGE_SECTION_HEADER* s = first; s != last; ++s) {
        sectionsEnd = std::max<std::size_t>(sectionsEnd, s->PointerToRawData + s->SizeOfRawData);
    }
    const std::size_t symbols = nt->FileHeader.PointerToSymbolTable;
    ASSERT_GE(symbols, sectionsEnd) << "the COFF symbol table lies behind the sections";
    ASSERT_GT(nt->FileHeader.NumberOfSymbols, 2u);

    const std::string refused = "; the loader refuses it (ORVIZIL_CAM.dll needs camsub_fixture_helper.dll)";
    const std::string cutShort = "its sections lie beyond the end of the file: the file is cut short";
    const struct {
        const char* where;
        std::size_t length;
        std::string says;  // empty: nothing is found
    } cases[] = {
        {"in the headers", static_cast<std::size_t>(dos->e_lfanew) + 8,
         "camsub_fixture_helper.dll is not a Windows DLL: its PE header lies outside the file"},
        {"in the section table", static_cast<std::size_t>(reinterpret_cast<const char*>(first) - bytes.data()) + 20,
         "camsub_fixture_helper.dll is not a Windows DLL: its section table runs past the end of the file"},
        {"in the code", code->PointerToRawData + code->SizeOfRawData / 2,
         "camsub_fixture_helper.dll is damaged: " + cutShort + refused},
        {"in the debug information", debug->PointerToRawData + debug->SizeOfRawData / 2,
         "camsub_fixture_helper.dll is damaged: " + cutShort + refused},
        {"in the COFF symbols only", symbols + 18 * (nt->FileHeader.NumberOfSymbols / 2), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const TestFolder folder;
        for (const wchar_t* copied : {L"orviZILCAMSub.exe", L"camsub-doctor.exe", L"ORVIZIL_CAM.dll", L"orviZIL.exe"}) {
            std::filesystem::copy_file(installed / copied, folder.path() / copied);
        }
        std::ofstream(folder.path() / helper, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(c.length));

        const RunResult table = doctorIn(folder.path(), {L"--load"});

        if (c.says.empty()) {
            EXPECT_EQ(table.exitCode, 0u) << table.output;
            EXPECT_FALSE(contains(table.output, "camsub_fixture_helper.dll is")) << table.output;
            expectParts(table.output,
                        {crlf("\n  load              loaded\n"), commandLines(true, true, true, true, true)});
        } else {
            EXPECT_EQ(table.exitCode, 1u) << table.output;
            expectParts(table.output, {"stop                " + shown(folder.path() / helper) + " is", c.says,
                                       commandLines(false, false, true, true, false)});
        }
    }
}

TEST(DoctorE2eTest, TheDoctorCarriesTheProjectVersion) {
    const std::wstring path = (fixture(L"good") / kDoctor).wstring();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    // A size of 0 means that the file has no version resource, and the calls below would have
    // nothing to read; the test ends here then.
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> data(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
    wchar_t* text = nullptr;
    UINT length = 0;
    // The query gives a pointer into the buffer and copies nothing, so data has to live until the
    // comparison is done. The path has to name the string table exactly as the resource does, or
    // the query fails.
    ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\FileVersion",
                                 reinterpret_cast<void**>(&text), &length));
    // The text in the resource is the project version as it stands, without the fourth part that
    // kFileVersion adds for the subprogram.
    EXPECT_EQ(std::wstring(text), CAMSUB_EXPECTED_VERSION);
}

}  // namespace
}  // namespace camsub::e2e
