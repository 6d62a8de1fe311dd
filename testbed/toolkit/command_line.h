#pragma once

// The one command line a Windows program receives, made from separate
// arguments the way a parent must quote them.

#include <filesystem>
#include <string>
#include <vector>

namespace camsub::testbed {

// A command line that CommandLineToArgvW and the C runtime split back into
// exactly `program` and `arguments`.
std::wstring buildCommandLine(const std::filesystem::path& program, const std::vector<std::wstring>& arguments);

}  // namespace camsub::testbed
