// camsub-support end to end: a customer's installation collected into one
// bundle, the bundle replayed on another folder, where the camera commands
// give the customer's blocks byte for byte; what stays out of a bundle; the
// parts that fail; the bundles it refuses.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "archive/zip_reader.h"
#include "archive/zip_writer.h"
#include "support/manifest.h"
#include "support/win32/file_hash.h"
#include "camera_library_support.h"
#include "e2e_support.h"

namespace camsub::e2e {
namespace {

constexpr std::wstring_view kSupport = L"camsub-support.exe";
constexpr std::wstring_view kDoctor = L"camsub-doctor.exe";
constexpr std::wstring_view kRecorder = L"camsub-record.exe";
// Leaves room for the program's own --time-limit, at most 60 in these tests, to run out before the
// runner terminates it.
constexpr std::chrono::milliseconds kCollectTimeout{180000};
constexpr std::chrono::milliseconds kCrashTimeout{60000};
// Not zero, so a byte that a run leaves alone can be told from one it clears.
constexpr std::uint8_t kFill = 0xAB;

// 8-bit names, a serial number without its terminator, an export the library
// lacks and one that crashes; a count below the cameras it answers for, so
// that device 1 is one the library answers for beyond its count.
const std::string kOddLibrary =
    "count 1\ncamera\nvendor 0x2A1B\nproduct 16\nname Cam \xC0\xFF\xE6:front\nsn SN-ODD-0001\nchuser 1\nchiid "
    "12\ndevtype 3\n"
    "usb30 1\nptype 7\n"
    "camera\nname Spare \x80\x81\nsn SN-ODD-0002\nready 0\n"
    "fault unterminated-sn 1\nabsent ORVI_GetPType\nfault crash ORVI_IsCameraReady\n";

// runCameraCommands adds "-s" and a block name to each. The third pair, -d0 -c2, is also the one
// crashWithADump runs.
const std::vector<std::vector<std::wstring>> kCameraRuns{
    {L"-d0", L"-c5"}, {L"-d0", L"-c1"}, {L"-d0", L"-c2"}, {L"-d1", L"-c1"}, {L"-d1", L"-c2"}};

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The pointer leads into the caller's vector and is good only while that vector lives unchanged;
// nullptr when no entry has the name.
const archive::ZipEntry* entry(const std::vector<archive::ZipEntry>& entries, std::string_view name) {
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const archive::ZipEntry& e) { return e.name == name; });
    return found == entries.end() ? nullptr : &*found;
}

// Taking an unsigned byte matters: std::isalnum is undefined for negative values other than EOF.
// An underscore or a hyphen does not count as part of a word.
bool isWordByte(std::uint8_t byte) { return std::isalnum(byte) != 0; }

// `name` in `bytes`, as 8-bit text or UTF-16LE, whatever the case of its
// letters, where it is not part of a longer word.
bool containsWord(const std::vector<std::uint8_t>& bytes, std::wstring_view name) {
    // Width 1 looks for 8-bit text, width 2 for UTF-16LE.
    for (const int width : {1, 2}) {
        const std::size_t length = name.size() * width;
        // Steps by one byte for both widths, since text inside a dump may begin at an odd offset.
        for (std::size_t at = 0; at + length <= bytes.size(); ++at) {
            bool same = true;
            for (std::size_t i = 0; same && i < name.size(); ++i) {
                const std::uint8_t low = bytes[at + i * width];
                // Only the low byte is compared without regard to case; for UTF-16LE the high byte
                // must match exactly.
                same = std::tolower(low) == std::tolower(static_cast<int>(name[i] & 0xFF)) &&
                       (width == 1 || bytes[at + i * width + 1] == (name[i] >> 8));
            }
            if (!same) continue;
            // The neighbours are the low bytes of the characters on either side. "ann" is
            // therefore found in "\ann\" but not in "Joanna", so a short user name does not fail
            // the test through an ordinary word.
            const bool before = at >= static_cast<std::size_t>(width) && isWordByte(bytes[at - width]);
            const bool after = at + length < bytes.size() && isWordByte(bytes[at + length]);
            if (!before && !after) return true;
        }
    }
    return false;
}

std::wstring userName() {
    wchar_t name[257];
    DWORD size = static_cast<DWORD>(std::size(name));
    // GetUserNameW counts the terminator in `size`: "ann" gives 4, hence size - 1.
    return ::GetUserNameW(name, &size) ? std::wstring(name, size - 1) : std::wstring();
}

std::wstring computerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = static_cast<DWORD>(std::size(name));
    // Unlike GetUserNameW, this call reports the length without the terminator.
    return ::GetComputerNameW(name, &size) ? std::wstring(name, size) : std::wstring();
}

class SupportE2eTest : public ::testing::Test {
protected:
    // The customer's folder: the subprogram, the programs shipped beside it, and
    // the camera library when there is one.
    void install(const std::optional<std::string>& scenario, std::wstring_view library = {}) {
        // camsub-support is copied together with the programs whose results it collects, so a test
        // runs the tools from one folder as a customer does.
        for (const std::wstring_view program : {kSubprogram, kDoctor, kRecorder, kSupport}) {
            installation.copyFromBin(program);
        }
        // A named library wins over a scenario. With neither, the folder is left without a camera
        // library.
        if (!library.empty()) {
            // Copied under the camera library's own name, so the programs load it in that
            // library's place.
            installation.copyFromBin(library, kCameraLibrary);
        } else if (scenario) {
            installCameraLibrary(installation);
            writeScenario(installation, *scenario);
        }
    }

    // The vector is taken by value because "--out" and the folder are put in front of the test's
    // own arguments.
    RunResult collect(std::vector<std::wstring> arguments) {
        arguments.insert(arguments.begin(), {L"--out", out.path().wstring()});
        return runProgram(installation.path() / kSupport, arguments, installation.path(), kCollectTimeout);
    }

    // The one file in the output folder, a finished bundle.
    std::filesystem::path onlyBundle() {
        const std::vector<std::filesystem::path> files = filesIn(out.path());
        // EXPECT and an empty path instead of ASSERT, which cannot be used in a function that
        // returns a value. A caller has to allow for the empty path.
        EXPECT_EQ(files.size(), 1u);
        if (files.size() != 1) return {};
        EXPECT_EQ(files[0].extension(), L".zip");
        return files[0];
    }

    static std::vector<archive::ZipEntry> entriesOf(const std::filesystem::path& bundle) {
        const std::string bytes = readFile(bundle);
        // The reader is given a view of `bytes`, so the string has to live until the call returns.
        archive::ZipReadResult read =
            archive::readZip({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, 512u << 20);
        // A reading error is recorded but does not stop the test; the checks on single entries
        // then work with whatever was returned.
        EXPECT_EQ(read.error, "");
        return std::move(read.entries);
    }

    // The subprogram crashed once at the customer's, with its dump and fault line in `dumps`.
    void crashWithADump(const TestFolder& dumps) {
        // Set for this run only: the destructor restores the variable on return, so the collecting
        // run later does not inherit the dump folder and must be told of it through --dumps.
        const EnvironmentVariable variable(L"CAMSUB_DUMP_FOLDER", dumps.path().wstring());
        const RunResult crashed = runSubprogram(installation, {L"-d0", L"-c2"}, kCrashTimeout);
        // 0xC0000005 is the status of an access violation. ASSERT leaves only this helper, so the
        // calling test still goes on after a failure here.
        ASSERT_EQ(crashed.exitCode, 0xC0000005u) << crashed.errorOutput;
    }

    // GoogleTest builds a new fixture for each test, so both folders start empty. The bundle goes
    // to `out`, apart from the installed programs, which lets onlyBundle expect a single file.
    TestFolder installation;
    TestFolder out;
};

// What a parent sees of one run on a block filled with kFill.
struct Seen {
    ChildEnd end;
    std::uint32_t exitCode;
    std::vector<std::uint8_t> block;
};

// Works for the customer's folder and the replayed one alike, so that the two results can be
// compared run by run.
std::vector<Seen> runCameraCommands(const std::filesystem::path& subprogram) {
    std::vector<Seen> seen;
    // Copied for each run, since the block's name is appended below.
    for (std::vector<std::wstring> arguments : kCameraRuns) {
        // A fresh block per run keeps one command's output from showing up in the next one's
        // bytes.
        const std::optional<ParentBlock> block =
            makeBlock({uniqueBlockName(), MappingKind::Pagefile, CAMSUB_BLOCK_SIZE, kFill});
        // A shortened list is how the caller learns of this; it has to compare sizes before
        // indexing.
        if (!block) return seen;
        arguments.insert(arguments.end(), {L"-s", block->name()});
        const RunResult result = runProgram(subprogram, arguments, subprogram.parent_path());
        // Read only after runProgram has returned, when the subprogram no longer writes to the
        // block.
        seen.push_back({result.end, result.exitCode, block->bytes()});
    }
    return seen;
}

TEST_F(SupportE2eTest, TheReplayGivesTheCustomersBlocksByteForByte) {
    install(kOddLibrary);
    const TestFolder dumps;
    // The crash has to come before collecting, or the bundle would have no dump to take.
    crashWithADump(dumps);

    const RunResult collected =
        collect({L"--keep-serials", L"--dumps", dumps.path().wstring(), L"--time-limit", L"60"});
    ASSERT_EQ(collected.exitCode, 0u) << collected.output << collected.errorOutput;
    // The 2 files are the dump and the fault line that the crash left in `dumps`.
    for (const char* part : {"[1/4] installation check: done", "[2/4] camera library recording: done",
                             "[3/4] crash dumps: done, 2 files", "[4/4] machine facts: done"}) {
        EXPECT_NE(collected.output.find(part), std::string::npos) << part << "\n" << collected.output;
    }
    const std::filesystem::path bundle = onlyBundle();
    ASSERT_FALSE(bundle.empty());
    EXPECT_NE(collected.output.find("Bundle written: " + utf8(std::wstring_view(bundle.wstring()))), std::string::npos);
    const std::vector<archive::ZipEntry> entries = entriesOf(bundle);
    // ASSERT, because front() and back() must not be called on an empty vector.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries.front().name, "summary.txt");
    EXPECT_EQ(entries.back().name, "manifest.json");
    for (const char* name : {"doctor/report.txt", "doctor/report.json", "recording/ORVIZIL_CAM.scenario",
                             "recording/summary.txt", "machine.json"}) {
        EXPECT_NE(entry(entries, name), nullptr) << name;
    }

    // The integrator's desk: the shipped programs, no camera library.
    const TestFolder desk;
    // No camera library is copied here; the simulator is named on the command line instead, so the
    // replay has to get the cameras' answers from the bundle.
    desk.copyFromBin(kSubprogram);
    desk.copyFromBin(kSupport);
    const TestFolder replayParent;
    // Only the parent exists at this point; the replay creates the folder itself.
    const std::filesystem::path replayFolder = replayParent.path() / L"replay";
    const RunResult replayed = runProgram(desk.path() / kSupport,
                                          {L"--replay", bundle.wstring(), replayFolder.wstring(), L"--simulator",
                                           (binFolder() / kCameraLibrary).wstring()},
                                          desk.path());
    ASSERT_EQ(replayed.exitCode, 0u) << replayed.output << replayed.errorOutput;
    // The expected text has "\r\n" because the program's stdout is in text mode.
    EXPECT_NE(replayed.output.find("The faults at the customer's:\r\norviZILCAMSub: fault "), std::string::npos)
        << replayed.output;
    EXPECT_NE(replayed.output.find("in ORVI_IsCameraReady"), std::string::npos) << replayed.output;
    EXPECT_NE(replayed.output.find("The installation doctor at the customer's found:"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(replayFolder / L"bundle" / L"summary.txt"));

    // The expected values come from running the customer's installation now, not from stored
    // bytes, so exit codes and blocks are compared under the same conditions.
    const std::vector<Seen> expected = runCameraCommands(installation.path() / kSubprogram);
    const std::vector<Seen> seen = runCameraCommands(replayFolder / kSubprogram);
    // Both sizes are checked first, since the loop indexes the two lists together and either may
    // be short when a block could not be made.
    ASSERT_EQ(seen.size(), kCameraRuns.size());
    ASSERT_EQ(expected.size(), kCameraRuns.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        EXPECT_EQ(seen[i].end, expected[i].end);
        EXPECT_EQ(seen[i].exitCode, expected[i].exitCode);
        // EXPECT_TRUE on the comparison keeps a failure from printing two whole blocks.
        EXPECT_TRUE(seen[i].block == expected[i].block);
    }
}

TEST_F(SupportE2eTest, NoUserComputerOrSerialIsInAnyFile) {
    const std::string serial = "SN-PRIVATE-4711";
    // The serial sits in the scenario and the crash leaves a dump, so both a text recording and a
    // copy of process memory are searched for it.
    install("camera\nname Cam\nsn " + serial + "\nfault crash ORVI_IsCameraReady\n");
    const TestFolder dumps;
    crashWithADump(dumps);

    // Runs without --keep-serials, so the default masking is what is tested.
    const RunResult collected = collect({L"--dumps", dumps.path().wstring()});
    ASSERT_EQ(collected.exitCode, 0u) << collected.output << collected.errorOutput;
    const std::vector<archive::ZipEntry> entries = entriesOf(onlyBundle());
    const std::wstring user = userName();
    const std::wstring computer = computerName();
    // containsWord with an empty name would match between any two bytes that are not letters or
    // digits, so the search needs real names.
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(computer.empty());
    bool dumpSeen = false;
    for (const archive::ZipEntry& file : entries) {
        SCOPED_TRACE(file.name);
        EXPECT_FALSE(containsWord(file.bytes, user));
        EXPECT_FALSE(containsWord(file.bytes, computer));
        EXPECT_EQ(text(file.bytes).find(serial), std::string::npos);
        dumpSeen = dumpSeen || file.name.ends_with(".dmp");
    }
    // Without a dump among the entries, the loop above would have shown nothing about dumps.
    EXPECT_TRUE(dumpSeen);
    // The test folders lie in the profile's temporary folder: the paths are kept, the profile named for what it is.
    const archive::ZipEntry* report = entry(entries, "doctor/report.txt");
    ASSERT_NE(report, nullptr);
    EXPECT_NE(text(report->bytes).find("%USERPROFILE%"), std::string::npos) << text(report->bytes);
    const archive::ZipEntry* summary = entry(entries, "summary.txt");
    ASSERT_NE(summary, nullptr);
    EXPECT_NE(text(summary->bytes).find("The cameras' serial numbers are masked."), std::string::npos);
}

// A library whose load never ends holds the doctor's load and the recorder's
// worker: each part ends at its limit, says so, and the bundle is written.
TEST_F(SupportE2eTest, AHangingLibraryCostsItsPartsTheirTimeAndTheBundleIsWritten) {
    install(std::nullopt, L"camsub-e2e-load-hangs.dll");
    // With a limit of 6, the doctor's load is expected to be given up after 3 s, as the message
    // checked below says.
    const RunResult collected = collect({L"--time-limit", L"6"});
    // A part that fails does not fail the run: the exit code stays 0 as long as the bundle is
    // written.
    ASSERT_EQ(collected.exitCode, 0u) << collected.output << collected.errorOutput;
    EXPECT_NE(collected.output.find("[1/4] installation check: done"), std::string::npos) << collected.output;
    EXPECT_NE(collected.output.find("camsub-doctor.exe with the library's load did not finish within 3 s"),
              std::string::npos)
        << collected.output;
    EXPECT_NE(collected.output.find("[2/4] camera library recording: failed, camsub-record: loading ORVIZIL_CAM.dll "
                                    "did not end"),
              std::string::npos)
        << collected.output;
    const std::vector<archive::ZipEntry> entries = entriesOf(onlyBundle());
    const archive::ZipEntry* summary = entry(entries, "summary.txt");
    ASSERT_NE(summary, nullptr);
    EXPECT_NE(text(summary->bytes).find("camera library recording  failed: camsub-record: loading ORVIZIL_CAM.dll"),
              std::string::npos)
        << text(summary->bytes);
    // A failed recording must not leave a scenario entry that a replay could take for a complete
    // one.
    EXPECT_EQ(entry(entries, "recording/ORVIZIL_CAM.scenario"), nullptr);
}

TEST_F(SupportE2eTest, WithoutACameraLibraryTheDoctorSaysWhyAndTheRecordingFails) {
    install(std::nullopt);
    const RunResult collected = collect({});
    ASSERT_EQ(collected.exitCode, 0u) << collected.output << collected.errorOutput;
    EXPECT_NE(collected.output.find("[1/4] installation check: done, a finding stops a command"), std::string::npos)
        << collected.output;
    EXPECT_NE(collected.output.find("[2/4] camera library recording: failed, camsub-record: ORVIZIL_CAM.dll could "
                                    "not be loaded"),
              std::string::npos)
        << collected.output;
    // No --dumps is passed here, and the part still counts as done.
    EXPECT_NE(collected.output.find("[3/4] crash dumps: done, no dump folder is set"), std::string::npos);
    const std::vector<archive::ZipEntry> entries = entriesOf(onlyBundle());
    const archive::ZipEntry* report = entry(entries, "doctor/report.txt");
    ASSERT_NE(report, nullptr);
    // The leading line break ties "stop" to the start of a report line, so the word inside a
    // sentence does not count.
    EXPECT_NE(text(report->bytes).find("\nstop "), std::string::npos) << text(report->bytes);
}

// A dump whose name no archive entry can carry is left out and named; the
// others and the bundle are not.
TEST_F(SupportE2eTest, ADumpWhoseNameTheArchiveCannotCarryIsLeftOutAlone) {
    install(std::nullopt);
    const TestFolder dumps;
    // 16 + 170 + 4 = 190 characters, within the 255 a Windows file name may have, so the file
    // itself can be created and only the archive turns it down.
    const std::wstring longName = L"orviZILCAMSub-1-" + std::wstring(170, L'x') + L".dmp";
    for (const std::wstring& name : {std::wstring(L"orviZILCAMSub-2-20261217T120000Z.dmp"), longName}) {
        // The temporary stream closes at the end of the statement, so the 4 bytes are on disk
        // before collecting starts.
        std::ofstream(dumps.path() / name, std::ios::binary) << "MDMP";
    }
    const RunResult collected = collect({L"--dumps", dumps.path().wstring(), L"--time-limit", L"30"});
    ASSERT_EQ(collected.exitCode, 0u) << collected.output << collected.errorOutput;
    // One file of 4 bytes is the short-named dump alone; the long-named one is not counted.
    EXPECT_NE(collected.output.find("[3/4] crash dumps: done, 1 files, 4 bytes"), std::string::npos)
        << collected.output;
    EXPECT_NE(collected.output.find("not taken: " + utf8(std::wstring_view(longName)) + ": "), std::string::npos)
        << collected.output;
    const std::vector<archive::ZipEntry> entries = entriesOf(onlyBundle());
    EXPECT_NE(entry(entries, "dumps/orviZILCAMSub-2-20261217T120000Z.dmp"), nullptr);
}

TEST_F(SupportE2eTest, AnOutputFolderThatTakesNoFileEndsItBeforeAnythingIsCollected) {
    install(std::nullopt);
    const std::filesystem::path aFile = out.path() / L"not-a-folder";
    { std::ofstream(aFile) << "x"; }
    const struct {
        std::filesystem::path target;
        const char* why;
    } cases[] = {{out.path() / L"missing", "it does not exist"}, {aFile, "it is a file, not a folder"}};
    for (const auto& [target, why] : cases) {
        SCOPED_TRACE(utf8(std::wstring_view(target.wstring())));
        const RunResult collected =
            runProgram(installation.path() / kSupport, {L"--out", target.wstring()}, installation.path());
        EXPECT_EQ(collected.exitCode, 1u);
        EXPECT_EQ(collected.errorOutput, crlf("camsub-support: no bundle can be written into " +
                                              utf8(std::wstring_view(target.wstring())) + ": " + why + "\n"))
            << collected.errorOutput;
        EXPECT_EQ(collected.output.find("[1/4]"), std::string::npos);
        EXPECT_EQ(filesIn(out.path()), std::vector<std::filesystem::path>{aFile});
    }
}

// Bundles camsub-support did not write, or that were changed since: refused
// before anything is laid out, and nothing lands outside the folder.
TEST_F(SupportE2eTest, ABundleThatIsNotAsWrittenIsRefused) {
    install(std::string("camera\nname Cam\nsn S1\n"));
    ASSERT_EQ(collect({L"--time-limit", L"30"}).exitCode, 0u);
    const std::vector<archive::ZipEntry> genuine = entriesOf(onlyBundle());
    const auto rewrite = [&](auto change) {
        archive::ZipWriter zip(archive::DosTime{2026, 12, 17, 12, 0, 0});
        for (archive::ZipEntry file : genuine) {
            if (change(file)) EXPECT_TRUE(zip.add(file.name, file.bytes)) << file.name;
        }
        return zip.finish();
    };
    std::vector<std::uint8_t> escaping = rewrite([](archive::ZipEntry& file) {
        if (file.name == "machine.json") file.name = "xx/evil.txt";
        return true;
    });
    // The same name's length, written as the archive's local and central headers hold it.
    for (std::size_t at = 0; at + 11 <= escaping.size(); ++at) {
        if (std::string(escaping.begin() + at, escaping.begin() + at + 11) == "xx/evil.txt") {
            escaping[at] = '.';
            escaping[at + 1] = '.';
        }
    }
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bundle;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"an entry outside the folder", escaping, "../evil.txt"},
        {"a changed file", rewrite([](archive::ZipEntry& file) {
             if (file.name == "recording/ORVIZIL_CAM.scenario") file.bytes.push_back('\n');
             return true;
         }),
         "recording/ORVIZIL_CAM.scenario"},
        {"no manifest", rewrite([](const archive::ZipEntry& file) { return file.name != "manifest.json"; }),
         "it has no manifest.json"},
        {"a manifest that is no object", rewrite([](archive::ZipEntry& file) {
             if (file.name == "manifest.json") file.bytes = {'[', ']'};
             return true;
         }),
         "crafted.zip is refused: the manifest has something else where the manifest's object belongs"},
        // Refused from the central directory, before anything is inflated.
        {"more entries than a collection writes",
         [&] {
             archive::ZipWriter zip(archive::DosTime{2026, 12, 17, 12, 0, 0});
             for (const archive::ZipEntry& file : genuine) EXPECT_TRUE(zip.add(file.name, file.bytes));
             for (int i = 0; i < 65000; ++i) EXPECT_TRUE(zip.add("dumps/" + std::to_string(i) + ".txt", {}));
             return zip.finish();
         }(),
         "entries, more than the 520 allowed"},
        {"a manifest that inflates far beyond what it lists", rewrite([](archive::ZipEntry& file) {
             if (file.name == "manifest.json") file.bytes.resize(file.bytes.size() + (64 << 20), ' ');
             return true;
         }),
         "entry 'manifest.json' declares"},
    };
    const TestFolder desk;
    desk.copyFromBin(kSubprogram);
    desk.copyFromBin(kSupport);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const TestFolder crafted;
        const std::filesystem::path bundle = crafted.path() / L"crafted.zip";
        {
            std::ofstream file(bundle, std::ios::binary);
            file.write(reinterpret_cast<const char*>(test.bundle.data()),
                       static_cast<std::streamsize>(test.bundle.size()));
        }
        const std::filesystem::path folder = crafted.path() / L"replay";
        const RunResult replayed = runProgram(
            desk.path() / kSupport,
            {L"--replay", bundle.wstring(), folder.wstring(), L"--simulator", (binFolder() / kCameraLibrary).wstring()},
            desk.path());
        EXPECT_EQ(replayed.exitCode, 1u) << replayed.output;
        EXPECT_TRUE(replayed.errorOutput.starts_with("camsub-support: ")) << replayed.errorOutput;
        EXPECT_NE(replayed.errorOutput.find("is refused: "), std::string::npos) << replayed.errorOutput;
        EXPECT_NE(replayed.errorOutput.find(test.reason), std::string::npos) << replayed.errorOutput;
        EXPECT_FALSE(std::filesystem::exists(folder));
        EXPECT_EQ(filesIn(crafted.path()), std::vector<std::filesystem::path>{bundle});
    }
}

// A bundle of `files` as camsub-support writes one: its manifest lists each
// file with its size and SHA-256.
std::vector<std::uint8_t> bundleOf(const std::vector<archive::ZipEntry>& files) {
    archive::ZipWriter zip(archive::DosTime{2026, 12, 17, 12, 0, 0});
    std::vector<support::ManifestFile> listed;
    for (const archive::ZipEntry& file : files) {
        EXPECT_TRUE(zip.add(file.name, file.bytes)) << file.name;
        listed.push_back({file.name, file.bytes.size(), support::win32::sha256OfBytes(file.bytes).value_or("")});
    }
    const std::string manifest = support::manifestJson(kBuiltFor64Bit ? 64 : 32, listed);
    EXPECT_TRUE(zip.add("manifest.json", std::vector<std::uint8_t>(manifest.begin(), manifest.end())));
    return zip.finish();
}

// What Windows cannot lay out is refused before anything is written, and a
// replay that is refused, or meets a folder it may not use, leaves nothing.
TEST(SupportReplayE2eTest, ABundleWindowsCannotLayOutOrAFolderInTheWayLeavesNothing) {
    const TestFolder desk;
    desk.copyFromBin(kSubprogram);
    desk.copyFromBin(kSupport);
    const std::vector<std::uint8_t> line{'x', '\n'};
    const auto replay = [&](const std::vector<std::uint8_t>& bundle, const std::filesystem::path& folder) {
        const std::filesystem::path file = folder.parent_path() / L"crafted.zip";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bundle.data()), static_cast<std::streamsize>(bundle.size()));
        return runProgram(
            desk.path() / kSupport,
            {L"--replay", file.wstring(), folder.wstring(), L"--simulator", (binFolder() / kCameraLibrary).wstring()},
            desk.path());
    };
    const struct {
        const char* what;
        std::vector<archive::ZipEntry> files;
        std::string reason;
    } cases[] = {
        {"a file, then a folder of its name",
         {{"dumps/a", line}, {"dumps/a/b", line}},
         "dumps\\a\" is a file in the bundle, and a folder of other files in it too"},
        {"a folder, then a file of its name",
         {{"dumps/a/b", line}, {"dumps/a", line}},
         "dumps\\a\" is a file in the bundle, and a folder of other files in it too"},
        {"names equal but for the case of a letter beyond ASCII",
         {{"dumps/\xC3\x84", line}, {"dumps/\xC3\xA4", line}},
         "are one file on Windows, whose names ignore case"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TestFolder crafted;
        const RunResult replayed = replay(bundleOf(c.files), crafted.path() / L"replay");
        EXPECT_EQ(replayed.exitCode, 1u) << replayed.output;
        EXPECT_NE(replayed.errorOutput.find("is refused: "), std::string::npos) << replayed.errorOutput;
        EXPECT_NE(replayed.errorOutput.find(c.reason), std::string::npos) << replayed.errorOutput;
        EXPECT_EQ(filesIn(crafted.path()), std::vector<std::filesystem::path>{crafted.path() / L"crafted.zip"});
        EXPECT_FALSE(std::filesystem::exists(crafted.path() / L"replay"));
    }

    // A folder in the way: a file of its name, or a folder that holds something.
    const std::vector<std::uint8_t> good = bundleOf({{"summary.txt", line}});
    const TestFolder crafted;
    std::ofstream(crafted.path() / L"a file") << "kept";
    std::filesystem::create_directory(crafted.path() / L"full");
    std::ofstream(crafted.path() / L"full" / L"kept.txt") << "kept";
    const RunResult onAFile = replay(good, crafted.path() / L"a file");
    EXPECT_EQ(onAFile.exitCode, 1u);
    EXPECT_NE(onAFile.errorOutput.find("a file is a file: give a new or an empty folder"), std::string::npos)
        << onAFile.errorOutput;
    const RunResult onAFullFolder = replay(good, crafted.path() / L"full");
    EXPECT_EQ(onAFullFolder.exitCode, 1u);
    EXPECT_NE(onAFullFolder.errorOutput.find("full is not empty"), std::string::npos) << onAFullFolder.errorOutput;
    EXPECT_EQ(readFile(crafted.path() / L"a file"), "kept");
    EXPECT_EQ(filesIn(crafted.path() / L"full"),
              std::vector<std::filesystem::path>{crafted.path() / L"full" / L"kept.txt"});

    // Laid out into an empty folder, whole.
    std::filesystem::create_directory(crafted.path() / L"empty");
    const RunResult laid = replay(good, crafted.path() / L"empty");
    EXPECT_EQ(laid.exitCode, 0u) << laid.errorOutput;
    EXPECT_EQ(readFile(crafted.path() / L"empty" / L"bundle" / L"summary.txt"), "x\n");
    for (const std::filesystem::path& left : filesIn(crafted.path())) {
        EXPECT_EQ(left.filename().wstring().find(L".camsub-replay-"), std::wstring::npos) << left;
    }
}

// --simulator is checked as the doctor checks a camera library, before
// anything is laid out.
TEST(SupportReplayE2eTest, ASimulatorThatCannotServeIsRefusedBeforeAnythingIsLaidOut) {
    const TestFolder desk;
    desk.copyFromBin(kSubprogram);
    desk.copyFromBin(kSupport);
    const TestFolder crafted;
    const std::filesystem::path bundle = crafted.path() / L"bundle.zip";
    {
        const std::vector<std::uint8_t> bytes = bundleOf({{"summary.txt", {'x', '\n'}}});
        std::ofstream(bundle, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::filesystem::path fixtures = binFolder() / L"doctor-fixtures";
    const struct {
        std::filesystem::path simulator;
        std::string why;
    } cases[] = {
        {bundle, "it is not a Windows DLL"},
        {desk.path() / kSupport, "it is a program, not a DLL"},
        {fixtures / L"other-bitness-library" / kCameraLibrary,
         "it is " + std::string(kOtherArchitecture) + ", and the subprogram this camsub-support lays out is " +
             std::string(kOwnArchitecture)},
        {fixtures / L"without-ORVI_GetPType" / kCameraLibrary, "it has no export ORVI_GetPType"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::filesystem::path folder = crafted.path() / L"replay";
        const RunResult replayed = runProgram(
            desk.path() / kSupport,
            {L"--replay", bundle.wstring(), folder.wstring(), L"--simulator", c.simulator.wstring()}, desk.path());
        EXPECT_EQ(replayed.exitCode, 1u) << replayed.output;
        EXPECT_NE(replayed.errorOutput.find(" cannot replay the camera library: " + c.why), std::string::npos)
            << replayed.errorOutput;
        EXPECT_FALSE(std::filesystem::exists(folder));
    }
}

}  // namespace
}  // namespace camsub::e2e
