/*
 * Runs the doctor as a console program: the arguments settle which folder to look at, the probe
 * gathers facts from it, the diagnosis judges them, and one of two formatters prints both. Help
 * and version end with 0 before a folder is looked at; wrong arguments and a path that is no
 * folder end with 2 and the usage on stderr.
 */
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "doctor/diagnosis.h"
#include "doctor/doctor_arguments.h"
#include "doctor/report.h"
#include "doctor/win32/installation_probe.h"
#include "doctor/win32/paths.h"
#include "text/utf8.h"
#include "winapi/error_mode.h"
#include "winapi/wide_text.h"
#include "winapi/paths.h"

namespace {

constexpr int kWrongArguments = 2;

// UTF-8 through the C runtime's streams in text mode, as the subprogram writes.
void write(std::FILE* stream, std::u16string_view text) {
    const std::string bytes = camsub::encodeUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    using namespace camsub::doctor;
    // A DLL that cannot be found must not stop the doctor with a dialog box.
    ::SetErrorMode(camsub::winapi::kNoLoadDialogs);

    std::vector<std::u16string_view> arguments;
    // Starts at 1 to pass over the program name. On Windows wchar_t is a 16-bit unit like
    // char16_t, and the views borrow argv's text, which outlives them.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    const ParsedArguments parsed = parseDoctorArguments(arguments);
    if (!parsed.ok) {
        write(stderr, u"camsub-doctor: " + parsed.error + u"\n" + std::u16string(kDoctorUsage) + u"\n");
        return kWrongArguments;
    }
    // Tested before the version, so help wins when both are set.
    if (parsed.arguments.help) {
        write(stdout, std::u16string(kDoctorUsage) + u"\n\n" + std::u16string(kDoctorHelp));
        return 0;
    }
    if (parsed.arguments.version) {
        write(stdout, std::u16string(u"camsub-doctor ") + CAMSUB_DOCTOR_VERSION + u"\n");
        return 0;
    }

    // Without a folder argument the doctor examines the one it lies in itself.
    const std::wstring folder = parsed.arguments.folder.empty()
                                    ? camsub::winapi::ownFolder()
                                    : win32::fullFolder(camsub::winapi::toWide(parsed.arguments.folder));
    if (!camsub::winapi::isFolder(folder)) {
        write(stderr, u"camsub-doctor: not a folder: " + camsub::winapi::fromWide(folder) + u"\n" +
                          std::u16string(kDoctorUsage) + u"\n");
        return kWrongArguments;
    }

    InstallationFacts facts = win32::examineInstallation(folder, parsed.arguments.load);
    // Set here, before the formatters run, because examineInstallation leaves this field unfilled.
    facts.doctorVersion = CAMSUB_DOCTOR_VERSION;
    const Diagnosis diagnosis = diagnose(facts);
    write(stdout, parsed.arguments.json ? formatJson(facts, diagnosis) : formatTable(facts, diagnosis));
    // The exit code comes from the diagnosis alone, so --json does not change it.
    return diagnosis.exitCode();
}
