/*
 * Runs the parts of a collection one after another, each adding its files to one shared Collection
 * and its result to a PartOutcome; a part that fails leaves the next ones to run. The doctor and
 * the recorder run as processes with a time limit, while dumps and machine facts are read on
 * threads of this process that can be left behind. The Collection needs no lock, since those
 * threads fill results of their own, and the calling thread copies them in after the work has
 * ended.
 */
#include "support/win32/collection.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>

#include "archive/entry_name.h"
#include "orvizil/camsub_block.h"
#include "orvizil/camsub_doctor_report.h"
#include "process/win32/system_error.h"
#include "scenario/scenario_words.h"
#include "support/bundle_layout.h"
#include "support/dump_selection.h"
#include "support/machine_facts.h"
#include "support/win32/file_io.h"
#include "support/win32/machine_probe.h"
#include "support/win32/sibling_run.h"
#include "support/win32/temporary_folder.h"
#include "text/decimal.h"
#include "text/utf8.h"
#include "winapi/error_mode.h"
#include "winapi/paths.h"
#include "winapi/scoped_handle.h"
#include "winapi/wide_text.h"

namespace camsub::support::win32 {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::wstring_view kDoctor = CAMSUB_DOCTOR_FILE(L);
constexpr std::wstring_view kRecorder = L"camsub-record.exe";
// What the newest dumps may add to a bundle (older ones beyond it are named
// in the summary), and what a text a part reads back is never beyond: the
// bounds a replay holds a bundle to.
using bundle::kDumpBudget;
using bundle::kMostTextBytes;
// The recorder's silence before a call counts as hung: short enough that a
// library hanging in every call still lets the recording end within its part.
constexpr std::uint32_t kLongestCallMs = 10000;
constexpr std::uint32_t kShortestCallMs = 1000;
constexpr std::uint32_t kCallsPerPart = 8;

// Without a line break find_first_of gives npos, and the whole text is taken; a text that begins
// with a line break gives an empty result.
std::string firstLine(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    return std::string(text.substr(0, end));
}

// One time allowance shared by several runs in a row: each is given what the earlier ones left.
// The steady clock keeps it right when the system time is changed.
class Deadline {
public:
    explicit Deadline(std::uint32_t ms) : end_(Clock::now() + std::chrono::milliseconds(ms)) {}
    std::uint32_t leftMs() const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()).count();
        // A negative rest turned into an unsigned number would become a very long wait, so a
        // deadline that has passed gives 0.
        return left > 0 ? static_cast<std::uint32_t>(left) : 0;
    }

private:
    Clock::time_point end_;
};

// A part that runs in this process, on a thread of its own, so that a read
// that never returns (a dump folder on a lost network share) costs the part
// its time and not the bundle. A thread still running at the time-out is left
// to the end of the process; what it fills is its own.
template <typename Result>
struct ThreadTask {
    // May still be running after the caller has returned, so it must hold copies of what it uses,
    // not references to the caller's variables.
    std::function<void(Result&)> work;
    // Written by the thread without a lock; the waiting side may read it just when the wait has
    // shown that the thread ended.
    Result result;
    std::atomic<bool> outOfMemory{false};

    // The thread's entry: it holds the task as long as it runs. No memory
    // left is handed to the waiting thread, which ends the program with it.
    static DWORD WINAPI run(void* parameter) {
        // Takes over the heap-allocated pointer made in runWithin, so that the thread's share in
        // the task is released when it ends, whether or not the caller still waits.
        const std::unique_ptr<std::shared_ptr<ThreadTask>> owned(static_cast<std::shared_ptr<ThreadTask>*>(parameter));
        const winapi::ThreadErrorMode quiet(winapi::kNoDialogs);
        try {
            (*owned)->work((*owned)->result);
        } catch (const std::bad_alloc&) {
            (*owned)->outOfMemory = true;
        }
        return 0;
    }
};

// Gives the finished result, or null when the time ran out. Throws bad_alloc when the work ran out
// of memory.
template <typename Result>
std::shared_ptr<const Result> runWithin(std::uint32_t ms, std::function<void(Result&)> work) {
    auto task = std::make_shared<ThreadTask<Result>>();
    task->work = std::move(work);
    // CreateThread passes on a bare pointer, so the thread's share in the task travels in a
    // shared_ptr of its own on the heap.
    auto* handedOn = new std::shared_ptr<ThreadTask<Result>>(task);
    const winapi::ScopedKernelHandle thread(::CreateThread(nullptr, 0, &ThreadTask<Result>::run, handedOn, 0, nullptr));
    if (!thread.valid()) {
        // No thread will take the pointer over, so it is freed here, and the work runs on the
        // calling thread, without a time limit.
        delete handedOn;
        task->work(task->result);
        return std::shared_ptr<const Result>(task, &task->result);
    }
    // Closing the handle does not stop the thread. Neither its result nor its flag is read here,
    // as it may still be writing them.
    if (::WaitForSingleObject(thread.get(), ms) != WAIT_OBJECT_0) return nullptr;
    if (task->outOfMemory) throw std::bad_alloc();
    // Points at the result but shares ownership of the whole task, so the result lives as long as
    // the caller keeps the pointer.
    return std::shared_ptr<const Result>(task, &task->result);
}

std::string tooLate(std::uint32_t partSeconds) {
    return "did not finish within " + std::to_string(partSeconds) + " s and was given up";
}

// The doctor with the library's load; when its load ends the doctor
// (a crash or a hang inside the library's start), again without it.
void checkInstallation(const CollectArguments& arguments, const std::wstring& folder, Collection& collection,
                       PartOutcome& part) {
    // The parser allows at most 3600 seconds, so the product is at most 3,600,000 and fits 32
    // bits.
    const std::uint32_t limitMs = arguments.partSeconds * 1000;
    const Deadline deadline(limitMs);
    const std::u16string where = winapi::fromWide(folder);
    // Exit codes 0 and 1 both come with a report, 1 meaning that a finding stops a command; any
    // other end counts as no answer.
    const auto answered = [](const process::ProcessResult& ran) {
        return ran.end == process::ProcessEnd::Exited && (ran.exitCode == 0 || ran.exitCode == 1);
    };
    // The load gets half the part: what is left is enough for a report without it.
    const std::uint32_t loadMs = limitMs / 2;
    process::ProcessResult text = runSibling(kDoctor, {u"--load", where}, loadMs);
    bool load = true;
    std::string loadTrouble;
    // A doctor that could not be started is not tried again, since leaving out --load would not
    // change that.
    if (!answered(text) && text.end != process::ProcessEnd::NotStarted) {
        loadTrouble = whyNoAnswer(text, CAMSUB_DOCTOR_FILE() " with the library's load", loadMs);
        if (loadTrouble.empty()) loadTrouble = CAMSUB_DOCTOR_FILE() " --load: " + firstLine(text.errorOutput);
        load = false;
        // With 120 s for the part, a load that hangs uses up 60 s and leaves about 60 s for this
        // run. The minimum of 1 ms keeps the limit above zero when the time is already gone.
        text = runSibling(kDoctor, {where}, std::max<std::uint32_t>(deadline.leftMs(), 1));
    }
    if (!answered(text)) {
        std::string why = whyNoAnswer(text, CAMSUB_DOCTOR_FILE(), limitMs);
        if (why.empty()) why = CAMSUB_DOCTOR_FILE() ": " + firstLine(text.errorOutput);
        part.detail = loadTrouble.empty() ? why : loadTrouble + "; " + why;
        return;
    }
    std::vector<std::u16string> jsonArguments{u"--json"};
    // Asked for again just when the first run got through with it, so that both reports describe
    // the same check and a crash is not repeated.
    if (load) jsonArguments.push_back(u"--load");
    jsonArguments.push_back(where);
    const std::uint32_t jsonMs = deadline.leftMs();
    process::ProcessResult json;
    // Set beforehand, so that with no time left for the run its absence is explained below as a
    // time-out.
    json.end = process::ProcessEnd::TimedOut;
    if (jsonMs > 0) json = runSibling(kDoctor, jsonArguments, jsonMs);
    // Added whatever became of the JSON run: the text report alone makes the part done, and a
    // missing JSON report is just mentioned in the detail.
    collection.files.push_back(
        {std::string(bundle::kDoctorText), bytesOf(text.output),
         "the installation doctor's report" + std::string(load ? ", the library's load tried" : "")});
    std::string detail =
        text.exitCode == 0 ? "every command can work" : "a finding stops a command (doctor/report.txt)";
    if (answered(json)) {
        collection.files.push_back({std::string(bundle::kDoctorJson), bytesOf(json.output), "the same as JSON"});
    } else {
        const std::string why = whyNoAnswer(json, CAMSUB_DOCTOR_FILE() " --json", limitMs);
        detail += "; no JSON report: " + (why.empty() ? firstLine(json.errorOutput) : why);
    }
    if (!loadTrouble.empty()) detail += "; " + loadTrouble;
    part.done = true;
    part.detail = detail;
}

void recordLibrary(const CollectArguments& arguments, Collection& collection, PartOutcome& part) {
    const std::uint32_t limitMs = arguments.partSeconds * 1000;
    // Has to stay in scope until the recording has been read back below.
    const TemporaryFolder temporary;
    if (!temporary.error().empty()) {
        part.detail = "no temporary folder for the recording: " + temporary.error();
        return;
    }
    const std::wstring scenarioPath = winapi::join(temporary.path(), winapi::toWide(scenario::kScenarioFile));
    // A part of 120 s would give 15000 ms and is held to 10000; 40 s gives 5000; 4 s would give
    // 500 and is raised to 1000.
    const std::uint32_t callMs = std::clamp(limitMs / kCallsPerPart, kShortestCallMs, kLongestCallMs);
    // Every device number the subprogram takes, so that a replay answers for
    // each as the customer's library did, beyond its count of cameras too.
    std::vector<std::u16string> recorderArguments{u"--out",        winapi::fromWide(scenarioPath),
                                                  u"--timeout-ms", decimal(callMs),
                                                  u"--devices",    decimal(CAMSUB_DEVICE_NUMBER_COUNT)};
    if (!arguments.keepSerials) recorderArguments.push_back(u"--mask-serials");
    const process::ProcessResult ran = runSibling(kRecorder, recorderArguments, limitMs);
    // Unlike the doctor's, an exit code of 1 is a failure here.
    if (ran.end != process::ProcessEnd::Exited || ran.exitCode != 0) {
        const std::string why = whyNoAnswer(ran, winapi::toUtf8(std::wstring(kRecorder)), limitMs);
        // The reason comes from the first source that has one: how the process ended, the first
        // line of its error output, or else its exit code.
        part.detail = why.empty() ? firstLine(ran.errorOutput) : why;
        if (part.detail.empty()) {
            part.detail =
                winapi::toUtf8(std::wstring(kRecorder)) + " ended with exit code " + std::to_string(ran.exitCode);
        }
        return;
    }
    // Read before anything is added, so that a recording that cannot be read back leaves no
    // summary of it in the bundle either.
    const FileRead scenario = readFile(scenarioPath, kMostTextBytes);
    if (!scenario.error.empty()) {
        part.detail = "the recording could not be read back: " + scenario.error;
        return;
    }
    collection.files.push_back(
        {bundle::scenarioEntry(), scenario.bytes, "what the camera library answered, as a scenario for the simulator"});
    collection.files.push_back({std::string(bundle::kRecordingSummary), bytesOf(ran.output), "the recording in short"});
    // The detail runs from "faults: " to the end of that line; an output without it leaves the
    // detail empty, and the part is done all the same.
    const std::size_t faults = ran.output.find("faults: ");
    part.done = true;
    part.detail = faults == std::string::npos ? std::string() : firstLine(std::string_view(ran.output).substr(faults));
}

// What the dump thread fills in place of the Collection, so that a thread given up on cannot
// change a bundle being assembled.
struct DumpsFound {
    std::vector<CollectedFile> files;
    std::string detail;
    bool done = false;
};

void collectDumps(const std::wstring& folder, DumpsFound& found) {
    if (!winapi::isFolder(folder)) {
        found.detail = "the dump folder " + winapi::toUtf8(folder) + " does not exist";
        return;
    }
    std::vector<DumpFolderFile> files;
    WIN32_FIND_DATAW entry{};
    const winapi::ScopedFindHandle search(::FindFirstFileW(winapi::join(folder, L"*").c_str(), &entry));
    if (search.valid()) {
        do {
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
            // Windows gives size and time as two 32-bit halves: a high half of 1 with a low half
            // of 0 is 4,294,967,296 bytes.
            files.push_back(
                {winapi::fromWide(entry.cFileName), (std::uint64_t{entry.nFileSizeHigh} << 32) | entry.nFileSizeLow,
                 (std::uint64_t{entry.ftLastWriteTime.dwHighDateTime} << 32) | entry.ftLastWriteTime.dwLowDateTime});
        } while (::FindNextFileW(search.get(), &entry));
    }
    const DumpChoice choice = chooseDumps(files, kDumpBudget, bundle::kMostDumpFiles);
    std::uint64_t bytes = 0;
    std::string unread;
    for (const std::u16string& name : choice.taken) {
        const bool dump = isDumpFile(name);
        // A name the archive cannot carry (too long, or one Windows would not
        // extract) leaves its file out, not the bundle.
        const std::string entry = std::string(bundle::kDumps) + encodeUtf8(name);
        if (const std::string_view why = archive::unsafeEntryNameReason(entry); !why.empty()) {
            unread += (unread.empty() ? "" : ", ") + encodeUtf8(name) + ": " + std::string(why);
            continue;
        }
        // Limited again, because a file can have grown since the folder was listed.
        const FileRead read = readFile(winapi::join(folder, winapi::toWide(name)), kDumpBudget);
        if (!read.error.empty()) {
            unread += (unread.empty() ? "" : ", ") + encodeUtf8(name) + ": " + read.error;
            continue;
        }
        bytes += read.bytes.size();
        // The last value marks a dump as binary: assembleBundle then overwrites names in place and
        // keeps its offsets, while a fault line is scrubbed as text and may change length.
        found.files.push_back({entry, read.bytes, dump ? "a crash dump" : "the fault line the crash wrote", dump});
    }
    // Files that could not be taken do not fail the part; the detail names each with its reason.
    found.done = true;
    found.detail = std::to_string(found.files.size()) + " files, " + std::to_string(bytes) + " bytes, from " +
                   winapi::toUtf8(folder);
    if (!choice.skipped.empty()) {
        found.detail += "; " + std::to_string(choice.skipped.size()) + " older or larger left out (" +
                        std::to_string(kDumpBudget >> 20) + " MB and " + std::to_string(bundle::kMostDumpFiles) +
                        " files at most)";
    }
    if (!unread.empty()) found.detail += "; not taken: " + unread;
}

void takeDumps(const CollectArguments& arguments, Collection& collection, PartOutcome& part) {
    std::wstring folder = winapi::toWide(arguments.dumps);
    // A folder given with --dumps goes before the environment variable.
    if (folder.empty()) {
        folder = winapi::environmentVariable(L"CAMSUB_DUMP_FOLDER");
    }
    if (folder.empty()) {
        // Having no dump folder is a normal state, so the part counts as done and the detail tells
        // how to set one.
        part.done = true;
        part.detail = "no dump folder is set (CAMSUB_DUMP_FOLDER, or --dumps FOLDER): none looked for";
        return;
    }
    folder = winapi::fullPath(folder);
    // The folder is captured by value because the thread can outlive this call; a reference to it,
    // or to the collection, would then dangle.
    const auto found = runWithin<DumpsFound>(arguments.partSeconds * 1000,
                                             [folder](DumpsFound& result) { collectDumps(folder, result); });
    // After a time-out no dump is taken, not even those the thread had already read.
    if (found == nullptr) {
        part.detail = tooLate(arguments.partSeconds);
        return;
    }
    collection.files.insert(collection.files.end(), found->files.begin(), found->files.end());
    part.done = found->done;
    part.detail = found->detail;
}

void describeMachine(const CollectArguments& arguments, const std::wstring& folder, Collection& collection,
                     PartOutcome& part) {
    const auto facts = runWithin<MachineFacts>(arguments.partSeconds * 1000,
                                               [folder](MachineFacts& result) { result = gatherMachineFacts(folder); });
    if (facts == nullptr) {
        part.detail = tooLate(arguments.partSeconds);
        return;
    }
    // The JSON becomes a file and the text goes into the summary, both made from the same facts.
    collection.files.push_back({std::string(bundle::kMachine), bytesOf(machineFactsJson(*facts)),
                                "Windows, the code pages and each module's size, version and SHA-256"});
    collection.machineText = machineFactsText(*facts);
    part.done = true;
    part.detail = std::to_string(facts->modules.size()) + " modules described";
}

}  // namespace

Collection collect(const CollectArguments& arguments, const std::wstring& subprogramFolder, const Progress& progress) {
    Collection collection;
    // The outcome starts as not done, so a part that returns early counts as failed unless it says
    // otherwise. Progress hears the title before it is moved into the outcome, and the outcome
    // before that is moved into the list.
    const auto run = [&](std::string title, auto part) {
        progress.partStarts(title);
        PartOutcome outcome;
        outcome.title = std::move(title);
        part(outcome);
        progress.partEnded(outcome);
        collection.parts.push_back(std::move(outcome));
    };
    // The order of these calls is the order of the parts in the summary and of the files in the
    // archive.
    run("installation check",
        [&](PartOutcome& part) { checkInstallation(arguments, subprogramFolder, collection, part); });
    run("camera library recording", [&](PartOutcome& part) { recordLibrary(arguments, collection, part); });
    run("crash dumps", [&](PartOutcome& part) { takeDumps(arguments, collection, part); });
    run("machine facts", [&](PartOutcome& part) { describeMachine(arguments, subprogramFolder, collection, part); });
    return collection;
}

}  // namespace camsub::support::win32
