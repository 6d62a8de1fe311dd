#include "support/win32/replay.h"

#include <windows.h>

#include <algorithm>

#include "archive/zip_reader.h"
#include "orvizil/camsub_block.h"
#include "orvizil/camsub_camera_library.h"
#include "pe/pe_image.h"
#include "pe/win32/file_byte_source.h"
#include "process/win32/system_error.h"
#include "scenario/scenario_words.h"
#include "support/bundle_layout.h"
#include "support/manifest.h"
#include "support/replay_plan.h"
#include "support/replay_report.h"
#include "support/win32/file_hash.h"
#include "support/win32/machine_probe.h"
#include "support/win32/file_io.h"
#include "support/win32/staged_folder.h"
#include "winapi/paths.h"
#include "winapi/scoped_handle.h"
#include "winapi/upcase.h"
#include "winapi/wide_text.h"

namespace camsub::support::win32 {
namespace {

// The bundle's file: its entries' bytes, and their headers with room.
constexpr std::uint64_t kMostBundleFileBytes = bundle::kMostBundleBytes + bundle::kMostEntries * 1024;
constexpr std::wstring_view kSubprogram = CAMSUB_SUBPROGRAM_FILE(L);
constexpr std::u16string_view kBundleFolder = u"bundle";
const char* const kExportNames[CAMSUB_EXPORT_COUNT] = CAMSUB_EXPORT_NAMES;

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Compares names exactly, case included, and returns the first match or null. The pointer goes
// into `entries`, so that vector must outlive it unchanged.
const archive::ZipEntry* find(const std::vector<archive::ZipEntry>& entries, std::string_view name) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const archive::ZipEntry& entry) { return entry.name == name; });
    return found == entries.end() ? nullptr : &*found;
}

// Names compared as the file system compares them: upcased unit by unit.
std::u16string upcaseAsWindows(std::u16string_view name) {
    const std::optional<std::wstring> upcased = winapi::upcasedAsNames(winapi::toWide(name));
    return upcased ? winapi::fromWide(*upcased) : std::u16string(name);
}

// Why the replay cannot go to `folder`: it must be new, or a folder that
// holds nothing; empty when it can.
std::string unfitTarget(const std::wstring& folder) {
    const std::string shown = winapi::toUtf8(folder);
    const DWORD attributes = ::GetFileAttributesW(winapi::extendedLengthPath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return {};
        if (error == ERROR_PATH_NOT_FOUND)
            return "the folder " + winapi::toUtf8(winapi::folderOf(folder)) + " does not exist";
        return "cannot look at " + shown + ": " + process::systemErrorText(error);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return shown + " is a file: give a new or an empty folder";
    WIN32_FIND_DATAW entry{};
    const winapi::ScopedFindHandle search(
        ::FindFirstFileW(winapi::join(winapi::extendedLengthPath(folder), L"*").c_str(), &entry));
    if (!search.valid()) return shown + " cannot be listed: " + process::systemErrorText(::GetLastError());
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..") return shown + " is not empty: give a new or an empty folder";
    } while (::FindNextFileW(search.get(), &entry));
    return {};
}

std::string bitsName(int bits) { return bits == 32 ? "x86" : "x64"; }

// Why `path` is no camera-library simulator this build can replay with: what
// the doctor checks of a camera library short of loading it (that is left to
// the subprogram, whose commands say so).
std::string unfitSimulator(const std::wstring& path) {
    pe::win32::FileByteSource source(path);
    if (!source.opened()) return "it cannot be read: " + process::systemErrorText(source.openError());
    const pe::PeReadResult read = pe::readPeImage(source);
    if (!read.headersRead()) return "it is not a Windows DLL";
    if (!read.complete()) return "it is damaged";
    if ((read.image.characteristics & pe::kCharacteristicDll) == 0) return "it is a program, not a DLL";
    constexpr std::uint16_t kOwnMachine = kProgramBits == 64 ? pe::kMachineAmd64 : pe::kMachineI386;
    if (read.image.machine != kOwnMachine) {
        const bool other = read.image.machine == pe::kMachineAmd64 || read.image.machine == pe::kMachineI386;
        return std::string("it is ") + (other ? bitsName(kProgramBits == 64 ? 32 : 64) : "of another architecture") +
               ", and the subprogram this camsub-support lays out is " + bitsName(kProgramBits);
    }
    for (const char* name : kExportNames) {
        if (read.image.exports.byName(name) == nullptr) return std::string("it has no export ") + name;
    }
    return {};
}

}  // namespace

ReplayOutcome replayBundle(const ReplayArguments& arguments) {
    ReplayOutcome outcome;
    const std::wstring bundlePath = winapi::fullPath(winapi::toWide(arguments.bundle));
    const std::string bundleName = winapi::toUtf8(bundlePath);
    const FileRead file = readFile(bundlePath, kMostBundleFileBytes);
    if (!file.error.empty()) {
        outcome.error = "cannot read " + bundleName + ": " + file.error;
        return outcome;
    }
    archive::ZipLimits limits;
    limits.mostBytes = bundle::kMostBundleBytes;
    limits.mostEntries = bundle::kMostEntries;
    limits.mostEntryBytes = bundle::mostEntryBytes;
    const archive::ZipReadResult archive = archive::readZip(file.bytes, limits);
    if (!archive.error.empty()) {
        outcome.error = bundleName + " is refused: " + archive.error;
        return outcome;
    }
    const archive::ZipEntry* manifestEntry = find(archive.entries, bundle::kManifest);
    if (manifestEntry == nullptr) {
        outcome.error = bundleName + " is refused: it has no " + std::string(bundle::kManifest) +
                        ", so camsub-support did not write it";
        return outcome;
    }
    const ManifestRead manifest = parseManifest(text(manifestEntry->bytes));
    if (!manifest.error.empty()) {
        outcome.error = bundleName + " is refused: " + manifest.error;
        return outcome;
    }
    std::vector<ManifestFile> entries;
    for (const archive::ZipEntry& entry : archive.entries) {
        if (entry.name == bundle::kManifest) continue;
        const std::optional<std::string> sha256 = sha256OfBytes(entry.bytes);
        if (!sha256) {
            outcome.error = "the system offers no SHA-256 to check " + bundleName + " with";
            return outcome;
        }
        entries.push_back({entry.name, entry.bytes.size(), *sha256});
    }
    if (const auto mismatch = checkAgainstManifest(entries, manifest.files)) {
        outcome.error = bundleName + " is refused: " + *mismatch;
        return outcome;
    }
    if (manifest.programBits != kProgramBits) {
        outcome.error = bundleName + " comes from a " + bitsName(manifest.programBits) +
                        " installation: replay it with the " + bitsName(manifest.programBits) +
                        " camsub-support.exe, whose subprogram and simulator are of that architecture";
        return outcome;
    }

    const std::wstring folder = winapi::withoutTrailingSeparator(winapi::fullPath(winapi::toWide(arguments.folder)));
    const std::wstring simulator =
        arguments.simulator.empty()
            ? winapi::join(winapi::folderOf(winapi::ownFolder()), L"testbed\\" CAMSUB_CAMERA_LIBRARY_FILE(L))
            : winapi::fullPath(winapi::toWide(arguments.simulator));
    if (!winapi::isFile(simulator)) {
        outcome.error = "no camera-library simulator at " + winapi::toUtf8(simulator) +
                        ": give the testbed's " CAMSUB_CAMERA_LIBRARY_FILE() " with --simulator";
        return outcome;
    }
    if (const std::string unfit = unfitSimulator(simulator); !unfit.empty()) {
        outcome.error = winapi::toUtf8(simulator) + " cannot replay the camera library: " + unfit +
                        "; give the testbed's " CAMSUB_CAMERA_LIBRARY_FILE() " of this build with --simulator";
        return outcome;
    }
    if (const std::string unfit = unfitTarget(folder); !unfit.empty()) {
        outcome.error = unfit;
        return outcome;
    }

    // Every folder and file decided before anything is written, then laid
    // out beside the folder and moved into its place whole.
    std::vector<std::string> names;
    for (const archive::ZipEntry& entry : archive.entries) names.push_back(entry.name);
    const ReplayPlan plan = planReplay(names, kBundleFolder, upcaseAsWindows);
    if (!plan.error.empty()) {
        outcome.error = bundleName + " is refused: " + plan.error;
        return outcome;
    }
    StagedFolder staged(folder);
    std::string error = staged.error();
    for (std::size_t i = 0; error.empty() && i < plan.folders.size(); ++i) {
        error = staged.makeFolder(winapi::toWide(plan.folders[i]));
    }
    for (std::size_t i = 0; error.empty() && i < plan.files.size(); ++i) {
        error = staged.writeFile(winapi::toWide(plan.files[i].path), archive.entries[plan.files[i].entry].bytes);
    }
    const std::wstring filesFolder = winapi::join(folder, winapi::toWide(kBundleFolder));
    std::string report = "The bundle's files are in " + winapi::toUtf8(filesFolder) + "\n";

    const archive::ZipEntry* scenario = find(archive.entries, bundle::scenarioEntry());
    const std::wstring subprogram = winapi::join(folder, kSubprogram);
    if (scenario == nullptr) {
        report +=
            "The bundle holds no recording of the camera library (summary.txt says why): the camera "
            "commands cannot be replayed.\n";
    } else {
        if (error.empty())
            error = staged.copyFile(winapi::join(winapi::ownFolder(), kSubprogram), std::wstring(kSubprogram));
        if (error.empty()) error = staged.copyFile(simulator, CAMSUB_CAMERA_LIBRARY_FILE(L));
        if (error.empty()) error = staged.writeFile(winapi::toWide(scenario::kScenarioFile), scenario->bytes);
        report += "The customer's camera library is replayed beside " + winapi::toUtf8(subprogram) +
                  ": run commands 1, 2 and 5 there, for example\n  camsub-host.exe --exe \"" +
                  winapi::toUtf8(subprogram) + "\" -- -d0 -c5\n";
    }
    if (error.empty()) error = staged.moveIntoPlace();
    if (!error.empty()) {
        outcome.error = error + "; nothing was laid out";
        return outcome;
    }
    if (const archive::ZipEntry* recording = find(archive.entries, bundle::kRecordingSummary)) {
        report += "\nThe recording at the customer's:\n" + shownText(text(recording->bytes));
    }
    if (const archive::ZipEntry* doctor = find(archive.entries, bundle::kDoctorText)) {
        const std::string findings = shownText(doctorFindings(text(doctor->bytes)));
        report += "\nThe installation doctor at the customer's found:\n" +
                  (findings.empty() ? std::string("nothing that stops a command\n") : findings);
    } else {
        report += "\nThe bundle holds no report of the installation doctor (summary.txt says why).\n";
    }
    std::string faults;
    for (const archive::ZipEntry& entry : archive.entries) {
        if (entry.name.starts_with(bundle::kDumps) && entry.name.ends_with(".txt")) faults += text(entry.bytes);
    }
    report += faults.empty() ? "\nNo fault lines are in the bundle.\n"
                             : "\nThe faults at the customer's:\n" + shownText(faults);
    outcome.report = std::move(report);
    return outcome;
}

}  // namespace camsub::support::win32
