/*
 * Converts the program path and arguments from wide strings to u16string, has
 * process::buildCommandLine join and quote them, and converts the result back.
 */
#include "toolkit/command_line.h"

#include "process/command_line.h"
#include "winapi/wide_text.h"

namespace camsub::testbed {

std::wstring buildCommandLine(const std::filesystem::path& program, const std::vector<std::wstring>& arguments) {
    std::vector<std::u16string> texts;
    for (const std::wstring& argument : arguments) texts.push_back(winapi::fromWide(argument));
    return winapi::toWide(process::buildCommandLine(winapi::fromWide(program.wstring()), texts));
}

}  // namespace camsub::testbed
