#include "fault/win32/fault_report.h"

#include <windows.h>

#include <psapi.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cwchar>
#include <string_view>

#include "fault/exception_codes.h"
#include "fault/fault_line.h"
#include "fault/win32/minidump.h"
#include "orvizil/camsub_client.h"
#include "winapi/error_mode.h"
#include "winapi/scoped_handle.h"

namespace camsub::fault::win32 {
namespace {

// The whole report, dump included, within this time; then the process ends
// anyway. Under Wine, dbghelp takes seconds for a dump of this small process
// (3 to 11 s measured on a busy machine); on Windows it is quick.
constexpr DWORD kReportMilliseconds = 30000;
// What the faulting thread keeps for the report after a stack overflow.
constexpr ULONG kStackKeptForTheReport = 32 * 1024;
// The report's own thread: the dump library's calls are deep.
constexpr SIZE_T kReportStackBytes = 512 * 1024;

// One fault is reported; what happens during its report is not.
struct Report {
    // The run note the executable exports: a global, so a fault after wmain still finds it.
    CamsubRunNote* note = nullptr;
    std::atomic<DWORD> faultingThread{0};
    EXCEPTION_POINTERS* exception = nullptr;  // null after an abort
    DWORD exitCode = 0;
    // Filled by the report's thread, read by the faulting thread after its wait.
    std::atomic<bool> moduleKnown{false};
    char module[MAX_PATH * 3] = {};
    std::uint64_t moduleBase = 0;
    bool dumpRequested = false;
    DumpResult dump;
    std::atomic<bool> lineTaken{false};
};

Report report;

[[noreturn]] void endProcess(DWORD exitCode) {
    ::TerminateProcess(::GetCurrentProcess(), exitCode);
    ::ExitProcess(exitCode);
}

// UTF-8 into a fixed buffer; empty when it does not fit.
std::string_view utf8(const wchar_t* text, char* buffer, int capacity) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, capacity, nullptr, nullptr);
    return length > 0 ? std::string_view(buffer, static_cast<std::size_t>(length - 1)) : std::string_view();
}

// The module that holds `address`, found without the loader's lock, which the
// faulting thread may hold: the image mapping's base and its file name.
void findModule(const void* address) {
    MEMORY_BASIC_INFORMATION region{};
    wchar_t path[MAX_PATH * 2];
    if (::VirtualQuery(address, &region, sizeof region) == sizeof region && region.Type == MEM_IMAGE &&
        ::K32GetMappedFileNameW(::GetCurrentProcess(), region.AllocationBase, path, std::size(path)) != 0) {
        const wchar_t* name = std::wcsrchr(path, L'\\');
        utf8(name != nullptr ? name + 1 : path, report.module, sizeof report.module);
        report.moduleBase = reinterpret_cast<std::uintptr_t>(region.AllocationBase);
    }
    report.moduleKnown.store(true, std::memory_order_release);
}

void writeDumpIfRequested() {
    wchar_t folder[MAX_PATH * 2];
    const DWORD length = ::GetEnvironmentVariableW(L"CAMSUB_DUMP_FOLDER", folder, std::size(folder));
    if (length == 0) return;
    report.dumpRequested = true;
    if (length >= std::size(folder)) {
        report.dump.outcome = DumpOutcome::NameTooLong;
        return;
    }
    MINIDUMP_EXCEPTION_INFORMATION exception{report.faultingThread.load(), report.exception, FALSE};
    writeDump(::GetCurrentProcess(), ::GetCurrentProcessId(), {folder, length},
              report.exception != nullptr ? &exception : nullptr, report.dump);
}

// The fault line beside its whole dump, as the dump's name with ".txt": whoever
// collects the dumps from the folder has what crashed without the parent's
// log. Created new and written in one call; a line not written whole is
// deleted. Nothing of the report depends on it.
void writeLineBesideDump(std::string_view line) {
    constexpr std::wstring_view kDump = L".dmp";
    constexpr std::wstring_view kLine = L".txt";
    std::array<wchar_t, MAX_PATH> path = report.dump.path;
    const std::wstring_view dump(path.data());
    if (!dump.ends_with(kDump)) return;
    std::wmemcpy(path.data() + dump.size() - kLine.size(), kLine.data(), kLine.size());
    const winapi::ScopedFileHandle file(
        ::CreateFileW(path.data(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return;
    DWORD written = 0;
    if (!::WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
        written != line.size()) {
        FILE_DISPOSITION_INFO dispose{TRUE};
        ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &dispose, sizeof dispose);
    }
}

// Once, from whichever thread gets to it first.
void writeLine(bool timedOut) {
    if (report.lineTaken.exchange(true)) return;
    FaultFacts facts;
    facts.abort = report.exception == nullptr;
    if (!facts.abort) {
        const EXCEPTION_RECORD& record = *report.exception->ExceptionRecord;
        facts.code = record.ExceptionCode;
        facts.address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
        if (record.ExceptionCode == kAccessViolation && record.NumberParameters >= 2) {
            facts.access = MemoryAccess{record.ExceptionInformation[0], record.ExceptionInformation[1]};
        }
    }
    if (report.moduleKnown.load(std::memory_order_acquire)) {
        facts.module = report.module;
        facts.moduleBase = report.moduleBase;
    }
    facts.addressDigits = 2 * sizeof(void*);
    const platform::RunNote note(*report.note);
    facts.cameraExport = note.cameraExport();
    facts.command = note.command();
    facts.device = note.device();
    char path[MAX_PATH * 3];
    if (report.dumpRequested) {
        facts.dump = timedOut ? DumpOutcome::TimedOut : report.dump.outcome;
        facts.dumpText = utf8(report.dump.path.data(), path, sizeof path);
        facts.dumpError = report.dump.error;
    }
    const FaultLine line = formatFaultLine(facts);
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line.text().data(), static_cast<DWORD>(line.text().size()), &written,
                nullptr);
    if (facts.dump == DumpOutcome::Written) writeLineBesideDump(line.text());
}

DWORD WINAPI reportOnItsOwnThread(void*) {
    if (report.exception != nullptr) findModule(report.exception->ExceptionRecord->ExceptionAddress);
    writeDumpIfRequested();
    writeLine(false);
    return 0;
}

[[noreturn]] void reportAndEnd(EXCEPTION_POINTERS* exception, DWORD exitCode) {
    const DWORD self = ::GetCurrentThreadId();
    DWORD none = 0;
    if (!report.faultingThread.compare_exchange_strong(none, self)) {
        // A fault during the report. On the faulting thread itself there is no
        // one left to wait for; any other thread (the report's own among them)
        // stops here, and the faulting thread ends the process when its wait is over.
        if (none == self) endProcess(report.exitCode);
        for (;;) ::Sleep(INFINITE);
    }
    report.exception = exception;
    report.exitCode = exitCode;
    const winapi::ScopedKernelHandle thread(::CreateThread(nullptr, kReportStackBytes, reportOnItsOwnThread, nullptr,
                                                           STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread.valid()) {
        reportOnItsOwnThread(nullptr);
    } else if (::WaitForSingleObject(thread.get(), kReportMilliseconds) != WAIT_OBJECT_0) {
        writeLine(true);
    }
    endProcess(exitCode);
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception) {
    reportAndEnd(exception, exception->ExceptionRecord->ExceptionCode);
}

// A stack overflow is reported as it happens: under Wine the exception's
// dispatch itself runs out of stack before an unhandled-exception filter is
// reached, and nothing can carry on after one anyway.
LONG WINAPI onFirstChance(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode == kStackOverflow) reportAndEnd(exception, kStackOverflow);
    return EXCEPTION_CONTINUE_SEARCH;
}

void onAbort(int) { reportAndEnd(nullptr, CAMSUB_CLIENT_ABORT_EXIT_CODE); }

}  // namespace

void installFaultReport(CamsubRunNote& note) {
    report.note = &note;
    // The error mode of the thread, not of the process: a program the
    // subprogram starts (the main application, command 4) keeps its own.
    ::SetThreadErrorMode(winapi::kNoCrashDialog, nullptr);
    ULONG kept = kStackKeptForTheReport;
    ::SetThreadStackGuarantee(&kept);
    ::AddVectoredExceptionHandler(1, onFirstChance);
    ::SetUnhandledExceptionFilter(onUnhandledException);
    std::signal(SIGABRT, onAbort);
}

}  // namespace camsub::fault::win32
