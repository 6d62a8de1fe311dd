#include "simulator.h"

#include <cstring>
#include <optional>

#include "absent_exports.h"
#include "crashes.h"
#include "device_records.h"
#include "toolkit/line_log.h"
#include "toolkit/result.h"
#include "orvizil/camsub_camera_library.h"
#include "winapi/module_path.h"
#include "scenario/scenario_words.h"
#include "winapi/scoped_handle.h"
#include "winapi/wide_text.h"

namespace camlib {
namespace {

constexpr std::size_t kLongestScenario = 1 << 20;

struct State {
    std::wstring folder;
    std::optional<Scenario> scenario;
    // The record array ends right before a page that cannot be read, so that
    // a reader running past its readable bytes faults as it would in a real
    // library whose array ends there.
    camsub::winapi::ScopedVirtualMemory recordRegion;
    unsigned char* records = nullptr;
    std::int32_t pendingAnswersGiven = 0;
};

State& state() {
    static State instance;
    return instance;
}

std::wstring besideTheDll(const wchar_t* fileName) { return state().folder + L"\\" + fileName; }

// Straight to the handle, past the C runtime's stream that the host writes
// its own lines through: what lands in the host's pipe shows the order in
// which the host and the library wrote.
void writeStandardHandle(DWORD which, std::string_view text) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(which), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The scenario file's text; nullopt when there is none, which reads as no
// cameras without a report.
std::optional<camsub::testbed::Result<std::string>> readScenarioFile() {
    if (state().folder.empty()) return std::nullopt;
    const std::wstring path = besideTheDll(camsub::winapi::toWide(camsub::scenario::kScenarioFile).c_str());
    const camsub::winapi::ScopedFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return std::nullopt;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > static_cast<LONGLONG>(kLongestScenario)) {
        return camsub::testbed::Failure{"ORVIZIL_CAM.scenario larger than 1 MiB"};
    }
    std::string text(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!text.empty() && (!::ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr) ||
                          read != text.size())) {
        return camsub::testbed::Failure{"ORVIZIL_CAM.scenario cannot be read"};
    }
    return text;
}

Scenario loadScenario() {
    const auto text = readScenarioFile();
    if (!text) return {};
    std::string report;
    if (!*text) {
        report = text->reason();
    } else {
        camsub::scenario::ScenarioReading reading = camsub::scenario::readScenario(**text);
        if (reading.scenario) return std::move(*reading.scenario);
        report = "ORVIZIL_CAM.scenario:" + reading.error;
    }
    writeStandardHandle(STD_ERROR_HANDLE, std::string(CAMSUB_CAMERA_LIBRARY_FILE()) + ": " + report +
                                              "; answering as if no camera were connected\n");
    logCall("scenario rejected: " + report);
    return {};
}

// The first `readable` bytes of `bytes`, placed so that the next byte is the
// first of a reserved page that is never committed. Null when the region
// cannot be had.
unsigned char* placeBeforeUnreadablePage(const std::vector<unsigned char>& bytes, std::size_t readable) {
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize;
    const std::size_t committed = (readable + page - 1) / page * page;
    camsub::winapi::ScopedVirtualMemory region(::VirtualAlloc(nullptr, committed + page, MEM_RESERVE, PAGE_NOACCESS));
    if (!region.valid()) return nullptr;
    auto* base = static_cast<unsigned char*>(region.get());
    if (committed != 0 && ::VirtualAlloc(base, committed, MEM_COMMIT, PAGE_READWRITE) == nullptr) return nullptr;
    unsigned char* array = base + committed - readable;
    std::memcpy(array, bytes.data(), readable);
    state().recordRegion = std::move(region);
    return array;
}

// Returns only when the scenario gives `name` (an export, or the unload) no fault.
void actOutFault(std::string_view name, std::string_view call) {
    const std::optional<Fault> fault = scenario().faultOf(name);
    if (!fault) return;
    if (*fault == Fault::Hang) {
        logCall(std::string(call) + " hangs");
        for (;;) ::Sleep(INFINITE);
    }
    logCall(std::string(call) + " crashes");
    crash(scenario().crashKindOf(name));
}

}  // namespace

void attach(HMODULE self) {
    std::wstring path = camsub::winapi::modulePath(self);
    if (path.empty()) return;
    cutToFolder(path.data());
    state().folder = path.c_str();
    logCall("load");
    // Before LoadLibrary returns, so that no lookup ever sees an absent export.
    if (!removeExportNames(self, scenario().absentExports)) logCall("absent exports could not be removed");
}

void detach(bool atProcessExit) {
    const std::string unload = atProcessExit ? "unload at process exit" : "unload by FreeLibrary";
    actOutFault(kUnloadFault, unload);
    logCall(unload);
    if (scenario().announceUnload) {
        writeStandardHandle(STD_OUTPUT_HANDLE, std::string(CAMSUB_CAMERA_LIBRARY_FILE()) + ": " + unload + "\r\n");
    }
}

const Scenario& scenario() {
    State& current = state();
    if (!current.scenario) {
        current.scenario = loadScenario();
        const std::vector<unsigned char> records = buildDeviceRecords(current.scenario->cameras);
        if (!records.empty()) {
            current.records = placeBeforeUnreadablePage(records, current.scenario->listBytes.value_or(records.size()));
        }
    }
    return *current.scenario;
}

void* deviceRecords() {
    scenario();
    return state().records;
}

std::int32_t answerDeviceQuery(const char* exportName, std::int32_t deviceNo, std::int32_t Camera::*answer) {
    const std::string call = std::string(exportName) + "(" + std::to_string(deviceNo) + ")";
    actOutFault(exportName, call);
    const std::vector<Camera>& cameras = scenario().cameras;
    const bool known = deviceNo >= 0 && static_cast<std::size_t>(deviceNo) < cameras.size();
    const std::int32_t result = known ? cameras[static_cast<std::size_t>(deviceNo)].*answer : -1;
    logCall(call + " -> " + std::to_string(result));
    return result;
}

std::int32_t answerDeviceNum() {
    const std::string call = std::string(CAMSUB_EXPORT_GET_DEVICE_NUM) + "()";
    actOutFault(CAMSUB_EXPORT_GET_DEVICE_NUM, call);
    State& current = state();
    const std::int32_t count = current.pendingAnswersGiven < scenario().pendingAnswers ? -1 : scenario().deviceCount();
    if (count == -1) ++current.pendingAnswersGiven;
    logCall(call + " -> " + std::to_string(count));
    return count;
}

std::int32_t answerDeviceList(void** records) {
    const std::string call = std::string(CAMSUB_EXPORT_GET_DEVICE_LIST) + "(" +
                             (records == nullptr    ? "null"
                              : *records == nullptr ? "&null"
                                                    : "&set") +
                             ")";
    actOutFault(CAMSUB_EXPORT_GET_DEVICE_LIST, call);
    const bool nullList = scenario().nullList;
    // A null address is the caller's fault; nothing is written through it.
    if (records != nullptr) *records = nullList ? nullptr : deviceRecords();
    const std::int32_t count = scenario().listAnswer();
    logCall(call + " -> " + std::to_string(count) + (nullList ? ", list null" : ""));
    return count;
}

void logCall(std::string_view line) {
    if (state().folder.empty()) return;
    camsub::testbed::appendLine(besideTheDll(L"ORVIZIL_CAM.calls.log"), line, "\n");
}

}  // namespace camlib
