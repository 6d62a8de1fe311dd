// camsub-record.exe: records what ORVIZIL_CAM.dll beside it answers, as a
// scenario for the camera-library simulator. The library is only ever called
// in worker processes (this program started again with --worker), so a crash
// or a hang of the library is recorded instead of ending the recording.

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "record/record_arguments.h"
#include "record/recording.h"
#include "record/worker_protocol.h"
#include "scenario/scenario_words.h"
#include "record/scenario_text.h"
#include "record/win32/output_file.h"
#include "record/win32/worker_library.h"
#include "record/win32/worker_process.h"
#include "text/utf8.h"
#include "winapi/error_mode.h"
#include "winapi/module_path.h"
#include "winapi/paths.h"
#include "winapi/wide_text.h"

namespace {

using namespace camsub::record;

constexpr int kRecorded = 0;
constexpr int kLibraryNotLoaded = 3;
constexpr int kNotWritten = 4;
constexpr int kWorkerNotStarted = 5;
constexpr int kWrongArguments = 64;
// A worker's lines say how its task went; its exit code says nothing more,
// and is never the C runtime's abort's.
constexpr int kWorkerEnded = 0;

void write(std::FILE* stream, std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stream); }

// Where a worker's lines go: the pipe its recorder handed on, or, for a
// worker started by hand, the standard output.
HANDLE protocolPipe = nullptr;

// Each line straight to the handle, so that every line written before a
// crash of the library has reached the recorder.
void writeLine(std::string_view line) {
    const std::string withEnd = std::string(line) + "\n";
    DWORD written = 0;
    ::WriteFile(protocolPipe, withEnd.data(), static_cast<DWORD>(withEnd.size()), &written, nullptr);
}

// A crash of the library ends the worker at once with the exception's code,
// without a debugger and without unloading anything. An access violation
// first says whether it read, wrote or executed: one fixed line, written
// without the heap, whatever state the library left the process in.
LONG WINAPI endOnUnhandledException(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 1 &&
        record.ExceptionInformation[0] <= 9) {
        std::array<char, protocol::kAccess.size() + 3> line{};
        std::copy(protocol::kAccess.begin(), protocol::kAccess.end(), line.begin());
        line[line.size() - 3] = ' ';
        line[line.size() - 2] = static_cast<char>('0' + record.ExceptionInformation[0]);
        line[line.size() - 1] = '\n';
        DWORD written = 0;
        ::WriteFile(protocolPipe, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    ::TerminateProcess(::GetCurrentProcess(), record.ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

int runWorker(const WorkerTask& task) {
    protocolPipe = task.protocolPipe != 0 ? reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(task.protocolPipe))
                                          : ::GetStdHandle(STD_OUTPUT_HANDLE);
    // From here on the recorder's time-out runs.
    writeLine(protocol::kStarted);
    ::SetUnhandledExceptionFilter(endOnUnhandledException);
    const auto library = win32::loadCameraLibrary();
    if (library == nullptr) {
        writeLine(protocol::kNotLoaded);
        return kWorkerEnded;
    }
    writeLine(protocol::kLoaded);
    runWorkerTask(task, *library, writeLine);
    return kWorkerEnded;
}

int record(const RecordArguments& arguments) {
    const std::wstring program = camsub::winapi::modulePath(nullptr);
    // The workers are this program again, and the library is looked for beside it.
    if (program.empty()) {
        write(stderr, "camsub-record: its own path cannot be had\n");
        return kWorkerNotStarted;
    }
    const std::wstring out = arguments.out.empty()
                                 ? camsub::winapi::join(camsub::winapi::folderOf(program),
                                                        camsub::winapi::toWide(camsub::scenario::kScenarioFile))
                                 : camsub::winapi::fullPath(camsub::winapi::toWide(arguments.out));
    // Refused before the library is touched: nothing is recorded for nothing.
    if (!arguments.force && (camsub::winapi::isFile(out) || camsub::winapi::isFolder(out))) {
        write(stderr, "camsub-record: " + camsub::winapi::toUtf8(out) + " exists; give --force to overwrite it\n");
        return kNotWritten;
    }
    win32::WorkerProcesses workers(program, arguments.timeoutMs);
    Recording recording = recordLibrary(workers, arguments);
    if (!recording.workerStarted) {
        write(stderr, "camsub-record: the worker process could not be started or waited for\n");
        return kWorkerNotStarted;
    }
    if (recording.loadFault) {
        write(stderr,
              "camsub-record: " + loadFaultText(*recording.loadFault, arguments.timeoutMs) + "; nothing was written\n");
        return kLibraryNotLoaded;
    }
    if (!recording.loaded) {
        write(stderr, "camsub-record: " CAMSUB_CAMERA_LIBRARY_FILE() " could not be loaded from " +
                          camsub::winapi::toUtf8(camsub::winapi::folderOf(program)) + " or the system folders\n");
        return kLibraryNotLoaded;
    }
    if (arguments.maskSerials) maskSerials(recording);
    if (const std::string failure = win32::writeFile(out, scenarioText(recording), arguments.force); !failure.empty()) {
        write(stderr, "camsub-record: cannot write " + camsub::winapi::toUtf8(out) + ": " + failure + "\n");
        return kNotWritten;
    }
    write(stdout, summaryText(recording, camsub::winapi::toUtf8(out), arguments.maskSerials));
    return kRecorded;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // A DLL that cannot be found must not stop the recorder with a dialog box.
    ::SetErrorMode(camsub::winapi::kNoDialogs);
    std::vector<std::u16string_view> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    const ParsedArguments parsed = parseRecordArguments(arguments);
    if (!parsed.ok) {
        write(stderr,
              "camsub-record: " + camsub::encodeUtf8(parsed.error) + "\n" + camsub::encodeUtf8(kRecordUsage) + "\n");
        return kWrongArguments;
    }
    if (parsed.worker) return runWorker(*parsed.worker);
    if (parsed.help) {
        write(stdout, camsub::encodeUtf8(kRecordUsage) + "\n\n" + camsub::encodeUtf8(kRecordHelp));
        return kRecorded;
    }
    return record(parsed.arguments);
}
