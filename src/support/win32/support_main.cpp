// camsub-support.exe: what an integrator needs from a customer's machine when
// a camera command misbehaves, collected into one .zip (the doctor's
// judgement, a recording of the camera library, the recent dumps, the
// machine's facts); and, on the integrator's machine, that bundle replayed.

#include <windows.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "support/support_arguments.h"
#include "support/win32/bundle_assembly.h"
#include "support/win32/bundle_file.h"
#include "support/win32/collection.h"
#include "support/win32/private_names.h"
#include "support/win32/replay.h"
#include "text/utf8.h"
#include "winapi/error_mode.h"
#include "winapi/paths.h"
#include "winapi/wide_text.h"

namespace {

using namespace camsub::support;

// The exit codes that kHelp promises at its end; change them together.
constexpr int kDone = 0;
constexpr int kNotDone = 1;
constexpr int kWrongArguments = 2;

std::string helpText() {
    return "Collects what the camera application's integrator needs when a camera command\n"
           "misbehaves on this machine into one .zip, named with the date and time:\n"
           "the installation doctor's report, a recording of the camera library beside\n"
           "camsub-support.exe, the newest crash dumps and their fault lines, and the\n"
           "machine's facts. Read summary.txt in it before you send it.\n"
           "\n"
           "  --out FOLDER         where the bundle goes (default: the current folder)\n"
           "  --dumps FOLDER       the dump folder (default: CAMSUB_DUMP_FOLDER's)\n"
           "  --keep-serials       keep the cameras' serial numbers (masked by default)\n"
           "  --time-limit SECONDS what each part may take (default: " +
           std::to_string(kDefaultPartSeconds) +
           ")\n"
           "\n"
           "--replay BUNDLE FOLDER lays out a bundle in FOLDER (new or empty): the\n"
           "subprogram beside this program, the testbed's camera-library simulator\n"
           "(--simulator gives another) and the customer's recording, and prints the\n"
           "doctor's verdicts and the faults at the customer's.\n"
           "\n"
           "Exit code: 0 the bundle was written (parts that failed are in its summary)\n"
           "or laid out; 1 no bundle was written, or the bundle was refused or not laid\n"
           "out (the reason on standard error); 2 wrong arguments.\n";
}

// Flushed at once, because a part's title is printed without a line end and must be seen while the
// part still runs.
void write(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// Started by a double-click, the program has a console of its own, which
// closes with it: the reader is given the time to read it.
void waitWhenTheConsoleIsOurs() {
    // Two slots are enough to tell "only us" from "others too". A shell that started the program
    // is attached as well and makes the count 2 or more; a failed call gives 0. Both return
    // without waiting.
    DWORD processes[2];
    if (::GetConsoleProcessList(processes, 2) != 1) return;
    write(stdout, "\nPress Enter to close this window.\n");
    std::getchar();
}

// Fills both forms of the time from a single clock reading, so the time given to the archive and
// the one in the summary and the bundle's name cannot differ by a tick.
LocalTime localNow(camsub::archive::DosTime& dosTime) {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    dosTime = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

std::string madeAtText(const LocalTime& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

// Checks the folder, collects, assembles, then writes. Failures of the folder, the assembly or the
// writing end in kNotDone with the reason on stderr; a failed part is only reported as progress,
// and the run goes on.
int collectBundle(const CollectArguments& arguments) {
    const std::wstring folder =
        camsub::winapi::fullPath(arguments.out.empty() ? std::wstring(L".") : camsub::winapi::toWide(arguments.out));
    // Asked before anything is collected, so that a folder that cannot be written to costs the
    // user no waiting: each part may take up to its time limit.
    if (const std::string why = win32::checkWritableFolder(folder); !why.empty()) {
        write(stderr,
              "camsub-support: no bundle can be written into " + camsub::winapi::toUtf8(folder) + ": " + why + "\n");
        return kNotDone;
    }
    const std::wstring subprogramFolder = camsub::winapi::ownFolder();
    write(stdout, "camsub-support: collecting for " + camsub::winapi::toUtf8(subprogramFolder) + "\n");
    win32::Progress progress;
    // Captured by reference below, so it has to outlive the last call of partStarts; collect runs
    // within this scope.
    int number = 0;
    // Opens a line that partEnded finishes, such as "[2/4] title: done, detail". The 4 is fixed
    // text and has to follow the number of parts that collect announces.
    progress.partStarts = [&](const std::string& title) {
        char step[16];
        std::snprintf(step, sizeof step, "[%d/4] ", ++number);
        write(stdout, step + title + ": ");
    };
    progress.partEnded = [](const PartOutcome& part) {
        write(stdout,
              std::string(part.done ? "done" : "failed") + (part.detail.empty() ? "" : ", " + part.detail) + "\n");
    };
    const PrivateNames names = win32::privateNames();
    win32::Collection collection = win32::collect(arguments, subprogramFolder, progress);
    camsub::archive::DosTime dosTime{};
    // Taken after the collection, so the bundle carries the time at which it was put together, not
    // the time the program started.
    const LocalTime madeAt = localNow(dosTime);
    SummaryFacts facts;
    facts.version = CAMSUB_SUPPORT_VERSION;
    facts.madeAt = madeAtText(madeAt);
    facts.serialsMasked = !arguments.keepSerials;
    // The collection is moved from here and must not be read afterwards.
    const win32::BundleBytes bundle = win32::assembleBundle(std::move(collection), facts, names, dosTime);
    if (!bundle.error.empty()) {
        write(stderr, "camsub-support: no bundle was written: " + bundle.error + "\n");
        return kNotDone;
    }
    const win32::WrittenBundle written = win32::writeBundle(folder, madeAt, bundle.bytes);
    if (!written.error.empty()) {
        write(stderr, "camsub-support: no bundle was written: " + written.error + "\n");
        return kNotDone;
    }
    write(stdout, "Bundle written: " + camsub::winapi::toUtf8(written.path) + "\n");
    return kDone;
}

// The report goes to stdout only when the bundle was laid out; otherwise the error alone goes to
// stderr.
int replay(const ReplayArguments& arguments) {
    const win32::ReplayOutcome outcome = win32::replayBundle(arguments);
    if (!outcome.error.empty()) {
        write(stderr, "camsub-support: " + outcome.error + "\n");
        return kNotDone;
    }
    write(stdout, outcome.report);
    return kDone;
}

int run(int argc, wchar_t** argv) {
    std::vector<std::u16string_view> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    const ParsedArguments parsed = parseSupportArguments(arguments);
    if (!parsed.ok) {
        write(stderr,
              "camsub-support: " + camsub::encodeUtf8(parsed.error) + "\n" + camsub::encodeUtf8(kSupportUsage) + "\n");
        return kWrongArguments;
    }
    if (parsed.help) {
        write(stdout, camsub::encodeUtf8(kSupportUsage) + "\n\n" + helpText());
        return kDone;
    }
    return parsed.replay ? replay(*parsed.replay) : collectBundle(parsed.collect);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // The programs it starts inherit it: a missing DLL or a crash fails them without a dialog.
    const camsub::winapi::ThreadErrorMode errorMode(camsub::winapi::kNoDialogs);
    int exitCode = kNotDone;
    try {
        exitCode = run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Said without asking for memory.
        std::fputs("camsub-support: out of memory; stopped\n", stderr);
    }
    waitWhenTheConsoleIsOurs();
    return exitCode;
}
