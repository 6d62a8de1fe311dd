/*
 * Picks the dump folder, writes the dump of a run that hit its time-out, and words what is known
 * about the hang. The three are used in that order: the folder goes into a HangDump, dumpHungRun
 * fills in its result during the run, and describeHang turns that result and the run's output into
 * text.
 */
#include "hang_report.h"

#include <windows.h>

#include "toolkit/text_encoding.h"

namespace camsub::host {

std::wstring hangDumpFolder(const std::filesystem::path& option) {
    if (!option.empty()) return option.wstring();
    wchar_t folder[MAX_PATH * 2];
    const DWORD length = ::GetEnvironmentVariableW(L"CAMSUB_DUMP_FOLDER", folder, std::size(folder));
    // The call returns 0 for an unset variable and the size needed when the buffer is too small.
    // Both mean no dump here, so a folder name of 520 characters or more is not cut but dropped.
    return length > 0 && length < std::size(folder) ? std::wstring(folder, length) : std::wstring();
}

void dumpHungRun(void* hangDump, void* process, std::uint32_t processId) {
    auto& dump = *static_cast<HangDump*>(hangDump);
    fault::win32::writeDump(process, processId, dump.folder, nullptr, dump.result);
}

std::string describeHang(const CamsubClientResult& run, const fault::win32::DumpResult& dump) {
    // Line ends at the tail are removed first, or the last line would come out empty: "a\r\nb\r\n"
    // gives "b".
    std::string_view lines(run.output, run.outputLength);
    while (!lines.empty() && (lines.back() == '\n' || lines.back() == '\r')) lines.remove_suffix(1);
    const std::size_t start = lines.find_last_of('\n');
    const std::string_view last = start == std::string_view::npos ? lines : lines.substr(start + 1);
    std::string text = last.empty() ? "camsub-host: it printed nothing\n"
                                    : "camsub-host: its last line was \"" + std::string(last) + "\"\n";
    if (run.hangKnown) {
        text += "camsub-host: it hung " +
                (run.hangExport != nullptr ? "in " + std::string(run.hangExport) : "outside the camera library") +
                ", command " + std::to_string(run.hangCommand) + ", device " + std::to_string(run.hangDevice) + "\n";
    }
    if (dump.outcome == fault::DumpOutcome::NotRequested) return text;
    fault::FaultLine line;
    line.append("camsub-host: hung subprogram");
    const std::string path = testbed::toUtf8(std::wstring(dump.path.data()));
    fault::appendDump(line, dump.outcome, path, dump.error);
    line.append("\n");
    return text + std::string(line.text());
}

}  // namespace camsub::host
