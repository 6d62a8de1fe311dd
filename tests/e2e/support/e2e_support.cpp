/*
 * Gives the tests temporary folders, parent-side blocks and child processes with captured output.
 * A run passes from runSubprogram or runHost through runProgram, which builds the command line, to
 * runRequest, which starts the process and repeats a start that died in the emulator. Folder and
 * block names share one process id and counter, so test processes running side by side do not
 * collide. Trouble with the surroundings is recorded by ADD_FAILURE, which fails the test but lets
 * it continue, so callers still get a value back.
 */
#include "e2e_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <iterator>
#include <system_error>

#include "toolkit/command_line.h"
#include "toolkit/program_folder.h"
#include "toolkit/text_encoding.h"

namespace camsub::e2e {
namespace {

std::atomic<unsigned> nextSerial{0};

// Process 4120 gets "4120-0", then "4120-1", whichever of folder or block asks first.
std::wstring processTag() { return std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(nextSerial++); }

}  // namespace

std::filesystem::path binFolder() { return testbed::programFolder(); }

TestFolder::TestFolder() {
    std::error_code error;
    path_ = std::filesystem::temp_directory_path(error) / (L"camsub-e2e-" + processTag());
    // Windows reuses process ids, so an earlier run may have left a folder of this name. It goes
    // first; create_directories also returns false for a folder that already exists, so leftovers
    // that could not be removed are reported.
    std::filesystem::remove_all(path_, error);
    if (!std::filesystem::create_directories(path_, error)) {
        ADD_FAILURE() << "cannot create the test folder " << path_.string() << ": " << error.message();
    }
}

TestFolder::~TestFolder() {
    std::error_code ignored;
    // The overload with an error code reports failures without throwing, which a destructor must
    // not do. Files still in use simply stay behind.
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TestFolder::copyFromBin(std::wstring_view fileName, std::wstring_view as) const {
    const std::filesystem::path source = binFolder() / fileName;
    const std::filesystem::path target = path_ / (as.empty() ? fileName : as);
    std::error_code error;
    if (!std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error)) {
        ADD_FAILURE() << "cannot copy " << source.string() << " to " << target.string() << ": " << error.message();
    }
    // The target is returned even after a failed copy; the failure is already recorded by then.
    return target;
}

std::wstring uniqueBlockName() { return L"Local\\camsub-e2e-" + processTag(); }

std::optional<ParentBlock> makeBlock(const BlockRequest& request) {
    auto block = ParentBlock::create(request);
    if (!block) {
        ADD_FAILURE() << "cannot make the parent's mapping: " << block.reason();
        return std::nullopt;
    }
    return std::move(*block);
}

void reportStartRetry(std::string_view what, std::string_view failure) {
    std::cout << "[ RETRY    ] " << what << " died inside Wine's start-up before it ran (" << failure
              << "); starting it once more" << std::endl;
}

// Only a start that died in the emulator is repeated, and only once; a second such death counts as
// a failure. Time-outs and crashes are returned without a failure, because some tests expect them.
RunResult runRequest(const process::ProcessRequest& request) {
    RunResult result = process::runProcess(request);
    if (result.end == ChildEnd::NotStarted && result.systemError == kStartDiedInEmulator) {
        reportStartRetry(std::filesystem::path(request.program).filename().string(), result.failure);
        result = process::runProcess(request);
    }
    if (result.end == ChildEnd::NotStarted) ADD_FAILURE() << result.failure;
    return result;
}

RunResult runProgram(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                     const std::filesystem::path& workingDirectory, std::chrono::milliseconds timeout) {
    process::ProcessRequest request;
    request.program = program.wstring();
    request.commandLine = testbed::buildCommandLine(program, arguments);
    request.workingDirectory = workingDirectory.wstring();
    request.timeoutMs = static_cast<std::uint32_t>(timeout.count());
    return runRequest(request);
}

RunResult runHost(const std::filesystem::path& host, const std::vector<std::wstring>& arguments,
                  const std::filesystem::path& workingDirectory, std::chrono::milliseconds timeout) {
    constexpr std::uint32_t kHostCouldNotStart = 126;
    // The colon closes the number, so code 5 would not match "system error 57:".
    const std::string emulatorStartDeath = "system error " + std::to_string(kStartDiedInEmulator) + ":";
    RunResult result = runProgram(host, arguments, workingDirectory, timeout);
    // Here the host itself ran and exited, so runRequest sees no failed start. The death shows
    // only in the host's exit code together with the system error in its text, and both are
    // required, since 126 alone does not name the cause.
    const auto diedAtStart = [&](const RunResult& run) {
        return run.end == ChildEnd::Exited && run.exitCode == kHostCouldNotStart &&
               (run.errorOutput.find(emulatorStartDeath) != std::string::npos ||
                run.output.find(emulatorStartDeath) != std::string::npos);
    };
    if (diedAtStart(result)) {
        reportStartRetry("the subprogram started by camsub-host", result.errorOutput + result.output);
        result = runProgram(host, arguments, workingDirectory, timeout);
    }
    return result;
}

RunResult runSubprogram(const TestFolder& folder, const std::vector<std::wstring>& arguments,
                        std::chrono::milliseconds timeout) {
    return runProgram(folder.path() / kSubprogram, arguments, folder.path(), timeout);
}

// Each line feed gets a carriage return, even one that already has it, so the text passed in must
// use bare "\n".
std::string crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string utf8(std::u16string_view text) { return testbed::toUtf8(text); }
std::string utf8(std::wstring_view text) { return testbed::toUtf8(text); }

std::u16string statusText(const SharedBlock& block) {
    // Without a terminator find returns the array's end, so the full text is taken and nothing
    // behind it is read.
    const auto end = std::find(std::begin(block.statusText), std::end(block.statusText), u'\0');
    return std::u16string(std::begin(block.statusText), end);
}

EnvironmentVariable::EnvironmentVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    // Windows limits a variable to 32767 characters, so this buffer holds the longest one and its
    // terminator.
    wchar_t buffer[32768];
    const DWORD length = ::GetEnvironmentVariableW(name, buffer, static_cast<DWORD>(std::size(buffer)));
    // A length of 0 leaves old_ unset, and the destructor then removes the variable.
    if (length > 0) old_ = std::wstring(buffer, length);
    ::SetEnvironmentVariableW(name, value.c_str());
}

// A null value deletes the variable. Two objects for the same name must end in reverse order, or
// the older value is not the one left in place.
EnvironmentVariable::~EnvironmentVariable() { ::SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

// Lists only the folder itself, not its subfolders, and in no particular order, so sort before
// comparing. A folder that cannot be opened throws.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

}  // namespace camsub::e2e
