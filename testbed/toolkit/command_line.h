#pragma once

// The quoting of camsub_client (process/command_line.h) for the stand-ins' wide texts.

#include <filesystem>
#include <string>
#include <vector>

namespace camsub::testbed {

// A command line that CommandLineToArgvW and the C runtime split back into
// exactly `program` and `arguments`.
std::wstring buildCommandLine(const std::filesystem::path& program, const std::vector<std::wstring>& arguments);

}  // namespace camsub::testbed
